// Dictation as a user makes it, into the applications users dictate into: the wendlow program
// running, the hotkey pressed twice around a little speech, and the field read back through the
// application itself (the line cat wrote at a terminal's prompt, the document an editor saved),
// with the clipboard of another program put back afterwards.
#include "ClipboardOwnerProgram.h"
#include "DesktopTest.h"
#include "NoiseSource.h"
#include "PrivateBus.h"
#include "RealApplication.h"
#include "TestEnvironment.h"
#include "TestInputDevice.h"
#include "WendlowProgram.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>

#include <csignal>


namespace {

constexpr int longWait = 60000;

qsizetype typedCount(WendlowProgram &program)
{
    return program.log().filter(QStringLiteral("characters: typed")).size();
}

} // namespace

class DictationIntoApplicationsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestInputDevice> m_keys;
    std::unique_ptr<NoiseSource> m_noise;
    std::unique_ptr<WendlowProgram> m_program;

private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(QFile::exists(WendlowProgram::binary()));
        QVERIFY(DesktopTest::prepare());
        m_keys = std::make_unique<TestInputDevice>(qgetenv("DISPLAY"));
        QVERIFY(m_keys->isReady());
        m_noise = std::make_unique<NoiseSource>();
        QVERIFY(m_noise->start());
        m_program = std::make_unique<WendlowProgram>();
        m_program->markSetUp();
        m_program->installTinySpeechModel();
        m_program->setDefault(QStringLiteral("microphone"), m_noise->name());
        QVERIFY(m_program->start({QStringLiteral("--autostart")}));
        QVERIFY(m_program->waitForLog(QStringLiteral("First window: none"), longWait));
        QVERIFY(m_program->waitForLog(QStringLiteral("Event tap started"), longWait));
    }

    void cleanupTestCase()
    {
        if (m_program)
            m_program->stop(SIGTERM);
    }

    // The tiny speech model hears "hello".
    void theDictationLandsInTheField_data()
    {
        QTest::addColumn<RealApplication::Kind>("kind");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("expected");
        for (const RealApplication::Kind &kind : RealApplication::all()) {
            const auto row = [&](const char *what) { return (kind.name + u", "_qs + QLatin1String(what)).toUtf8(); };
            QTest::newRow(row("empty").constData()) << kind << QString() << u"hello"_qs;
            QTest::newRow(row("after a word").constData()) << kind << u"word"_qs << u"word hello"_qs;
            QTest::newRow(row("after a space").constData()) << kind << u"word "_qs << u"word hello"_qs;
        }
    }

    void theDictationLandsInTheField()
    {
        QFETCH(RealApplication::Kind, kind);
        QFETCH(QString, before);
        QFETCH(QString, expected);
        ClipboardOwnerProgram owner(u"previous"_qs, u"<i>previous</i>"_qs);
        QVERIFY(owner.start());
        RealApplication application(kind);
        QVERIFY2(application.start(before), qPrintable(application.failure()));
        const qsizetype typedBefore = typedCount(*m_program);

        m_keys->doubleTap(TestInputDevice::leftAlt);
        QVERIFY(m_program->waitForLog(QStringLiteral("Listening"), longWait));
        // A second and a half of noise reaches the microphone, however slowly this machine runs.
        const double heard = m_noise->secondsFed();
        QTRY_VERIFY_WITH_TIMEOUT(m_noise->secondsFed() >= heard + 1.5, longWait);
        m_keys->doubleTap(TestInputDevice::leftAlt);
        QTRY_VERIFY2_WITH_TIMEOUT(typedCount(*m_program) > typedBefore,
                                  qPrintable(m_program->log().mid(m_program->log().size() - 20).join(u'\n')), longWait);

        QCOMPARE(application.finish().toLower(), expected);
        const QMimeData *restored = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(restored->text(), u"previous"_qs);
        QCOMPARE(restored->html(), u"<i>previous</i>"_qs);
    }
};

WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS(DictationIntoApplicationsTest, QApplication)
#include "tst_DictationIntoApplications.moc"
