// Every window state that scripts/screenshots pictures, checked as a user would look at it, in
// the light and the dark appearance, at its opening size and, when the window can be resized,
// at its smallest size and after being made 300 px wider and back: no text cut off, every text
// readable on its background, every window inside the work area and every sheet in front of
// its window with the focus.
#include "CutText.h"
#include "LayoutFault.h"
#include "TextContrast.h"
#include "WindowPlacement.h"
#include "WindowState.h"

#include "DesktopTest.h"
#include "Shell/AppAppearance.h"
#include "Shell/AppDelegate.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QLayout>
#include <QTest>

class TestLayoutAudit : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppDelegate> m_delegate;
    QList<WindowState> m_states;
    static constexpr int sheetOpenings = 4;

    // The faults of the state's subject at its present size, in both appearances.
    static QStringList audit(const WindowState &state, const ShownState &shown, const QString &sizeName)
    {
        QStringList lines;
        const QList<AppAppearance> appearances = state.followsAppearance
            ? QList<AppAppearance>{AppAppearance(AppAppearance::light), AppAppearance(AppAppearance::dark)}
            : QList<AppAppearance>{AppAppearance::current()};
        for (const AppAppearance appearance : appearances) {
            AppAppearance::setCurrent(appearance);
            if (shown.again)
                shown.again();
            QWidget *subject = shown.subject();
            if (!subject)
                continue;
            layOut(subject->window());
            const QString size = QStringLiteral("%1 (%2)").arg(LayoutFault::size(subject->window()->size()), sizeName);
            QList<LayoutFault> faults = CutText::find(subject);
            const QImage picture = subject->window()->grab().toImage();
            faults += TextContrast::find(subject, picture);
            // WENDLOW_AUDIT_PICTURES=DIR keeps what was checked, to look at.
            if (const QString folder = qEnvironmentVariable("WENDLOW_AUDIT_PICTURES"); !folder.isEmpty())
                picture.save(QStringLiteral("%1/%2-%3-%4.png")
                                 .arg(folder, state.name, appearance.id(), QString(sizeName).replace(QLatin1Char(' '), QLatin1Char('-'))));
            for (const LayoutFault &fault : faults)
                lines += fault.lines(state.followsAppearance ? appearance.id() : QStringLiteral("desktop"), size);
        }
        return lines;
    }

    // A window never shown (the share window, whose work would start) is laid out all the same.
    static void layOut(QWidget *window)
    {
        if (!window->isVisible()) {
            window->ensurePolished();
            if (QLayout *layout = window->layout())
                layout->activate();
        }
        WindowStates::settleLayouts();
    }

    static bool resizeTo(QWidget *window, const QSize &size)
    {
        window->resize(size);
        const bool done = WindowStates::waitFor([window, size] { return window->size() == size; });
        WindowStates::settleLayouts();
        return done;
    }

    static QSize smallest(const QWidget *window)
    {
        const QSize minimum = window->minimumSize();
        return minimum.isEmpty() ? window->minimumSizeHint() : minimum.expandedTo(window->minimumSizeHint());
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        QApplication::setApplicationName(QStringLiteral("Wendlow"));
        QApplication::setQuitOnLastWindowClosed(false);
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->didFinishLaunching();
        QVERIFY(WindowStates::waitFor([this] { return m_delegate->isLaunchFinished(); }, 20000));
        m_states = WindowStates::all();
    }

    void cleanupTestCase()
    {
        if (m_delegate)
            m_delegate->willTerminate();
        m_delegate.reset();
    }

    void everyState_data()
    {
        QTest::addColumn<int>("index");
        const QList<WindowState> states = WindowStates::all();
        for (int i = 0; i < states.size(); ++i)
            QTest::newRow(qPrintable(states[i].name)) << i;
    }

    void everyState()
    {
        QFETCH(int, index);
        const WindowState &state = m_states.at(index);
        const AppAppearance before = AppAppearance::current();
        if (state.followsAppearance)
            AppAppearance::setCurrent(AppAppearance(AppAppearance::light));
        QStringList lines;
        {
            ShownState shown = state.show(*m_delegate);
            QVERIFY2(shown.subject(), "the state shows nothing to look at");
            for (const QPointer<QWidget> &window : shown.windows) {
                for (const LayoutFault &fault : WindowPlacement::outsideWorkArea(window))
                    lines += fault.lines(QStringLiteral("any"), LayoutFault::size(window->size()));
            }
            // A sheet must come up in front every time it opens: where it lands is decided as
            // the windows are mapped, so it is opened a few times.
            for (int opening = 1; shown.sheet; ++opening) {
                QWidget *parent = shown.sheet->parentWidget() ? shown.sheet->parentWidget()->window() : nullptr;
                const QList<LayoutFault> behind = WindowPlacement::sheetBehind(shown.sheet, parent);
                for (const LayoutFault &fault : behind)
                    lines += fault.lines(QStringLiteral("any"), QStringLiteral("%1, opening %2 of %3")
                                                                    .arg(LayoutFault::size(shown.sheet->size()))
                                                                    .arg(opening)
                                                                    .arg(sheetOpenings));
                if (!behind.isEmpty() || opening == sheetOpenings)
                    break;
                shown = ShownState();
                shown = state.show(*m_delegate);
                QVERIFY2(shown.subject(), "the state shows nothing to look at");
            }
            lines += audit(state, shown, QStringLiteral("opening size"));
            QWidget *window = shown.window();
            if (state.resizable && window && window->isVisible()) {
                const QSize opening = window->size();
                if (resizeTo(window, smallest(window)))
                    lines += audit(state, shown, QStringLiteral("smallest size"));
                else
                    lines << QStringLiteral("FAULT: the window did not take its smallest size %1")
                                 .arg(LayoutFault::size(smallest(window)));
                resizeTo(window, opening + QSize(300, 0));
                if (resizeTo(window, opening))
                    lines += audit(state, shown, QStringLiteral("opening size after 300 px wider"));
                else
                    lines << QStringLiteral("FAULT: the window did not come back to %1").arg(LayoutFault::size(opening));
            }
        }
        AppAppearance::setCurrent(before);
        WindowStates::settleLayouts();
        if (!lines.isEmpty()) {
            const int faults = int(lines.filter(QRegularExpression(QStringLiteral("^FAULT"))).size());
            QFAIL(qPrintable(QStringLiteral("%1 fault(s) in %2:\n").arg(faults).arg(state.name) + lines.join(QLatin1Char('\n'))));
        }
    }
};

WENDLOW_TEST_MAIN_WITH(TestLayoutAudit, QApplication)
#include "tst_LayoutAudit.moc"
