// Every page of the main window, shown and left alone, does nothing: over a second it asks for
// no layout at all, with the desktop's accessibility support on (a screen reader's bridge
// reading the window) or off. Qt reads whether it is on when the application starts, so the
// rows of the other setting run in a copy of this test started with it; each copy has an
// accessibility bus of its own, so switching it holds up no test beside this one, and a sound
// server of its own, so that sources the tests beside it plug in change no list shown here.
#include "PrivateBus.h"
#include "PrivateSoundServer.h"
#include "Services/SharedSettings.h"
#include "ShellFixture.h"
#include "Surfaces/MainPages.h"

#include "DesktopTest.h"
#include "Shell/MainWindow.h"
#include "Store/Defaults.h"
#include "Store/Dictation.h"
#include "Store/ModelContext.h"
#include "Store/NameTerm.h"
#include "TestEnvironment.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTest>

#include <optional>

using Page = MainPages::Page;

Q_DECLARE_METATYPE(MainPages::Page)

namespace {

// Counts the layout requests that reach the widgets of one window.
class LayoutRequests : public QObject
{
public:
    explicit LayoutRequests(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~LayoutRequests() override { qApp->removeEventFilter(this); }

    int count() const { return m_count; }
    QStringList receivers() const { return m_receivers; }
    void reset()
    {
        m_count = 0;
        m_receivers.clear();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            ++m_count;
            if (m_receivers.size() < 5)
                m_receivers.append(QString::fromLatin1(watched->metaObject()->className()));
        }
        return false;
    }

private:
    QWidget *m_window;
    int m_count = 0;
    QStringList m_receivers;
};

} // namespace

class TestIdlePages : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_shell;
    std::unique_ptr<MainWindow> m_window;

    ModelContext &context() { return m_shell->session().container().mainContext(); }

    // Runs the current row in a copy of this test whose accessibility is the other setting.
    static void runInACopy(bool accessibility)
    {
        QProcess copy;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(accessibleKey, accessibility ? QStringLiteral("1") : QStringLiteral("0"));
        copy.setProcessEnvironment(environment);
        copy.setProcessChannelMode(QProcess::MergedChannels);
        copy.start(QCoreApplication::applicationFilePath(),
                   {QString::fromLatin1(QTest::currentTestFunction()) + u':' + QString::fromLatin1(QTest::currentDataTag())});
        QVERIFY(copy.waitForFinished(180000));
        QStringList failures;
        for (const QString &line : QString::fromUtf8(copy.readAll()).split(u'\n')) {
            if (line.startsWith(u"FAIL!") || line.trimmed().startsWith(u"Loc:"))
                failures.append(line.trimmed());
        }
        QVERIFY2(copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0,
                 qPrintable(failures.join(u' ')));
    }

public:
    // The environment variable of a copy: "1" starts it with accessibility on.
    static inline const QString accessibleKey = QStringLiteral("WENDLOW_TEST_ACCESSIBILITY");

private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        Defaults::shared().setBool(SharedSettings::setupCompleteKey, true);
        Defaults::shared().setBool(SharedSettings::welcomeShownKey, true);
        m_shell = std::make_unique<ShellFixture>();
        // A few of everything the pages list.
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < 3; ++i)
            context().insert(new Dictation({QUuid::createUuid(), now.addSecs(-60 * i),
                                             QStringLiteral("Dictation number %1, long enough to wrap onto a second "
                                                            "line of the History page when the window is narrow.")
                                                 .arg(i),
                                             std::nullopt, DictationStatus::typed, std::nullopt, 2.0}));
        for (const char *term : {"Wendlow", "Parakeet", "Tiko"})
            context().insert(new NameTerm(QString::fromLatin1(term)));
        QVERIFY(context().save());
        m_window = std::make_unique<MainWindow>(m_shell->environment(), &m_shell->actions());
        m_window->show(Page::home);
        QVERIFY(QTest::qWaitForWindowExposed(m_window->window()));
    }

    void cleanupTestCase()
    {
        m_window.reset();
        m_shell.reset();
    }

    void anIdlePageAsksForNoLayout_data()
    {
        QTest::addColumn<bool>("accessibility");
        QTest::addColumn<Page>("page");
        for (const bool accessibility : {false, true}) {
            for (const Page page : MainPages::all())
                QTest::addRow("%s, accessibility %s", qPrintable(MainPages::rawValue(page)),
                              accessibility ? "on" : "off")
                    << accessibility << page;
        }
    }

    void anIdlePageAsksForNoLayout()
    {
        QFETCH(bool, accessibility);
        QFETCH(Page, page);
        if (accessibility != QAccessible::isActive()) {
            // A copy runs with the setting it was started with, or fails.
            QVERIFY(!qEnvironmentVariableIsSet(qPrintable(accessibleKey)));
            runInACopy(accessibility);
            return;
        }
        m_window->show(page);
        QCOMPARE(m_window->view()->shownPage(), page);
        LayoutRequests requests(m_window->window());
        // The page settles: it is drawn, and whatever it asked for while being built is done
        // (a page that never settles fails below).
        QElapsedTimer settling;
        settling.start();
        do {
            requests.reset();
            QTest::qWait(250);
        } while (requests.count() > 0 && settling.elapsed() < 15000);
        requests.reset();
        QElapsedTimer idle;
        idle.start();
        QTest::qWait(1000);
        QVERIFY2(requests.count() == 0, qPrintable(QStringLiteral("%1 layout requests in %2 ms, to %3")
                                                       .arg(requests.count())
                                                       .arg(idle.elapsed())
                                                       .arg(requests.receivers().join(u", "))));
    }
};

int main(int argc, char **argv)
{
    TestEnvironment environment;
    PrivateBus bus;
    if (!bus.isReady())
        qFatal("no private session bus");
    std::optional<PrivateSoundServer> sound;
    if (DesktopTest::available() && !sound.emplace().isReady())
        qFatal("no private sound server");
    // Before the application: Qt reads it once, when it starts.
    if (!PrivateBus::setAccessibilityEnabled(qEnvironmentVariable(qPrintable(TestIdlePages::accessibleKey)) == u"1"))
        qFatal("the accessibility bus could not be switched");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestIdlePages test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_IdlePages.moc"
