#pragma once

#include <QObject>

// The request to show the Settings page, posted by the actions of the session's notices and
// answered by the application, which opens the main window on Settings. In-process only.
class ShowSettingsRequest : public QObject
{
    Q_OBJECT

public:
    static constexpr auto name = "WendlowShowSettings";

    static ShowSettingsRequest &shared();
    static void post();

Q_SIGNALS:
    void requested();
};
