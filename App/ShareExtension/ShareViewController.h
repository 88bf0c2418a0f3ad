#pragma once

#include "WendlowHandOver.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <memory>

class QLabel;
class QPushButton;

// The small window of the share program. Once shown it checks that it was given files and that
// Wendlow's received-files folder exists, copies the files into a new folder there (off this
// thread), and hands the copies to Wendlow. It never creates the received-files folder. A
// failure shows its message with a Close button; a success ends the program. Closing the window
// while it copies cancels the copying; a share that is cancelled, or that copies nothing, leaves
// nothing behind. The window keeps its size for every message and opens in the middle of the
// work area of the screen that holds the pointer.
class ShareViewController : public QDialog
{
    Q_OBJECT

public:
    static constexpr QSize viewSize{340, 90};
    static constexpr int labelInset = 20;      // least space beside the label
    static constexpr int closeRightInset = 16; // Close button to the right edge
    static constexpr int closeBottomInset = 12;
    static constexpr int closeGap = 12;        // between a message and the Close button beside it
    static constexpr int messageInset = 8;     // least space above and below a message

    // `paths` as given on the command line, byte for byte (relative ones against the current
    // folder), each a file whatever it looks like.
    ShareViewController(const QList<QByteArray> &paths, const QString &receivedFolder, const QDBusConnection &bus,
                        QWidget *parent = nullptr);

    static QString sendingText();
    static QString didNotOpenMessage();
    // A running Wendlow did not answer in time; the copies wait in the received-files folder
    // (the log names their folder), as they do for the next two.
    static QString didNotAnswerMessage();
    // The Wendlow this started ended, or did not answer in time.
    static QString didNotStartMessage();
    // The running Wendlow is quitting and refused them.
    static QString quittingMessage();
    // Started without a file to share.
    static QString noFilesMessage();

    QLabel *label() const { return m_label; }
    // Made by the first failure.
    QPushButton *closeButton() const { return m_closeButton; }
    // The work has begun; it runs once, however often the window is shown.
    bool started() const { return m_started; }

    // Shows the message and the Close button; only the first failure is shown.
    void fail(const QString &message);
    // Hands the files to Wendlow.
    void open(const QList<QUrl> &files);
    // The Close button, Return on it, Escape and the window's close: the program ends with 1.
    void closeSheet();

Q_SIGNALS:
    // The program's exit status: 0 once Wendlow has taken the files, 1 when closed.
    void ended(int status);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void reject() override;

private:
    struct Copies;
    // One file as the command line named it, and its address (empty when it has none).
    struct Shared
    {
        QByteArray given;
        QUrl url;
    };

    static Copies makeCopies(const QList<Shared> &files, const QString &receivedFolder,
                             std::shared_ptr<const std::atomic_bool> stop);
    void handedOver(WendlowHandOver::Answer answer);
    // fail() for copies that were made and not taken: the log says where they wait.
    void failWithCopies(const QString &message);
    void start();
    void copied(const Copies &copies);
    void end(int status);
    void layoutContents();
    void placeInTheMiddle();

    QList<Shared> m_files;
    QString m_receivedFolder;
    QString m_copiesFolder; // the share's folder, once its copies are handed over
    WendlowHandOver *m_handOver = nullptr;
    QLabel *m_label = nullptr;
    QPushButton *m_closeButton = nullptr;
    bool m_started = false;
    bool m_ended = false;
    // Set while the files are copied; closing the window then sets `m_stop` and ends the program
    // once the copying has stopped and its folder is gone.
    bool m_copying = false;
    bool m_closing = false;
    std::shared_ptr<std::atomic_bool> m_stop = std::make_shared<std::atomic_bool>(false);
};
