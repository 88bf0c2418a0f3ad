// The real program on a first run, before the speech model is on this computer, with a loopback
// model library: a file handed over at launch is transcribed once setup has installed the model,
// and a library that cannot be reached leads from setup into the Help guide's offline section.
// Setup's buttons are pressed through the accessibility bus, as a screen reader's user would.
#include "../../../Packages/WendlowCore/Tests/SpeechKit/Fixtures/TinyModels.h"

#include "AccessibleTree.h"
#include "LoopbackHttpServer.h"
#include "NoiseWav.h"
#include "PrivateBus.h"
#include "TestEnvironment.h"
#include "WendlowProgram.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int longWait = 60000;
const QString firstWindowLine = QStringLiteral("First window: ");

// The tiny "predictable" model stands in for Parakeet V3, and is not installed.
void pinTinySpeechModel(WendlowProgram &program)
{
    const QString manifests = program.home() + QStringLiteral("/manifests");
    QDir().mkpath(manifests);
    QFile file(manifests + QStringLiteral("/parakeet-v3.json"));
    if (file.open(QIODevice::WriteOnly))
        file.write(TinyModels::manifest(QStringLiteral("predictable")).toJson());
    program.environment().insert(QStringLiteral("WENDLOW_SPEECH_MANIFESTS"), manifests);
}

void serveTinySpeechModel(LoopbackHttpServer &library)
{
    const ModelManifest manifest = TinyModels::manifest(QStringLiteral("predictable"));
    for (const ModelFile &file : manifest.files) {
        QFile source(TinyModels::fixtureFolder(QStringLiteral("predictable")) + QLatin1Char('/') + file.name);
        QVERIFY(source.open(QIODevice::ReadOnly));
        library.serve(QStringLiteral("/%1/resolve/%2/%3").arg(manifest.repository, manifest.revision, file.name),
                      source.readAll());
    }
}

// Presses the program's showing button of that name; false when it has none.
bool press(const WendlowProgram &program, const QString &button)
{
    QProcess presser;
    presser.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(WENDLOW_SOURCE_DIR "/App/Tests/Support/press_button.py"),
                   QString::number(program.pid()), button});
    if (!QTest::qWaitFor([&] { return presser.state() == QProcess::NotRunning; }, 20000)) {
        presser.kill();
        presser.waitForFinished(2000);
        return false;
    }
    return presser.exitStatus() == QProcess::NormalExit && presser.exitCode() == 0;
}

bool pressWhenShown(const WendlowProgram &program, const QString &button)
{
    return QTest::qWaitFor([&] { return press(program, button); }, longWait);
}

// The program shows an element of that role and name, in that state too when one is given.
bool hasElement(const WendlowProgram &program, const QString &role, const QString &name, const QString &state = {})
{
    const auto elements = AccessibleTree::readProcess(program.pid());
    return std::any_of(elements.begin(), elements.end(), [&](const AccessibleTree::Element &element) {
        return element.role == role && element.name == name && element.states.contains(QStringLiteral("showing"))
            && (state.isEmpty() || element.states.contains(state));
    });
}

bool showsLabelEndingWith(const WendlowProgram &program, const QString &end)
{
    const auto elements = AccessibleTree::readProcess(program.pid());
    return std::any_of(elements.begin(), elements.end(), [&](const AccessibleTree::Element &element) {
        return element.role == QStringLiteral("label") && element.name.endsWith(end)
            && element.states.contains(QStringLiteral("showing"));
    });
}

// The title of the guide's section on the model without the library.
const QString offlineSection = QStringLiteral("Behind a firewall, a proxy or without internet");

// A first run of the program on this desktop, exposed on the accessibility bus.
void prepare(WendlowProgram &program, const QUrl &library)
{
    pinTinySpeechModel(program);
    program.setDefault(QStringLiteral("modelLibraryAddress"), library.toString());
    program.environment().insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
}

} // namespace

class TestFirstRunWithoutTheModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb"_qs)
            QSKIP("needs scripts/desktop-session");
        // Both permissions granted: a first run starts at the microphone step.
        QVERIFY(PrivateBus::setAccessibilityEnabled(true));
    }

    void aFileHandedOverIsTranscribedOnceSetupHasInstalledTheModel()
    {
        LoopbackHttpServer library;
        serveTinySpeechModel(library);
        WendlowProgram program;
        prepare(program, library.baseUrl());
        QVERIFY(writeNoiseWav(QFile::encodeName(program.home() + QStringLiteral("/rel.wav"))));

        QVERIFY(program.start({QStringLiteral("rel.wav")}));
        QVERIFY2(program.waitForLog(firstWindowLine + QStringLiteral("setup"), longWait),
                 qPrintable(program.log().join(QLatin1Char('\n'))));
        // Behind the setup window the file meets the missing model.
        QVERIFY(program.waitForLog(QStringLiteral("an item finished (failed"), longWait));
        QVERIFY(library.requests().isEmpty());

        // From the microphone step to the speech model step, which downloads the model.
        QVERIFY(pressWhenShown(program, QStringLiteral("Continue")));
        QVERIFY2(program.waitForLog(QStringLiteral("an item finished (done"), longWait),
                 qPrintable(program.log().join(QLatin1Char('\n'))));
        QVERIFY(program.hasLog(QStringLiteral("1 file(s) that waited for it go again")));
        QCOMPARE(library.requests().size(), TinyModels::manifest(QStringLiteral("predictable")).files.size());
    }

    void anUnreachableLibraryOpensTheHelpGuideDuringSetup()
    {
        // A port bound and never listened on refuses connections, and stays ours meanwhile.
        const int refusing = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(refusing >= 0);
        const auto closeRefusing = qScopeGuard([refusing] { ::close(refusing); });
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(refusing, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                && ::getsockname(refusing, reinterpret_cast<sockaddr *>(&address), &length) == 0);
        WendlowProgram program;
        prepare(program, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(ntohs(address.sin_port))));

        QVERIFY(program.start());
        QVERIFY(program.waitForLog(firstWindowLine + QStringLiteral("setup"), longWait));
        QVERIFY(pressWhenShown(program, QStringLiteral("Continue")));
        QVERIFY2(program.waitForLog(QStringLiteral("Speech model download failed: libraryUnreachable"), longWait),
                 qPrintable(program.log().join(QLatin1Char('\n'))));
        QVERIFY(QTest::qWaitFor([&] { return showsLabelEndingWith(program, QStringLiteral(
            "then click Try Again. You can also copy the model’s files in by hand or take them from a mirror; Help says how.")); },
                                longWait));
        QVERIFY(!hasElement(program, QStringLiteral("text"), QStringLiteral("Search help")));

        QVERIFY(pressWhenShown(program, QStringLiteral("Open Help")));
        // The main window, on the Help page, beside the setup window that is still there.
        QVERIFY(QTest::qWaitFor([&] { return hasElement(program, QStringLiteral("text"), QStringLiteral("Search help")); },
                                longWait));
        // The window's frame reaches the accessibility tree on its own time, after its contents.
        QVERIFY(QTest::qWaitFor([&] { return hasElement(program, QStringLiteral("frame"), QStringLiteral("Wendlow")); },
                                longWait));
        QVERIFY(QTest::qWaitFor([&] { return hasElement(program, QStringLiteral("filler"), QStringLiteral("Set Up Wendlow")); },
                                longWait));
        // At the guide's section on the other ways: the sidebar marks it as the current one.
        QVERIFY(QTest::qWaitFor([&] { return hasElement(program, QStringLiteral("check box"), offlineSection, u"checked"_qs); },
                                longWait));
    }
};

// The program is read and pressed over an accessibility bus of this test's own, which no other
// test's programs join or switch.
WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS(TestFirstRunWithoutTheModel, QApplication)
#include "tst_FirstRunWithoutTheModel.moc"
