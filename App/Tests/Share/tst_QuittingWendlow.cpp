// A real Wendlow that has begun to quit takes nothing handed to it: the real share program says
// so and leaves its copies in Received Files, a second wendlow (with a file, or without one to
// bring the window up) says so and exits with 1, and the quitting Wendlow queues nothing. The
// quit is held open by a media player that Wendlow paused while it listened and that no longer
// answers (SIGSTOP), so that the quit waits for the player to take the resume. The hand-over
// waits at a door to the bus until the quit has begun, so that it comes during the quit's wait,
// never before it.
#include "FakePlayer.h"
#include "IntakeKit/AudioIntake.h"
#include "PrivateBus.h"
#include "PrivateSoundServer.h"
#include "ShareExtension/ShareViewController.h"
#include "ShareRun.h"
#include "Shell/SingleInstance.h"
#include "TestEnvironment.h"
#include "TrayMenu.h"
#include "TrayWatcher.h"
#include "WendlowProgram.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>

namespace {

constexpr int longWait = 30000;

// What a folder holds; of a per-drop folder, the files without the drop's marker.
QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    names.removeAll(AudioIntake::dropMarkerName);
    return names;
}

// The test's bus, as its address names it.
void connectToTheBus(QLocalSocket &socket)
{
    const QString address = QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")).section(QLatin1Char(';'), 0, 0);
    for (const QString &pair : address.section(QLatin1Char(':'), 1).split(QLatin1Char(','))) {
        const QString key = pair.section(QLatin1Char('='), 0, 0);
        if (key == QLatin1String("abstract"))
            socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        if (key == QLatin1String("path") || key == QLatin1String("abstract")) {
            socket.connectToServer(pair.section(QLatin1Char('='), 1));
            socket.waitForConnected(5000);
            return;
        }
    }
}

// A door to the test's bus for the programs given its address. Everything passes both ways; but
// while the door is shut, the first message a program sends that names Wendlow's bus name, and
// all that program sends after it, wait until the door opens.
class BusDoor : public QObject
{
public:
    BusDoor()
    {
        m_server.listen(m_dir.filePath(QStringLiteral("bus")));
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *program = m_server.nextPendingConnection())
                accept(program);
        });
    }

    bool isListening() const { return m_server.isListening(); }
    QString address() const { return QStringLiteral("unix:path=") + m_server.fullServerName(); }
    bool isHolding() const
    {
        return std::any_of(m_passages.begin(), m_passages.end(),
                           [](const auto &passage) { return !passage->held.isEmpty(); });
    }

    void open()
    {
        m_open = true;
        for (const auto &passage : std::as_const(m_passages)) {
            passage->bus->write(std::exchange(passage->held, {}));
            pass(*passage);
        }
    }

private:
    // One connection of a program, and its own to the bus.
    struct Passage
    {
        QLocalSocket *program = nullptr;
        QLocalSocket *bus = nullptr;
        QByteArray sent; // from the program, not passed on yet
        QByteArray held;
        bool began = false; // past the authentication, whose last line is "BEGIN"
    };

    void accept(QLocalSocket *program)
    {
        auto passage = std::make_shared<Passage>();
        passage->program = program;
        passage->bus = new QLocalSocket(program);
        connectToTheBus(*passage->bus);
        connect(passage->bus, &QLocalSocket::readyRead, program,
                [passage] { passage->program->write(passage->bus->readAll()); });
        connect(program, &QLocalSocket::readyRead, this, [this, passage] {
            passage->sent += passage->program->readAll();
            pass(*passage);
        });
        connect(program, &QLocalSocket::disconnected, passage->bus, &QLocalSocket::disconnectFromServer);
        connect(passage->bus, &QLocalSocket::disconnected, program, &QLocalSocket::disconnectFromServer);
        m_passages << passage;
        passage->sent += program->readAll();
        pass(*passage);
    }

    // A number of a message's fixed header, in the message's byte order.
    static quint32 number(const QByteArray &message, qsizetype at)
    {
        quint32 value = 0;
        std::memcpy(&value, message.constData() + at, sizeof value);
        return message.at(0) == 'l' ? qFromLittleEndian(value) : qFromBigEndian(value);
    }

    void pass(Passage &passage)
    {
        while (!passage.began) {
            const qsizetype end = passage.sent.indexOf("\r\n");
            if (end < 0)
                return;
            const QByteArray line = passage.sent.left(end + 2);
            passage.sent.remove(0, end + 2);
            passage.bus->write(line);
            passage.began = line == "BEGIN\r\n";
        }
        // Whole messages: the fixed header, the header fields padded to 8 bytes, the body.
        static const QByteArray wendlowName("com.pardu.wendlow", sizeof "com.pardu.wendlow");
        while (passage.sent.size() >= 16) {
            const qsizetype length = 16 + ((qsizetype(number(passage.sent, 12)) + 7) & ~qsizetype(7))
                                     + qsizetype(number(passage.sent, 4));
            if (passage.sent.size() < length)
                return;
            const QByteArray message = passage.sent.left(length);
            passage.sent.remove(0, length);
            if (!m_open && (!passage.held.isEmpty() || message.contains(wendlowName)))
                passage.held += message;
            else
                passage.bus->write(message);
        }
    }

    QTemporaryDir m_dir;
    QLocalServer m_server;
    QList<std::shared_ptr<Passage>> m_passages;
    bool m_open = false;
};

} // namespace

