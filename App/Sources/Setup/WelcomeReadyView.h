#pragma once

#include <QWidget>

#include <functional>

class HotkeyController;

// The welcome step that ends the first run, in its own window or as the main window's sheet.
// Its "Start Using Wendlow" button records that the welcome was finished, then runs `finish`.
class WelcomeReadyView : public QWidget
{
    Q_OBJECT

public:
    WelcomeReadyView(HotkeyController &hotkeys, std::function<void()> finish, QWidget *parent = nullptr);

    static QString startButtonTitle();
    void pressStart();

private:
    std::function<void()> m_finish;
};
