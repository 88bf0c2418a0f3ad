/*
 * Walks the setup screens through a fixed series of situations and hands each window to the
 * shooter under a file name. Permissions come from a reading that the code sets itself, and the
 * speech model comes from a session with made-up files, free space and a loopback server, so the
 * pictures don't depend on the machine's real state. Each block builds its window over a session
 * that outlives it, brings it to the wanted step by clicking the real buttons, and shoots. The
 * stored prompt flag is shared with the rest of the program, so it is saved first and put back
 * last.
 */
#include "Shooter.h"
#include "Shots.h"

#include "Defaults.h"
#include "ModelContainer.h"
#include "SetupPlan.h"
#include "Session/DictationSession.h"
#include "Setup/SetupButtons.h"
#include "Setup/SetupView.h"
#include "Setup/SetupWindow.h"
#include "Setup/SpeechModelStep.h"
#include "Setup/ModelProgress.h"
#include "Setup/WelcomeReadyView.h"
#include "Shell/AppDelegate.h"
#include "Shell/Permissions.h"
#include "SherpaOnnxEngine.h"
#include "Transcriber.h"

#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {

using Reading = Permissions::Reading;
using Microphone = Permissions::Microphone;

// A model library on the loopback that sends the first 457 of the 1000 bytes of the one file
// of a small model and then nothing more, so a download stays at 45 %.
class StallingLibrary
{
public:
    StallingLibrary()
    {
        // No port is given, so the system picks a free one; base() reads it back, which works only
        // after this call.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // One signal can stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // The header promises 1000 bytes and the socket stays open after 457, so the
                    // client goes on waiting instead of seeing an end. The length has to match the
                    // file size in the session's manifest.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
                    socket->write(QByteArray(457, 'x'));
                });
            }
        });
    }
    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
};

// A session whose speech model is a small one of the shots' own, on disk or not, with as much
// free space as given.
struct ShotSession
{
    // Declared before the session, so it is destroyed after it and the model folder is still there
    // while the session shuts down.
    QTemporaryDir folder;
    std::unique_ptr<DictationSession> session;

    ShotSession(ModelContext &context, const QUrl &library, bool installed, qint64 freeSpace)
    {
        ModelManifest manifest;
        manifest.repository = QStringLiteral("wendlow-shots/small-model");
        manifest.revision = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        manifest.files = {ModelFile{QStringLiteral("encoder.int8.onnx"), 1000, QByteArray(64, 'a')}};
        const QString path = folder.filePath(QStringLiteral("model"));
        DictationSession::Parts parts;
        // The location function ignores which model is asked for: each one resolves to the same
        // folder and manifest.
        parts.transcriber = std::make_shared<Transcriber>(
            std::make_shared<SherpaOnnxEngine>(),
            [path, manifest](SpeechModel) { return Transcriber::ModelLocation{path, manifest}; }, library);
        // Whether the model counts as downloaded is answered by the flag alone; no model file is
        // written to the folder for it.
        parts.models.isDownloaded = [installed](SpeechModel) { return installed; };
        parts.models.remove = [](SpeechModel) {};
        parts.models.availableSpace = [freeSpace] { return std::optional(freeSpace); };
        session = std::make_unique<DictationSession>(context, std::move(parts));
    }
    // The download is stopped while the session still exists, then the session goes, and only
    // after this body is the temporary folder removed.
    ~ShotSession()
    {
        session->cancelDownload();
        session.reset();
    }
};

// The setup view in a window of the setup window's size.
struct SetupShot
{
    std::unique_ptr<QWidget> window;
    // Borrowed: the layout makes the window the view's parent, so the view is deleted along with
    // the window.
    SetupView *view;

    SetupShot(Permissions &permissions, DictationSession &session, const SetupPlan &plan)
        : window(std::make_unique<QWidget>())
    {
        window->setWindowTitle(SetupWindow::windowTitle());
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new SetupView(permissions, session, plan, [] {});
        layout->addWidget(view);
        window->resize(720, 660);
        window->show();
    }
    void next() { view->buttons()->nextButton()->click(); }
    void back() { view->buttons()->backButton()->click(); }
};

} // namespace

