#pragma once

#include "SpeechKit/FileTranscriptionQueue.h"
#include "Surfaces/RoundCheck.h"

#include <QDateTime>
#include <QFrame>
#include <QTimer>

#include <functional>
#include <optional>

class ElidedLabel;
class ProgressBar;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The card of one queued file on the Files page: its name and round check, what is happening to
// it (waiting, being read or written down with a running seconds counter, its text, or why it
// failed) and the actions that fit: copy or save the text, try again, cancel, remove. It holds
// no state of its own beyond the item it was last given; outcomes go to the page through
// `note`, and ticking goes through `toggleSelected`, so the page decides.
class FileResultCard : public QFrame
{
    Q_OBJECT

public:
    using Item = FileTranscriptionQueue::Item;

    FileResultCard(const Item &item, FileTranscriptionQueue &queue, bool isSelected,
                   std::function<void()> toggleSelected, std::function<void(const QString &)> note,
                   QWidget *parent = nullptr);

    const Item &item() const { return m_item; }
    bool isSelected() const { return m_selected; }
    // The page hands every change of the item or of the selection over.
    void setItem(const Item &item, bool isSelected);
    // What the one-second timer of the progress line runs.
    void refreshProgress();

    RoundCheck *checkBox() const { return m_check; }
    ElidedLabel *nameLabel() const { return m_name; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *textLabel() const { return m_text; }
    QLabel *failureLabel() const { return m_failureText; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *tryAgainButton() const { return m_tryAgain; }
    QPushButton *cancelButton() const { return m_cancel; }
    QToolButton *removeButton() const { return m_remove; }
    bool isTimerRunning() const { return m_timer.isActive(); }

    // "42 s", "1 min 5 s", "62 min 5 s": whole seconds, halves away from zero.
    static QString length(double seconds);
    // Whole seconds from the start to now, never below 0; 0 without a start.
    static qint64 elapsedSeconds(const std::optional<QDateTime> &startedAt, const QDateTime &now);
    // The status of a file being read or written down, without the counter.
    static QString statusText(const Item &item);
    // "Reading the file… 3 s".
    static QString progressText(const QString &status, qint64 seconds);
    static QString name(const Item &item);
    static QString copiedText(const QString &name);
    static QString savedText(const QString &name);
    static QString saveFailedText();
    static QString checkBoxToolTip(bool done);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void save();
    void showState();

    Item m_item;
    FileTranscriptionQueue &m_queue;
    bool m_selected = false;
    std::function<void()> m_toggle;
    std::function<void(const QString &)> m_note;

    RoundCheck *m_check = nullptr;
    ElidedLabel *m_name = nullptr;
    QWidget *m_progress = nullptr;
    ProgressBar *m_spinner = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_text = nullptr;
    QWidget *m_failure = nullptr;
    QLabel *m_failureText = nullptr;
    QWidget *m_waiting = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_tryAgain = nullptr;
    QPushButton *m_cancel = nullptr;
    QToolButton *m_remove = nullptr;
    QTimer m_timer;
};
