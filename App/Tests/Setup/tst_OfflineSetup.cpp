// The real setup window on the speech model step, when the model library cannot be reached:
// setup names the ways without it (a mirror, files copied by hand) and opens the Help guide's
// section on them; when the library answered, it does not.
#include "CutText.h"
#include "Help/HelpPageModel.h"
#include "HotkeyKit/HotkeyController.h"
#include "LoopbackHttpServer.h"
#include "Services/Permissions.h"
#include "Services/SharedSettings.h"
#include "Services/ShowHelpRequest.h"
#include "Session/DictationSession.h"
#include "Setup/SetupButtons.h"
#include "Setup/SetupView.h"
#include "Setup/SetupWindow.h"
#include "Setup/SpeechModelStep.h"
#include "SpeechKit/DownloadProblem.h"
#include "SpeechKit/ModelFolder.h"
#include "SpeechKit/SherpaOnnxEngine.h"
#include "Store/Defaults.h"
#include "Store/ModelContainer.h"
#include "Store/WendlowStore.h"
#include "TestEnvironment.h"

#include "../../../Packages/WendlowCore/Tests/SpeechKit/Fixtures/TinyModels.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using Model = SpeechModelStepModel;

namespace {

// Milliseconds. The waits below end as soon as their condition holds, so the full 20 seconds pass
// only when a check is about to fail.
constexpr int longWait = 20000;

// A port of this machine bound and never listened on: it refuses connections, and stays ours.
struct RefusingPort
{
    // The initialiser runs before the constructor's body, which can then bind at once.
    // SOCK_CLOEXEC keeps programs started by the test from inheriting the port.
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    quint16 port = 0;

    // The address is zeroed, so its port is 0 and the kernel picks a free one; getsockname then
    // reads back which. If any step fails, port stays 0, and the test checks for that before using
    // it.
    RefusingPort()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
            && ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    // Closing gives the port back, so the object has to live as long as a download may still try
    // it.
    ~RefusingPort()
    {
        if (socket >= 0)
            ::close(socket);
    }
};

} // namespace

