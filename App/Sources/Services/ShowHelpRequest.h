#pragma once

#include <QObject>
#include <QString>

// The request to show the Help page at one of the guide's sections, posted by windows that are
// not the main window (setup's speech model step, before setup is complete) and answered by the
// application, which opens the main window on Help there. In-process only.
class ShowHelpRequest : public QObject
{
    Q_OBJECT

public:
    static ShowHelpRequest &shared();
    static void post(const QString &anchor);

Q_SIGNALS:
    void requested(const QString &anchor);
};
