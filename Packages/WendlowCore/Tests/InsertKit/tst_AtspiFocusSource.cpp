// The focus reader's own thread: started again and again beside busy loops it answers every read
// of a real field, and the main thread's GLib context holds nothing of the accessibility bus.
#include "DesktopTest.h"
#include "InsertKit/AtspiFocusSource.h"
#include "TargetProgram.h"
#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QtTest>

#include <glib.h>

#include <dlfcn.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

Q_DECLARE_METATYPE(TargetProgram::Kind)

namespace {

// Threads that spin for as long as the object lives.
class BusyLoops
{
public:
    explicit BusyLoops(int count)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~BusyLoops()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The line field of the target, holding "busy" with the caret at its end.
bool isTheField(const FocusedElement &e, const TargetProgram &program)
{
    return e.present && e.processId == program.processId() && e.isEditable() && !e.multiLineState
           && e.selectionStart == 4 && e.characterBefore == QStringLiteral("y");
}

// The names of the sources on the main thread's GLib context that are not Qt's own (Qt names
// each of its sources "[Qt] ..."). Source ids count up within a context: a new source's id
// bounds those of the sources there.
QStringList othersOnTheDefaultContext()
{
    GMainContext *context = g_main_context_default();
    GSource *probe = g_idle_source_new();
    const guint bound = g_source_attach(probe, context);
    g_source_destroy(probe);
    g_source_unref(probe);
    QStringList others;
    for (guint id = 1; id < bound; ++id) {
        GSource *source = g_main_context_find_source_by_id(context, id);
        if (!source)
            continue;
        const char *name = g_source_get_name(source);
        if (!name || !QByteArray(name).startsWith("[Qt] "))
            others << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(name ? name : "unnamed")).arg(id);
    }
    return others;
}

} // namespace

class AtspiFocusSourceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QVERIFY(DesktopTest::prepare());
        const QString failed = DesktopTest::startTargets(QStringLiteral("Focus source"), m_targets);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    void startsBesideBusyLoops_data()
    {
        QTest::addColumn<TargetProgram::Kind>("kind");
        QTest::newRow("qt line edit") << TargetProgram::Kind::qt;
        QTest::newRow("gtk entry") << TargetProgram::Kind::gtk;
    }

    void startsBesideBusyLoops()
    {
        QFETCH(TargetProgram::Kind, kind);
        TargetProgram &program = *m_targets[kind];
        QVERIFY(focusTheField(program));

        const BusyLoops busy(4);
        for (int round = 1; round <= 10; ++round) {
            // A fresh reader each round: its first reading comes while its thread starts.
            AtspiFocusSource source(this);
            source.start();
            const FocusedElement element = readUntilTheField(source, program);
            QVERIFY2(isTheField(element, program),
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(DesktopTest::describe(element))));
        }
    }

    void leavesTheMainContextToQt()
    {
        AtspiFocusSource source(this);
        source.start();
        // Applications met only after the start, as most are.
        DesktopTest::Targets later;
        const QString failed = DesktopTest::startTargets(QStringLiteral("Started later"), later);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        for (const auto &[kind, program] : later) {
            QVERIFY(focusTheField(*program));
            const FocusedElement element = readUntilTheField(source, *program);
            QVERIFY2(isTheField(element, *program), qPrintable(DesktopTest::describe(element)));
        }
        const QStringList others = othersOnTheDefaultContext();
        QVERIFY2(others.isEmpty(), qPrintable(others.join(QStringLiteral(", "))));
        void *library = dlopen("libatspi.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (library)
            dlclose(library);
        QVERIFY2(!library, "libatspi is loaded");
    }

private:
    static bool focusTheField(TargetProgram &program)
    {
        // After focusing: a GTK entry selects its text when it takes focus.
        return DesktopTest::bringToFront(program) && program.focus("line")
               && program.set("line", QStringLiteral("busy"));
    }

    // Reads the focused element of the program until it is the field (a call can time out on a
    // busy machine); every read has to answer.
    FocusedElement readUntilTheField(AtspiFocusSource &source, const TargetProgram &program)
    {
        const QDeadlineTimer deadline(60000);
        FocusedElement element;
        do {
            auto answer = std::make_shared<std::optional<FocusedElement>>();
            source.read(program.processId(), [answer](FocusedElement e) { *answer = e; });
            if (!DesktopTest::waitUntil([&] { return answer->has_value(); }, 30000)) {
                qWarning() << "a read was never answered";
                return {};
            }
            element = **answer;
        } while (!isTheField(element, program) && !deadline.hasExpired());
        return element;
    }

    DesktopTest::Targets m_targets;
};

WENDLOW_TEST_MAIN_WITH(AtspiFocusSourceTest, QGuiApplication)
#include "tst_AtspiFocusSource.moc"
