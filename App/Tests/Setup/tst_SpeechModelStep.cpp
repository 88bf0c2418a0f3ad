// The speech model step over a real session whose transcriber downloads the tiny model's files
// from a loopback model library.
#include "../../../Packages/WendlowCore/Tests/SpeechKit/Fixtures/TinyModels.h"

#include "CutText.h"
#include "HotkeyKit/HotkeyController.h"
#include "LoopbackHttpServer.h"
#include "Services/Permissions.h"
#include "Services/SharedSettings.h"
#include "Session/DictationSession.h"
#include "Setup/ModelProgress.h"
#include "Setup/RowIcon.h"
#include "Setup/SetupButtons.h"
#include "Setup/SetupRow.h"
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

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using Model = SpeechModelStepModel;
using State = Model::State;
using Stage = Transcriber::DownloadStage;
// QTest columns and QFETCH need a registered metatype, and status_data() passes whole State values
// through one.
Q_DECLARE_METATYPE(State)

namespace {

// Upper bound in milliseconds for the polling checks, which return as soon as their condition
// holds, so a large value costs time only when a test fails. It has to stay well above the 1500 ms
// stall timeout set in Rig, because some tests wait for a stalled download to fail by itself.
constexpr int longWait = 20000;

// The path under which the library serves a file and by which tests recognise a request for it.
// Repository "a/b", revision "main" and file "x.onnx" give "/a/b/resolve/main/x.onnx".
QString servedPath(const ModelManifest &manifest, const ModelFile &file)
{
    return QStringLiteral("/%1/resolve/%2/%3").arg(manifest.repository, manifest.revision, file.name);
}

// Reads one fixture file whole. A file that can't be opened gives an empty array and reports
// nothing here, so the trouble shows up later in the test that uses the bytes.
QByteArray fixtureBytes(const QString &model, const ModelFile &file)
{
    QFile source(TinyModels::fixtureFolder(model) + QLatin1Char('/') + file.name);
    return source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
}

// A session over its own empty model folders, fetching from a loopback library.
struct Rig
{
    // Members are destroyed in reverse order, so the library, the folder and the container,
    // declared ahead of the session, outlive it.
    LoopbackHttpServer library;
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container = WendlowStore::container(true);
    // 50 GB in decimal units, ample for the tests that aren't about space. The session reads it
    // through a lambda at each query, so a test can change it after the rig is built, as long as
    // it does so before the step enters.
    std::optional<qint64> freeSpace = qint64(50) * 1000 * 1000 * 1000;
    std::unique_ptr<DictationSession> session;
    // Maps each speech model to the fixture that supplies its manifest and bytes. The locator,
    // manifest(), serve() and stall() all go through this map, so the files the transcriber asks
    // for are the ones the library is told about.
    QHash<SpeechModel, QString> names{{SpeechModel::parakeetV3, u"predictable"_qs},
                                      {SpeechModel::parakeetV2, u"random"_qs}};

    Rig()
    {
        const QString root = folder.path();
        // Captures copies of the root path and the names, so the locator doesn't depend on the
        // rig's address. The folder it builds must be the same one as folderOf() returns, or the
        // download would land where isDownloaded doesn't look.
        auto locator = [root, names = names](SpeechModel model) {
            return Transcriber::ModelLocation{root + QLatin1Char('/') + model.rawValue(),
                                              TinyModels::manifest(names.value(model))};
        };
        auto transcriber = std::make_shared<Transcriber>(std::make_shared<SherpaOnnxEngine>(), locator,
                                                         library.baseUrl());
        ModelDownload::Options options;
        // Short enough that a stalled download fails well within longWait, which the two tests
        // about Settings downloads rely on, and long enough for the checks made while the stall
        // still lasts.
        options.stallTimeoutMs = 1500;
        transcriber->setDownloadOptions(options);
        DictationSession::Parts parts;
        parts.transcriber = transcriber;
        // Looks at the disk on each call instead of remembering an answer, so a finished download
        // or files placed by hand count without any notice to the session.
        parts.models.isDownloaded = [this](SpeechModel model) {
            return ModelFolder::isComplete(folderOf(model), manifest(model));
        };
        // Removes the staging folder as well as the model folder, so no part of an unfinished
        // download stays behind.
        parts.models.remove = [this](SpeechModel model) {
            QDir(folderOf(model)).removeRecursively();
            QDir(ModelDownload::stagingFolder(folderOf(model))).removeRecursively();
        };
        parts.models.availableSpace = [this] { return freeSpace; };
        session = std::make_unique<DictationSession>(container->mainContext(), std::move(parts));
    }
    // Cancels a download that may still be running, then destroys the session while every other
    // member still exists, since its lambdas read the rig's names, folder and free space. Tests
    // declare their step after the rig, so the step is gone before the session it refers to.
    ~Rig()
    {
        session->downloads().cancelDownload();
        session.reset();
    }

