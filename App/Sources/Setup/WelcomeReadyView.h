#pragma once

#include "HotkeyKit/HotkeyMode.h"
#include "HotkeyKit/HotkeyWording.h"
#include "Setup/SteadyLabel.h"

#include <QWidget>

#include <functional>
#include <optional>

class HotkeyBox;
class HotkeyController;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class ReadyStep;

// The end of the first run, in a window of its own or as the main window's sheet: it says that
// dictation is ready and how the hotkey works, lets the user try it in a practice box that holds
// the focus (a dictation types into it), change the hotkey and its mode, and ends with "Start
// Using Wendlow", which records that the welcome was seen and then runs `finish`. The practice
// text lives and dies with the view. Every text follows the hotkey controller at once.
class WelcomeReadyView : public QWidget
{
    Q_OBJECT

public:
    enum class Status { waiting, hotkeyWorks, itWorks };

    WelcomeReadyView(HotkeyController &hotkeys, std::function<void()> finish, QWidget *parent = nullptr);

    void pressStart();

    Status status() const { return m_status; }
    bool isBlinking() const;
    QPlainTextEdit *practiceBox() const { return m_practice; }
    QLabel *summaryLabel() const { return m_summary; }
    QList<ReadyStep *> steps() const { return m_steps; }
    QLabel *statusLabel() const { return m_statusText; }
    QLabel *tipLabel() const { return m_tip; }
    HotkeyBox *hotkeyBox() const { return m_hotkeyBox; }
    QComboBox *modePicker() const { return m_modes; }
    QPushButton *startButton() const { return m_start; }

    static QString startButtonTitle();
    static Status status(bool hasFired, const QString &practice);
    // The mark blinks when the status turns to "it works", unless motion is reduced.
    static bool blinks(Status before, Status after, bool reduceMotion);
    static QString summaryText(const HotkeyWording &words);
    static QString stepText(int number, const HotkeyWording &words);
    static QString practiceName(const HotkeyWording &words);
    static QString statusText(Status status, const HotkeyWording &words);
    static std::optional<QString> tip(HotkeyMode mode);
    static QString closingText(bool trayAvailable);

Q_SIGNALS:
    void blinked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void blink();

    HotkeyController &m_hotkeys;
    std::function<void()> m_finish;
    Status m_status = Status::waiting;
    QWidget *m_mark;
    QLabel *m_summary;
    QList<ReadyStep *> m_steps;
    QPlainTextEdit *m_practice;
    QLabel *m_statusIcon;
    SteadyLabel *m_statusText;
    HotkeyBox *m_hotkeyBox;
    QComboBox *m_modes;
    QWidget *m_modesColumn;
    QLabel *m_tip;
    QPushButton *m_start;
};
