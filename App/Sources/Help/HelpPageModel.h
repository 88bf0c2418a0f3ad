#pragma once

#include <QObject>

// The one model of the help guide, made on first use and kept for the life of the process, so
// the guide's place survives page switches.
class HelpPageModel : public QObject
{
    Q_OBJECT

public:
    static HelpPageModel &shared();
    static inline const QString anchorKey = QStringLiteral("WendlowHelpAnchor");

private:
    HelpPageModel() = default;
};