    QString folderOf(SpeechModel model) const { return folder.filePath(model.rawValue()); }
    ModelManifest manifest(SpeechModel model) const { return TinyModels::manifest(names.value(model)); }
    QString firstFile(SpeechModel model) const { return servedPath(manifest(model), manifest(model).files.first()); }

    // Offers every file of the model in full. Tests also call it after stall() so that the next
    // request for the first file succeeds.
    void serve(SpeechModel model)
    {
        for (const ModelFile &file : manifest(model).files)
            library.serve(servedPath(manifest(model), file), fixtureBytes(names.value(model), file));
    }
    // Lets only the first file answer, cut off after 64 bytes, and leaves the model's other files
    // unserved. A request count that stays at 1 therefore shows a download held at its first file.
    void stall(SpeechModel model)
    {
        const ModelFile file = manifest(model).files.first();
        library.stallAfter(servedPath(manifest(model), file), fixtureBytes(names.value(model), file), 64);
    }
    // Counts from the creation of the rig, whichever model or step asked, so tests compare running
    // totals and not differences.
    int requests() const { return int(library.requests().size()); }
};

// A step that comes on screen, as the setup window shows it.
std::unique_ptr<SpeechModelStep> enter(Rig &rig)
{
    auto step = std::make_unique<SpeechModelStep>(rig.session->downloads());
    step->show();
    // Showing the step can queue work. Running the event loop here lets callers check the state
    // straight after enter() without a wait of their own, as notEnoughSpaceFetchesNothing() does.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    return step;
}

} // namespace