class tst_QuittingWendlow : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrivateSoundServer> m_sound;
    TrayWatcher m_watcher;

private Q_SLOTS:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsSet("WENDLOW_DESKTOP_SESSION"))
            QSKIP("needs scripts/desktop-session");
        QVERIFY(QFile::exists(WendlowProgram::binary()));
        // Before any program asks for the sound server or for a tray.
        m_sound = std::make_unique<PrivateSoundServer>();
        QVERIFY(m_sound->isReady());
        if (!m_watcher.begin())
            QSKIP("the session bus refused the test's status-notifier watcher");
        QVERIFY(PrivateBus::setAccessibilityEnabled(true));
    }

    void cleanupTestCase() { m_sound.reset(); }

    void takesNothingWhileItQuits_data()
    {
        QTest::addColumn<bool>("share"); // else a second wendlow
        QTest::addColumn<bool>("file");  // a file is handed over, else only the window asked for
        QTest::newRow("the share program") << true << true;
        QTest::newRow("a second wendlow with a file") << false << true;
        QTest::newRow("a second wendlow without one") << false << false;
    }

    void takesNothingWhileItQuits()
    {
        QFETCH(bool, share);
        QFETCH(bool, file);
        FakePlayer::Options options;
        options.name = QStringLiteral("vlc");
        options.desktopEntry = QStringLiteral("vlc");
        options.binary = QStringLiteral("vlc");
        FakePlayer player(options);
        QVERIFY(player.isReady());
        QTRY_VERIFY_WITH_TIMEOUT(player.isSounding(), longWait);
        WendlowProgram wendlow;
        wendlow.markSetUp();
        wendlow.installTinySpeechModel();
        wendlow.setDefault(QStringLiteral("microphone"), QStringLiteral("wendlow_sine"));
        const qsizetype items = m_watcher.items().size();
        QVERIFY(wendlow.start({QStringLiteral("--autostart")}));
        QVERIFY2(wendlow.waitForLog(QStringLiteral("First window: "), longWait), qPrintable(wendlow.log().join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(m_watcher.items().size() > items, longWait);
        QVERIFY(TrayMenu::click(m_watcher.items().constLast(), QStringLiteral("Dictate")));
        QVERIFY2(wendlow.waitForLog(QStringLiteral("Listening"), longWait), qPrintable(wendlow.log().join('\n')));

        // From now on the player takes no resume: the quit waits for it.
        QTRY_COMPARE_WITH_TIMEOUT(player.status(), QStringLiteral("Paused"), longWait);
        player.hang();

        BusDoor door;
        QVERIFY(door.isListening());
        QProcessEnvironment environment = wendlow.environment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), door.address());
        QTemporaryDir scratch;
        QFile recording(scratch.filePath(QStringLiteral("talk.wav")));
        QVERIFY(recording.open(QIODevice::WriteOnly) && recording.write("recording") > 0);
        recording.close();
        std::unique_ptr<ShareRun> run;
        QProcess second;
        if (share) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            run = std::make_unique<ShareRun>(environment, scratch.path());
            QVERIFY(run->start({QStringLiteral("talk.wav")}));
        } else {
            second.setProcessEnvironment(environment);
            second.setWorkingDirectory(scratch.path());
            second.start(WendlowProgram::binary(), file ? QStringList{QStringLiteral("talk.wav")} : QStringList());
        }
        // It has asked for Wendlow and waits at the door.
        QTRY_VERIFY_WITH_TIMEOUT(door.isHolding(), longWait);

        QCOMPARE(::kill(pid_t(wendlow.pid()), SIGTERM), 0);
        QVERIFY2(wendlow.waitForLog(QStringLiteral("Refusing hand-overs"), longWait),
                 qPrintable(wendlow.log().join('\n')));
        door.open();

        if (share) {
            QVERIFY2(run->waitForOutcome(longWait), qPrintable(run->log()));
            QCOMPARE(run->failure(), ShareViewController::quittingMessage());
            QCOMPARE(run->exitCode(), std::nullopt); // the message stays until it is closed
            const QString received = wendlow.dataHome() + QStringLiteral("/com.pardu.wendlow/Received Files");
            const QStringList shares = entries(received);
            QCOMPARE(shares.size(), 1);
            const QString folder = received + QLatin1Char('/') + shares.first();
            QCOMPARE(entries(folder), QStringList{QStringLiteral("talk.wav")});
            QVERIFY2(run->log().contains(QStringLiteral("The copies wait in ") + folder), qPrintable(run->log()));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, longWait);
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 1);
            const QString errors = QString::fromUtf8(second.readAllStandardError());
            SingleInstance::Forwarded refused;
            refused.quitting = true;
            QVERIFY2(errors.contains(SingleInstance::notForwardedText(refused, file)), qPrintable(errors));
        }
        const QString refusal = file ? QStringLiteral("Refused a hand-over of files: Wendlow is quitting")
                                     : QStringLiteral("Refused an activation: Wendlow is quitting");
        QVERIFY2(wendlow.hasLog(refusal), qPrintable(wendlow.log().join('\n')));

        QVERIFY(wendlow.waitForExit(longWait).has_value());
        QVERIFY2(!wendlow.hasLog(QStringLiteral("Queued ")), qPrintable(wendlow.log().join('\n')));
        QVERIFY2(!wendlow.hasLog(QStringLiteral("File queue: ")), qPrintable(wendlow.log().join('\n')));
    }

    // The sound server is stopped (SIGSTOP) and Wendlow is told to quit: whenever the share
    // program comes during the exit, it is told Wendlow is quitting, or its files were taken and
    // are kept for the next launch; never that Wendlow didn't open. Shares follow one another
    // until the exit is over, so that every stage of it is met.
    void aHeldUpExitSaysItIsQuitting()
    {
        WendlowProgram wendlow;
        wendlow.markSetUp();
        wendlow.installTinySpeechModel();
        QVERIFY(wendlow.start());
        QVERIFY2(wendlow.waitForLog(QStringLiteral("First window: "), longWait), qPrintable(wendlow.log().join('\n')));
        const pid_t server = pid_t(m_sound->processId());
        QCOMPARE(::kill(server, SIGSTOP), 0);
        auto resume = qScopeGuard([server] { ::kill(server, SIGCONT); });
        QCOMPARE(::kill(pid_t(wendlow.pid()), SIGTERM), 0);
        QVERIFY2(wendlow.waitForLog(QStringLiteral("Quitting on signal"), longWait),
                 qPrintable(wendlow.log().join('\n')));

        QTemporaryDir scratch;
        QFile recording(scratch.filePath(QStringLiteral("talk.wav")));
        QVERIFY(recording.open(QIODevice::WriteOnly) && recording.write("recording") > 0);
        recording.close();
        QProcessEnvironment environment = wendlow.environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A share program that comes once the name is free starts a Wendlow of its own.
        auto endTheNext = qScopeGuard([] {
            QDBusConnectionInterface *daemon = QDBusConnection::sessionBus().interface();
            if (const auto owner = daemon->servicePid(SingleInstance::serviceName); owner.isValid())
                ::kill(pid_t(owner.value()), SIGTERM);
        });
        int shares = 0;
        int taken = 0;
        while (wendlow.isRunning() && shares < 40) {
            ShareRun run(environment, scratch.path());
            QVERIFY(run.start({QStringLiteral("talk.wav")}));
            QVERIFY2(run.waitForOutcome(longWait), qPrintable(run.log()));
            QVERIFY2(run.failure() != ShareViewController::didNotOpenMessage(), qPrintable(run.log()));
            QVERIFY2(run.exitCode() == 0 || run.failure() == ShareViewController::quittingMessage(),
                     qPrintable(run.log()));
            if (!wendlow.isRunning())
                break; // this one may have started a Wendlow of its own
            taken += run.exitCode() == 0 ? 1 : 0;
            // The exit goes on once the server answers again.
            if (++shares == 5)
                ::kill(server, SIGCONT);
            wendlow.waitForExit(0);
        }
        qInfo("%d share(s) during the exit, %d taken", shares, taken);
        ::kill(server, SIGCONT);
        resume.dismiss();
        QVERIFY(wendlow.waitForExit(longWait).has_value());
        // What it took before it began refusing is kept for the next launch.
        if (taken > 0)
            QVERIFY2(wendlow.hasLog(QStringLiteral("Keeping ")), qPrintable(wendlow.log().join('\n')));
        QVERIFY2(!wendlow.hasLog(QStringLiteral("Showing the Files page")), qPrintable(wendlow.log().join('\n')));
    }
};

WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS(tst_QuittingWendlow, QApplication)
#include "tst_QuittingWendlow.moc"
