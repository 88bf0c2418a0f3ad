#include "ShareViewController.h"

#include "IntakeKit/AudioIntake.h"
#include "Utils/FutureWatch.h"
#include "Utils/Log.h"
#include "Utils/NativePath.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>

// What the copying came to: the per-share folder (empty when it could not be made), and one
// outcome per file.
struct ShareViewController::Copies
{
    QString folder;
    QList<AudioIntake::Outcome> outcomes;

    bool hasFiles() const
    {
        return std::any_of(outcomes.begin(), outcomes.end(),
                           [](const AudioIntake::Outcome &outcome) { return outcome.value == AudioIntake::Outcome::file; });
    }
};

// Runs off the window's thread: the folder and the copies touch the disk. A share that copied
// nothing takes its folder away again.
ShareViewController::Copies ShareViewController::makeCopies(const QList<Shared> &files, const QString &receivedFolder,
                                                            std::shared_ptr<const std::atomic_bool> stop)
{
    Copies copies;
    try {
        copies.folder = AudioIntake::newFolder(receivedFolder);
    } catch (const std::exception &error) {
        // The reason may name the folder, which lies in the home folder.
        qCWarning(logShare, "Could not make a folder for the shared files");
        qCDebug(logShare, "Could not make a folder for the shared files: %s", error.what());
        return copies;
    }
    for (const Shared &file : files) {
        if (stop->load())
            break;
        // A relative name while the current folder cannot be read is nowhere to be found.
        if (file.url.isEmpty())
            copies.outcomes << AudioIntake::Outcome::ofProblem(AudioIntake::notFoundMessage(file.given));
        else
            copies.outcomes << AudioIntake::files({AudioIntake::itemFor(file.url)}, copies.folder, true, stop.get());
    }
    if (!copies.hasFiles())
        AudioIntake::removeFolder(copies.folder);
    return copies;
}

ShareViewController::ShareViewController(const QList<QByteArray> &paths, const QString &receivedFolder,
                                         const QDBusConnection &bus, QWidget *parent)
    : QDialog(parent)
    , m_receivedFolder(receivedFolder)
    , m_handOver(new WendlowHandOver(bus, this))
    , m_label(new QLabel(sendingText(), this))
{
    // Resolved now, against the folder the program was started in.
    const QByteArray here = NativePath::currentFolder();
    for (const QByteArray &path : paths)
        m_files << Shared{path, NativePath::fileUrl(path, here)};

    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Wendlow"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("com.pardu.wendlow")));
    setFixedSize(viewSize);
    placeInTheMiddle();
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    connect(new QShortcut(QKeySequence::Close, this), &QShortcut::activated, this, &ShareViewController::closeSheet);
    connect(m_handOver, &WendlowHandOver::done, this, &ShareViewController::handedOver);
    layoutContents();
}

QString ShareViewController::sendingText()
{
    return QStringLiteral("Sending to Wendlow…");
}

QString ShareViewController::didNotOpenMessage()
{
    return QStringLiteral("Wendlow didn’t open. Open Wendlow, then drop the recording on the Files tab.");
}

QString ShareViewController::didNotAnswerMessage()
{
    return QStringLiteral("Wendlow didn’t answer. It may still open the recordings when it does; until then they "
                          "wait in its Received Files folder.");
}

QString ShareViewController::didNotStartMessage()
{
    return QStringLiteral("Wendlow didn’t start, so it hasn’t got the recordings; they wait in its Received Files "
                          "folder. Open Wendlow, then drop them on the Files tab.");
}

QString ShareViewController::quittingMessage()
{
    return QStringLiteral("Wendlow is quitting, so it didn’t take the recordings; they wait in its Received Files "
                          "folder. Share them again once it has quit.");
}

QString ShareViewController::noFilesMessage()
{
    return QStringLiteral("No recording was given to share. Open one with Wendlow from your file manager, or run "
                          "wendlow-share FILE…");
}

void ShareViewController::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // Begins once the window is on screen.
    QMetaObject::invokeMethod(this, &ShareViewController::start, Qt::QueuedConnection);
}

void ShareViewController::start()
{
    if (m_files.isEmpty())
        return fail(noFilesMessage());
    // Asked before anything is made: without the folder, nothing is written at all.
    if (const auto problem = AudioIntake::shareProblem(m_receivedFolder))
        return fail(*problem);
    m_copying = true;
    FutureWatch::onDone(QtConcurrent::run(&ShareViewController::makeCopies, m_files, m_receivedFolder,
                                          std::shared_ptr<const std::atomic_bool>(m_stop)),
                        this, [this](QFuture<Copies> done) {
                            m_copying = false;
                            copied(done.result());
                        });
}