// Each row runs a real setup window over a real transcriber whose library address, offline answer
// and model folder are the test's own. The download fails in the row's way, and the problem kept
// by the session's downloads is compared with what the step shows.
class TestOfflineSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every data row, so each starts with the same model chosen.
    void init() { SpeechModel::setChosen(SpeechModel::parakeetV3); }

    void anUnreachableLibraryLeadsToTheOtherWays_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("offered");
        QTest::newRow("nothing answers at the library") << u"refusing"_qs << int(DownloadProblem::libraryUnreachable)
                                                        << true;
        QTest::newRow("the computer is offline") << u"offline"_qs << int(DownloadProblem::noInternet) << true;
        QTest::newRow("the library answered without the file") << u"404"_qs << int(DownloadProblem::fileNotInLibrary)
                                                                << false;
    }

    void anUnreachableLibraryLeadsToTheOtherWays()
    {
        QFETCH(QString, library);
        QFETCH(int, kind);
        QFETCH(bool, offered);
        // The test shows a real window and waits for it to be exposed, so it is skipped on any
        // platform plugin but X11's.
        if (QGuiApplication::platformName() != u"xcb"_qs)
            QSKIP("needs scripts/desktop-session");
        // Cleared before the window is made, so a finished setup stored earlier has no say in this
        // run.
        Defaults::shared().remove(SharedSettings::setupCompleteKey);

        RefusingPort refusing;
        QVERIFY(refusing.port);
        LoopbackHttpServer server; // knows no file: every request is a 404
        // The 404 row uses this address as it is. The refusing row swaps in the port nobody
        // listens on, and the offline row keeps the server's address but is told through the
        // options that there is no connection.
        QUrl base = server.baseUrl();
        if (library == u"refusing"_qs)
            base.setPort(refusing.port);
        QTemporaryDir folder;
        const QString root = folder.path();
        const ModelManifest manifest = TinyModels::manifest(u"predictable"_qs);
        // Captures copies, not references, because the transcriber keeps the function. A model's
        // folder is the temporary folder, a slash and the model's raw value.
        auto locator = [root, manifest](SpeechModel model) {
            return Transcriber::ModelLocation{root + QLatin1Char('/') + model.rawValue(), manifest};
        };
        auto transcriber = std::make_shared<Transcriber>(std::make_shared<SherpaOnnxEngine>(), locator, base);
        ModelDownload::Options options;
        const bool offline = library == u"offline"_qs;
        options.isOffline = [offline](const QUrl &) { return offline; };
        transcriber->setDownloadOptions(options);
        DictationSession::Parts parts;
        parts.transcriber = transcriber;
        // Looks in the same folder as the locator, with the same manifest. The folder starts
        // empty, so the model counts as not downloaded and setup has something to fetch.
        parts.models.isDownloaded = [root, manifest](SpeechModel model) {
            return ModelFolder::isComplete(root + QLatin1Char('/') + model.rawValue(), manifest);
        };
        parts.models.remove = [](SpeechModel) {};
        // A fixed 50 GB, so the outcome does not hang on how full the test machine's disk is.
        parts.models.availableSpace = [] { return std::optional<qint64>(qint64(50) * 1000 * 1000 * 1000); };
        std::unique_ptr<ModelContainer> container = WendlowStore::container(true);
        DictationSession session(container->mainContext(), std::move(parts));
        // Declared after the session, so it runs before the session is destroyed, also when a
        // failed check returns early.
        const auto stop = qScopeGuard([&session] { session.downloads().cancelDownload(); });

        // A fixed reading with everything granted, so the real desktop's permissions cannot hold
        // setup on an earlier step.
        Permissions permissions([] { return Permissions::Reading{Permissions::Microphone::granted, true, true}; });
        permissions.refresh();
        // The reading arrives through the event loop, so it is awaited before the window is built
        // on it.
        QTRY_VERIFY_WITH_TIMEOUT(permissions.hasReading(), longWait);
        HotkeyController hotkeys(session);
        SetupWindow setup(permissions, hotkeys, session.downloads(), {});
        setup.show();
        QWidget *window = setup.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *view = window->findChild<SetupView *>();
        view->buttons()->nextButton()->click(); // from the microphone to the speech model
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<SpeechModelStep *>(view->currentStep()), longWait);
        auto *step = qobject_cast<SpeechModelStep *>(view->currentStep());
        // The test never starts a download itself: the problem has to come from the one setup
        // begins on its own.
        QTRY_VERIFY_WITH_TIMEOUT(session.downloads().modelDownloadProblem().has_value(), longWait);
        QCOMPARE(int(session.downloads().modelDownloadProblem()->kind()), kind);

        QVERIFY(step->messageLabel()->isVisible());
        const QString problem = session.downloads().modelDownloadProblem()->message(u"Try Again"_qs);
        // Compared whole, so the 404 row also proves that nothing is added to the problem's own
        // message.
        QCOMPARE(step->messageLabel()->text(),
                 offered ? problem + QLatin1Char(' ') + Model::otherWaysText() : problem);
        QCOMPARE(step->otherWaysButton()->isVisible(), offered);
        // The longer message and its button fit the window whole.
        QTRY_COMPARE_WITH_TIMEOUT(CutText::described(window), QStringList(), longWait);
        // The 404 row ends here, as it has no button to press.
        if (!offered)
            return;
        QVERIFY(step->messageLabel()->text().contains(u"copy the model’s files in by hand"_qs));
        QVERIFY(step->messageLabel()->text().contains(u"mirror"_qs));
        QCOMPARE(step->otherWaysButton()->text(), u"Open Help"_qs);

        // The button asks for the guide's section on the other ways, which the guide has.
        QSignalSpy requested(&ShowHelpRequest::shared(), &ShowHelpRequest::requested);
        // The spy was set up before this click, since it records only what is emitted while it
        // listens.
        step->otherWaysButton()->click();
        // Checked without waiting: the request has to go out during the click, and once.
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.first().first().toString(), u"offline-model-files"_qs);
        QVERIFY(HelpPageModel::shared().isLoaded());
        // Checks the requested anchor against the loaded guide, so renaming the section there
        // without changing the button fails here.
        QVERIFY(HelpPageModel::shared().hasAnchor(u"offline-model-files"_qs));
    }
};

WENDLOW_TEST_MAIN_WITH(TestOfflineSetup, QApplication)
#include "tst_OfflineSetup.moc"