void shootSetup(Shooter &shooter, AppDelegate &delegate)
{
    if (SetupWindow *setup = delegate.setup(); setup && setup->window())
        setup->window()->hide();

    auto reading = std::make_shared<Reading>();
    Permissions permissions([reading] { return *reading; });
    // The answer is replaced before the refresh, since the probe copies whatever the shared
    // reading holds when it is called. The pause afterwards gives the view time to follow.
    const auto read = [&](const Reading &value) {
        *reading = value;
        permissions.refresh();
        Shooter::settle(300);
    };
    ModelContext &context = delegate.container().mainContext();
    Defaults &defaults = Defaults::shared();
    // Kept as an optional so that a flag that was never stored can be told from one stored as
    // false.
    const std::optional<bool> promptShown = defaults.boolValue(Permissions::promptShownKey);
    defaults.remove(Permissions::promptShownKey);

    StallingLibrary library;
    // The cast makes the whole product 64-bit: 50,000,000,000 does not fit in a 32-bit int.
    ShotSession installed(context, library.base(), true, qint64(50) * 1000 * 1000 * 1000);
    {
        read({Microphone::notAsked, false, true});
        SetupShot shot(permissions, *installed.session, SetupPlan::make(false, false));
        shooter.both(QStringLiteral("setup-permissions"), shot.window.get());
        // The same view stays open while the reading changes under it, so this picture and the
        // next show how it follows a refresh.
        read({Microphone::denied, false, false});
        shooter.both(QStringLiteral("setup-permissions-unavailable"), shot.window.get());
        read({Microphone::granted, true, true});
        shooter.both(QStringLiteral("setup-permissions-granted"), shot.window.get());
        // With this plan one click leads from the permissions to the microphone and a second to
        // the speech model.
        shot.next();
        shooter.both(QStringLiteral("setup-microphone"), shot.window.get());
        shot.next();
        shooter.both(QStringLiteral("setup-speech-model-installed"), shot.window.get());
    }
    {
        // Set before the view is built, so that the view finds the flag from its start.
        defaults.setBool(Permissions::promptShownKey, true);
        read({Microphone::granted, false, true});
        SetupShot shot(permissions, *installed.session, SetupPlan::make(true, false));
        shooter.both(QStringLiteral("setup-allow-again"), shot.window.get());
        defaults.remove(Permissions::promptShownKey);
    }
    // The permissions object is shared by the blocks, and the one above left it with a permission
    // missing.
    read({Microphone::granted, true, true});
    {
        ShotSession downloading(context, library.base(), false, qint64(50) * 1000 * 1000 * 1000);
        SetupShot shot(permissions, *downloading.session, SetupPlan::make(false, true));
        shot.next();
        // Waits at most 50 rounds for the download to pass 0.4, which 457 of 1000 bytes (0.457)
        // does. Before there is a stage, a default one stands in. The server answers on this same
        // thread, so it needs these pauses to send anything.
        for (int i = 0; i < 50 && downloading.session->modelStage().value_or(Transcriber::DownloadStage()).fraction < 0.4; ++i)
            Shooter::settle(100);
        shooter.both(QStringLiteral("setup-speech-model-downloading"), shot.window.get());
        shot.view->findChild<SpeechModelStep *>()->progress()->cancelButton()->click();
        shooter.both(QStringLiteral("setup-speech-model-cancelled"), shot.window.get());
    }
    {
        // Only the free space differs from the downloading session above.
        ShotSession full(context, library.base(), false, 999999999);
        SetupShot shot(permissions, *full.session, SetupPlan::make(false, true));
        shot.next();
        shooter.both(QStringLiteral("setup-speech-model-no-space"), shot.window.get());
    }
    {
        auto window = std::make_unique<QWidget>();
        window->setWindowTitle(SetupWindow::readyTitle());
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The window takes its size from its content here, so there is no resize as in SetupShot.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(new WelcomeReadyView(delegate.hotkeys(), [] {}));
        window->show();
        shooter.both(QStringLiteral("setup-ready"), window.get());
    }

    // Nothing to do when no flag was stored before: the last change above already removed it.
    if (promptShown)
        defaults.setBool(Permissions::promptShownKey, *promptShown);
}