void ShareViewController::copied(const Copies &copies)
{
    if (m_closing) {
        // Cancelled: nothing was handed over, so nothing of this share stays.
        if (!copies.folder.isEmpty())
            AudioIntake::removeFolder(copies.folder);
        qCInfo(logShare, "Share cancelled");
        return end(1);
    }
    if (copies.folder.isEmpty())
        return fail(AudioIntake::couldNotGetMessage());
    QList<QUrl> files;
    for (const AudioIntake::Outcome &outcome : copies.outcomes) {
        if (outcome.value == AudioIntake::Outcome::file)
            files << outcome.url;
    }
    qCInfo(logShare, "Copied %lld of %lld shared file(s)", qint64(files.size()), qint64(copies.outcomes.size()));
    if (!files.isEmpty()) {
        m_copiesFolder = copies.folder;
        return open(files);
    }
    const auto problem = std::find_if(copies.outcomes.begin(), copies.outcomes.end(), [](const auto &outcome) {
        return outcome.value == AudioIntake::Outcome::problem;
    });
    fail(problem != copies.outcomes.end() ? problem->message : AudioIntake::notAudioMessage());
}

void ShareViewController::open(const QList<QUrl> &files)
{
    m_handOver->open(files);
}

void ShareViewController::handedOver(WendlowHandOver::Answer answer)
{
    switch (answer) {
    case WendlowHandOver::Answer::opened:
        return end(0);
    case WendlowHandOver::Answer::notOpened:
        return fail(didNotOpenMessage());
    case WendlowHandOver::Answer::noAnswer:
        return failWithCopies(didNotAnswerMessage());
    case WendlowHandOver::Answer::quitting:
        return failWithCopies(quittingMessage());
    case WendlowHandOver::Answer::notStarted:
        return failWithCopies(didNotStartMessage());
    }
}

void ShareViewController::failWithCopies(const QString &message)
{
    qCWarning(logShare, "The copies wait in the Received Files folder");
    qCDebug(logShare, "The copies wait in %s", qPrintable(m_copiesFolder));
    fail(message);
}

void ShareViewController::fail(const QString &message)
{
    if (m_closeButton || m_ended)
        return;
    // The message may name the user's file: the log says what it is only at the debug level.
    qCWarning(logShare, "Share failed");
    qCDebug(logShare, "Share failed: %s", qPrintable(message));
    m_label->setText(message);
    m_closeButton = new QPushButton(QStringLiteral("Close"), this);
    m_closeButton->setDefault(true);
    connect(m_closeButton, &QPushButton::clicked, this, &ShareViewController::closeSheet);
    m_closeButton->show();
    m_closeButton->setFocus();
    layoutContents();
}

void ShareViewController::closeSheet()
{
    if (m_copying) {
        // The program ends once the copying has stopped and taken its folder away.
        m_closing = true;
        m_stop->store(true);
        hide();
        return;
    }
    end(1);
}

void ShareViewController::reject()
{
    closeSheet();
}

void ShareViewController::closeEvent(QCloseEvent *event)
{
    event->accept();
    closeSheet();
}

void ShareViewController::end(int status)
{
    if (m_ended)
        return;
    m_ended = true;
    hide();
    Q_EMIT ended(status);
}

void ShareViewController::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutContents();
}

// In the work area (the screen less its panels) of the screen that holds the pointer. The window's
// own area is placed, and the window manager puts its frame around it.
void ShareViewController::placeInTheMiddle()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    setScreen(screen);
    const QRect area = screen->availableGeometry();
    setGeometry(QRect(area.x() + (area.width() - viewSize.width()) / 2, area.y() + (area.height() - viewSize.height()) / 2,
                      viewSize.width(), viewSize.height()));
}

// The label is centred. Once there is a Close button, the message takes the column beside it,
// from top to bottom, so a message of several lines never runs under the button.
void ShareViewController::layoutContents()
{
    if (!m_closeButton) {
        const int textWidth = width() - 2 * labelInset;
        const int text = std::min(m_label->heightForWidth(textWidth), height());
        m_label->setGeometry(labelInset, (height() - text) / 2, textWidth, text);
        return;
    }
    const QSize button = m_closeButton->sizeHint();
    m_closeButton->setGeometry(width() - closeRightInset - button.width(),
                               height() - closeBottomInset - button.height(), button.width(), button.height());
    const int textWidth = m_closeButton->x() - closeGap - labelInset;
    const int text = std::min(m_label->heightForWidth(textWidth), height() - 2 * messageInset);
    m_label->setGeometry(labelInset, (height() - text) / 2, textWidth, text);
}