// Each test that downloads builds its own Rig, so folders, session and request counts start fresh
// for every data row. The status and progressText tests need no rig, because they call static
// functions of the step's model with hand-made values.
class TestSpeechModelStep : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test and every data row. The chosen model is a static setting outside the
    // rig, so it has to be put back here.
    void init() { SpeechModel::setChosen(SpeechModel::parakeetV3); }

    // The real setup window on the speech model step, while the download runs or after it
    // failed, at the widths the user gives it one after the other: every text is whole.
    void inTheSetupWindowEveryTextIsWhole_data()
    {
        // Each row lists the widths in the order they are applied to one window. Going to 900 and
        // back to 720 checks that texts which fitted on one line wrap again when the room shrinks.
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<bool>("failed");
        QTest::newRow("720") << QList<int>{720} << false;
        QTest::newRow("720 → 900 → 720") << QList<int>{720, 900, 720} << false;
        QTest::newRow("620") << QList<int>{620} << false;
        QTest::newRow("after a 404 failure") << QList<int>{720} << true;
        QTest::newRow("after a 404 failure, 720 → 900 → 720") << QList<int>{720, 900, 720} << true;
    }

    void inTheSetupWindowEveryTextIsWhole()
    {
        QFETCH(QList<int>, widths);
        QFETCH(bool, failed);
        if (QGuiApplication::platformName() != u"xcb"_qs)
            QSKIP("needs scripts/desktop-session");
        // The mark that setup is complete is stored in Defaults, outside the rig, so it is cleared
        // to give each row the same starting point.
        Defaults::shared().remove(SharedSettings::setupCompleteKey);
        Rig rig; // without a served file, every request is a 404
        if (!failed)
            rig.stall(SpeechModel::parakeetV3);
        // A fixed reading with everything granted, so the result doesn't depend on the machine.
        // The window is built only after the reading has arrived.
        Permissions permissions([] { return Permissions::Reading{Permissions::Microphone::granted, true, true}; });
        permissions.refresh();
        QTRY_VERIFY_WITH_TIMEOUT(permissions.hasReading(), longWait);
        HotkeyController hotkeys(*rig.session);
        SetupWindow setup(permissions, hotkeys, rig.session->downloads(), {});
        setup.show();
        QWidget *window = setup.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *view = window->findChild<SetupView *>();
        view->buttons()->nextButton()->click(); // from the microphone to the speech model
        // The cast gives null for any other page, so this waits until the speech model page is the
        // current one. That page starts its download by itself when shown, which is why no further
        // click follows.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<SpeechModelStep *>(view->currentStep()), longWait);
        if (failed)
            QTRY_VERIFY_WITH_TIMEOUT(rig.session->downloads().modelDownloadProblem().has_value(), longWait);
        else
            QTRY_COMPARE_WITH_TIMEOUT(rig.requests(), 1, longWait);
        // The opening width. In the rows that begin with 720 the first pass of the loop therefore
        // measures the window as it opened.
        QCOMPARE(window->width(), 720);
        for (int width : widths) {
            window->resize(width, window->height());
            // The window system answers a resize later, so the new width must have arrived before
            // the texts are measured.
            QTRY_COMPARE_WITH_TIMEOUT(window->width(), width, longWait);
            // Polled because the layout may settle after the resize. Comparing with an empty list,
            // not a flag, makes a failure print which texts are cut.
            QTRY_COMPARE_WITH_TIMEOUT(CutText::described(window), QStringList(), longWait);
        }
    }

    // Builds the step by hand instead of through enter(), so that it can read the status before
    // the step is shown and record every change from the first one on.
    void firstEntryDownloadsAndShowsInstalled()
    {
        Rig rig;
        rig.serve(SpeechModel::parakeetV3);
        auto step = std::make_unique<SpeechModelStep>(rig.session->downloads());
        QStringList statuses;
        // The step is the context object, so the connection ends when this step is destroyed,
        // before the lambda could use what it captured by reference for a step that is gone.
        connect(&step->model(), &SpeechModelStepModel::changed, step.get(),
                [&] { statuses.append(Model::statusText(step->model().state())); });
        QCOMPARE(step->statusLabel()->text(), u"Not installed yet"_qs);
        step->show();
        QTRY_COMPARE_WITH_TIMEOUT(step->statusLabel()->text(), u"Installed"_qs, longWait);
        // One request for each file, so nothing was fetched twice.
        QCOMPARE(rig.requests(), int(rig.manifest(SpeechModel::parakeetV3).files.size()));
        QCOMPARE(statuses.first(), u"Downloading… 0%"_qs);
        // Only its presence is checked, because the number of progress changes before it varies
        // from run to run.
        QVERIFY(statuses.contains(u"Getting the model ready…"_qs));
        QCOMPARE(statuses.last(), u"Installed"_qs);
        QVERIFY(step->modelRow()->isSelected());
        QCOMPARE(step->icon()->symbol(), u"checkmark"_qs);
        QVERIFY(step->progress()->isHidden());
        QVERIFY(!step->messageLabel()->isVisible());
        QVERIFY(step->actionButton()->isHidden());

        // Coming back with the model on disk fetches nothing.
        step = enter(rig);
        // Read without a wait: the new step knows from the disk check that the model is there. The
        // request total below is still that of the first download.
        QCOMPARE(step->statusLabel()->text(), u"Installed"_qs);
        QCOMPARE(rig.session->downloads().modelStage(), std::nullopt);
        QCOMPARE(rig.requests(), int(rig.manifest(SpeechModel::parakeetV3).files.size()));
    }

    void stallThenCancelAndComeBack()
    {
        Rig rig;
        rig.stall(SpeechModel::parakeetV3);
        auto step = enter(rig);
        QTRY_COMPARE_WITH_TIMEOUT(rig.requests(), 1, longWait);
        QVERIFY(step->progress()->isVisible());
        QVERIFY(step->progress()->bar()->isVisible());
        QVERIFY(step->progress()->cancelButton()->isVisible());
        // With no estimate yet, the text may end right after the separator, so only its start is
        // compared. The 64 bytes received round down to 0%.
        QVERIFY(step->progress()->textLabel()->text().startsWith(u"0% · "_qs));
        QVERIFY(step->statusLabel()->text().startsWith(u"Downloading… "_qs));

        step->progress()->cancelButton()->click();
        // The checks from here on have no wait, so the click must record the cancel and update the
        // step before it returns.
        QVERIFY(rig.session->downloads().modelDownloadCancelled());
        QVERIFY(step->progress()->isHidden());
        QVERIFY(step->actionButton()->isVisible());
        QCOMPARE(step->actionButton()->text(), u"Download"_qs);
        QCOMPARE(step->messageLabel()->text(), Model::cancelledText());
        QVERIFY(step->messageLabel()->isVisible());

        // Leaving and coming back does not start it again.
        step = enter(rig);
        // The cancel is remembered by the session's downloads and not by the step, so a newly made
        // step sees it and doesn't start.
        QCOMPARE(rig.session->downloads().modelStage(), std::nullopt);
        QCOMPARE(step->actionButton()->text(), u"Download"_qs);
        // The staging folder is cleared some time after the cancel, hence the wait. It also gives
        // an unwanted restart time to show up in the request count that follows.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(ModelDownload::stagingFolder(rig.folderOf(SpeechModel::parakeetV3))),
                                 longWait);
        QCOMPARE(rig.requests(), 1);

        // Download does.
        rig.serve(SpeechModel::parakeetV3);
        step->actionButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(step->statusLabel()->text(), u"Installed"_qs, longWait);
        QVERIFY(!step->messageLabel()->isVisible());
    }

    void missingFileOffersTryAgain()
    {
        Rig rig; // the library knows no file: every request is a 404
        auto step = enter(rig);
        QTRY_VERIFY_WITH_TIMEOUT(rig.session->downloads().modelDownloadProblem().has_value(), longWait);
        // The download gives up at the first missing file and doesn't ask for the rest.
        QCOMPARE(rig.requests(), 1);
        // The message takes the button's label as an argument, so the text and the button name the
        // same action.
        const QString message = DownloadProblem::make(DownloadProblem::fileNotInLibrary).message(u"Try Again"_qs);
        QCOMPARE(step->messageLabel()->text(), message);
        QVERIFY(step->messageLabel()->isVisible());
        QCOMPARE(step->actionButton()->text(), u"Try Again"_qs);
        QCOMPARE(step->actionButton()->property("controlSize").toString(), u"large"_qs);
        QVERIFY(step->progress()->isHidden());

        step = enter(rig);
        QCOMPARE(rig.session->downloads().modelStage(), std::nullopt);
        QCOMPARE(rig.requests(), 1);

        step->actionButton()->click();
        // Proves that a second run has begun. Without this check, the wait below could be
        // satisfied by the problem left from the first run.
        QVERIFY(rig.session->downloads().modelStage().has_value());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session->downloads().modelStage() && rig.session->downloads().modelDownloadProblem(), longWait);
        // One request from the first run and one from the second. Coming back to the step added
        // none.
        QCOMPARE(rig.requests(), 2);
        QCOMPARE(step->messageLabel()->text(), message);
    }

    // Copies of the model's files put into its folder by hand (with no way to the library) are
    // checked when the step downloads: good ones install the model without a request; a damaged
    // one is deleted and refused with a message that names it, and Try Again goes on from there.
    void filesPlacedByHandAreTakenOrRefused_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("good copies") << false;
        QTest::newRow("a damaged copy") << true;
    }

    void filesPlacedByHandAreTakenOrRefused()
    {
        QFETCH(bool, damaged);
        Rig rig; // the library knows no file: every request is a 404
        const SpeechModel model = SpeechModel::parakeetV3;
        QVERIFY(QDir().mkpath(rig.folderOf(model)));
        const ModelManifest manifest = rig.manifest(model);
        const ModelFile last = manifest.files.last();
        for (const ModelFile &file : manifest.files) {
            QByteArray data = fixtureBytes(rig.names.value(model), file);
            // Flips the lowest bit of the first byte, for example 0x50 to 0x51. The size stays
            // right, so only a check of the content can find the damage.
            if (damaged && file.name == last.name)
                data[0] = char(data.at(0) ^ 1);
            // The file object is destroyed at the end of each pass, which flushes and closes the
            // copy before the step looks at the folder.
            QFile copy(rig.folderOf(model) + QLatin1Char('/') + file.name);
            QVERIFY(copy.open(QIODevice::WriteOnly));
            QCOMPARE(copy.write(data), data.size());
        }
        auto step = enter(rig);
        if (!damaged) {
            QTRY_COMPARE_WITH_TIMEOUT(step->statusLabel()->text(), u"Installed"_qs, longWait);
            // The library would answer any request with a 404, so an install with no request can
            // only have used the copies in the folder.
            QCOMPARE(rig.requests(), 0);
            QVERIFY(!step->messageLabel()->isVisible());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(rig.session->downloads().modelDownloadProblem().has_value(), longWait);
        // The damaged copy is refused without an attempt to replace it from the library. That
        // waits for the user's click.
        QCOMPARE(rig.requests(), 0);
        QCOMPARE(step->messageLabel()->text(),
                 u"“%1” didn’t match the expected file, so Wendlow removed it. Copy it in again from a good "
                 u"download, or click Try Again to have Wendlow download it."_qs
                     .arg(last.name));
        QCOMPARE(step->actionButton()->text(), u"Try Again"_qs);
        QVERIFY(!QFileInfo::exists(rig.folderOf(model) + QLatin1Char('/') + last.name));

        rig.serve(model);
        step->actionButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(step->statusLabel()->text(), u"Installed"_qs, longWait);
        // Every file is served now, yet only the removed one is requested, so the good copies were
        // kept and reused.
        QCOMPARE(rig.library.requests(), QStringList{servedPath(manifest, last)});
    }

    void notEnoughSpaceFetchesNothing()
    {
        Rig rig;
        rig.serve(SpeechModel::parakeetV3);
        // One byte short of 1.0 GB. The message below shows it as 0.9 and not 1.0, so the amount
        // is cut and not rounded, and the text can't claim to need 1.0 GB while having 1.0 GB.
        rig.freeSpace = 999999999;
        auto step = enter(rig);
        QCOMPARE(rig.session->downloads().modelDownloadProblem(),
                 std::optional(DownloadProblem::makeNotEnoughSpace(DownloadProblem::speechModelSpace, 999999999)));
        QCOMPARE(step->messageLabel()->text(), u"This download needs about 1.0 GB free, and your computer has 0.9 GB. "
                                               u"Free up some space, then click Try Again."_qs);
        step->actionButton()->click();
        QCOMPARE(step->actionButton()->text(), u"Try Again"_qs);
        // Gives a request that was started by mistake time to reach the library before the count
        // is checked.
        QTest::qWait(50);
        QCOMPARE(rig.requests(), 0);
    }

    // A download from Settings runs when the step comes on screen: the step shows it and, once
    // it has ended (here by failing), starts the first-run download by its usual rule.
    void followsASettingsDownloadToItsEnd()
    {
        Rig rig;
        rig.stall(SpeechModel::parakeetV3);
        rig.session->downloads().startDownload(SpeechModel::parakeetV3);
        auto step = enter(rig);
        // modelStage() covers the step's own download, so it stays empty while the one from
        // Settings runs.
        QCOMPARE(rig.session->downloads().modelStage(), std::nullopt);
        QVERIFY(step->statusLabel()->text().startsWith(u"Downloading… "_qs));
        QVERIFY(step->progress()->isVisible());
        QVERIFY(!step->progress()->cancelButton()->isVisible()); // it is the Settings page's to cancel
        QTRY_COMPARE_WITH_TIMEOUT(rig.requests(), 1, longWait);
        // The request already running stays stalled. The new answer is for the step's own
        // download, which asks for the same file again.
        rig.serve(SpeechModel::parakeetV3);
        // The stall times out; the step then downloads by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session->downloads().downloadingModel(), longWait);
        // A failure, not a cancel: Settings is told which model failed.
        QCOMPARE(rig.session->downloads().failedDownload(), std::optional<SpeechModel>(SpeechModel::parakeetV3));
        QTRY_COMPARE_WITH_TIMEOUT(step->statusLabel()->text(), u"Installed"_qs, longWait);
        // At least the stalled request and one from the step's own download.
        QVERIFY(rig.requests() > 1);
    }

    void waitsForASettingsDownloadOfAnotherModel()
    {
        Rig rig;
        rig.stall(SpeechModel::parakeetV2);
        rig.serve(SpeechModel::parakeetV3);
        rig.session->downloads().startDownload(SpeechModel::parakeetV2);
        auto step = enter(rig);
        // The other model's download is stalled, so this state lasts until the stall times out.
        // The step's own download of the chosen model follows without a click.
        QCOMPARE(step->statusLabel()->text(), u"Waiting for the download in Settings…"_qs);
        QVERIFY(step->progress()->isHidden());
        QCOMPARE(rig.session->downloads().modelStage(), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(step->statusLabel()->text(), u"Installed"_qs, longWait);
        // Counts requests for this one path, because the total also holds the request for the
        // other model.
        QCOMPARE(rig.library.requestCount(rig.firstFile(SpeechModel::parakeetV3)), 1);
    }

    void status_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        // True in the first row alone. Files on disk, a running stage, a problem, a cancel or a
        // download from Settings each keep the step from starting by itself.
        QTest::addColumn<bool>("starts");
        const auto downloading = [](double fraction) { return std::optional(Stage::downloadingAt(fraction)); };
        State none;
        QTest::newRow("nothing yet") << none << "Not installed yet" << "" << true;
        State installed;
        installed.installed = true;
        QTest::newRow("installed") << installed << "Installed" << "" << false;
        // A running stage wins over files that are already on disk, so the step doesn't say
        // "Installed" too early.
        State readying = installed;
        readying.stage = Stage::preparingStage();
        QTest::newRow("on disk, still getting ready") << readying << "Getting the model ready…" << "" << false;
        State running;
        // The percentage is cut, not rounded: 0.457 becomes 45%.
        running.stage = downloading(0.457);
        QTest::newRow("downloading 45.7 %") << running << "Downloading… 45%" << "" << false;
        State failed;
        failed.problem = DownloadProblem::make(DownloadProblem::noInternet);
        QTest::newRow("failed") << failed << "Try Again"
                                << "Your computer isn’t connected to the internet. Connect, then click Try Again. You "
                                   "can also copy the model’s files in by hand or take them from a mirror; Help says how."
                                << false;
        State cancelled;
        cancelled.cancelled = true;
        QTest::newRow("cancelled") << cancelled << "Download" << Model::cancelledText() << false;
        // Files on disk win over an earlier cancel, and the cancel message disappears too.
        State cancelledButThere = installed;
        cancelledButThere.cancelled = true;
        QTest::newRow("cancelled, files there") << cancelledButThere << "Installed" << "" << false;
        State followingChosen;
        followingChosen.otherDownload = SpeechModel::parakeetV3;
        followingChosen.otherProgress = 0.3;
        QTest::newRow("Settings downloads the chosen model") << followingChosen << "Downloading… 30%" << "" << false;
        // Progress is full and the files are there, but the Settings download hasn't ended, so the
        // model is still being readied.
        State followingReady = followingChosen;
        followingReady.otherProgress = 1;
        followingReady.installed = true;
        QTest::newRow("Settings readies the chosen model") << followingReady << "Getting the model ready…" << ""
                                                            << false;
        State followingOther;
        followingOther.otherDownload = SpeechModel::parakeetV2;
        QTest::newRow("Settings downloads another model")
            << followingOther << "Waiting for the download in Settings…" << "" << false;
        // Another model's download makes the step wait only while its own model is missing.
        State otherWhileInstalled = followingOther;
        otherWhileInstalled.installed = true;
        QTest::newRow("another model downloads, ours is there") << otherWhileInstalled << "Installed" << "" << false;
    }

    void status()
    {
        QFETCH(State, state);
        QFETCH(QString, status);
        QFETCH(QString, message);
        QFETCH(bool, starts);
        QCOMPARE(Model::statusText(state), status);
        // A state without a message counts as an empty text here, which lets the rows use "" for
        // it.
        QCOMPARE(Model::message(state).value_or(QString()), message);
        QCOMPARE(Model::shouldStart(state), starts);
    }

    void progressText_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("timeLeft");
        QTest::addColumn<QString>("text");
        // The separator stays even when there is no estimate, which is the form
        // stallThenCancelAndComeBack() looks for.
        QTest::newRow("before the first report") << 0.0 << "" << "0% · ";
        QTest::newRow("an estimate") << 0.457 << "About 3 minutes left" << "45% · About 3 minutes left";
        // Cutting instead of rounding keeps 100% for a download that is complete: 0.999 shows 99%.
        QTest::newRow("just under all") << 0.999 << "Almost done" << "99% · Almost done";
        QTest::newRow("all") << 1.0 << "Almost done" << "100% · Almost done";
    }

    void progressText()
    {
        QFETCH(double, fraction);
        QFETCH(QString, timeLeft);
        QFETCH(QString, text);
        QCOMPARE(Model::progressText(fraction, timeLeft), text);
    }
};

// The steps and windows are widgets, so the test needs a QApplication. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
WENDLOW_TEST_MAIN_WITH(TestSpeechModelStep, QApplication)
#include "tst_SpeechModelStep.moc"
