// The setup window's geometry on the test desktop: the microphone step's texts, cards and
// buttons share one left and one right edge, the microphone list takes the height the window
// has and no more than its rows need, and the ready window keeps its size while its status
// line changes.
#include "SessionFixture.h"

#include "CaptureKit/AudioDevices.h"
#include "CutText.h"
#include "DesktopTest.h"
#include "FakeSession.h"
#include "HotkeyKit/HotkeyController.h"
#include "Services/OpenAtLogin.h"
#include "Services/Permissions.h"
#include "Services/SharedSettings.h"
#include "Setup/GrowingScrollArea.h"
#include "Setup/MicrophoneStep.h"
#include "Setup/PlainButton.h"
#include "Setup/SetupButtons.h"
#include "Setup/SetupChoice.h"
#include "Setup/SetupRow.h"
#include "Setup/SetupView.h"
#include "Setup/SetupWindow.h"
#include "Setup/StepTitle.h"
#include "Setup/WelcomeReadyView.h"
#include "StandInMicrophones.h"
#include "Store/Defaults.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

Q_DECLARE_METATYPE(HotkeyMode)

namespace {

constexpr int longWait = 20000;
// The space the setup view keeps between the step and its buttons.
constexpr int stepToButtons = 24;

// The inputs of a sound server with the given number of microphones.
std::vector<AudioSource> countedMicrophones(int count)
{
    std::vector<AudioSource> sources;
    for (int i = 0; i < count; ++i) {
        AudioSource source;
        source.index = quint32(i + 1);
        source.name = QStringLiteral("edges_input_%1").arg(i + 1);
        source.description = QStringLiteral("Desk Microphone %1").arg(i + 1);
        source.channels = 1;
        source.sampleRate = 48000;
        sources.push_back(source);
    }
    return sources;
}

// Where one thing the user sees begins and ends across the setup view.
struct Edges
{
    QString what;
    int left;
    int right;
};

Edges edgesOf(const QString &what, const QWidget *widget, const QWidget *across, const QMargins &in = {})
{
    const QRect inside = widget->rect().marginsRemoved(in);
    return {what, widget->mapTo(across, inside.topLeft()).x(), widget->mapTo(across, inside.topRight()).x() + 1};
}

} // namespace

class tst_SetupEdges : public QObject
{
    Q_OBJECT

    std::unique_ptr<SessionFixture> m_fixture;
    std::unique_ptr<DictationSession> m_session;
    FakeSession m_fake;
    std::unique_ptr<HotkeyController> m_hotkeys;
    std::unique_ptr<Permissions> m_permissions;
    std::unique_ptr<SetupWindow> m_setup;

    SetupView *view() const
    {
        return m_setup->window() ? m_setup->window()->findChild<SetupView *>() : nullptr;
    }

    // The setup window of a first run on its microphone step, the permissions granted.
    MicrophoneStep *showMicrophoneStep()
    {
        m_setup->show();
        if (!QTest::qWaitForWindowExposed(m_setup->window()))
            return nullptr;
        return view()->step() == 2 ? qobject_cast<MicrophoneStep *>(view()->currentStep()) : nullptr;
    }

    // Empty when the step's texts, cards and buttons begin at one left edge and end at one
    // right edge, within a pixel; else each that does not.
    static QString unevenEdges(const SetupView &setup, const MicrophoneStep &step)
    {
        QList<Edges> edges;
        const auto *title = step.findChild<StepTitle *>();
        edges << edgesOf(u"the title"_qs, title->titleLabel(), &setup, title->titleLabel()->contentsMargins());
        edges << edgesOf(u"the subtitle"_qs, title->subtitleLabel(), &setup, title->subtitleLabel()->contentsMargins());
        const Edges header = edgesOf(u"the header"_qs, step.headerLabel(), &setup);
        const Edges refresh = edgesOf(u"Refresh"_qs, step.refreshButton(), &setup);
        edges << Edges{u"the header and Refresh"_qs, header.left, refresh.right};
        QScrollBar *bar = step.list()->verticalScrollBar();
        const bool scrolls = bar->isVisible();
        QList<SetupChoice *> rows = step.microphoneRows();
        rows.prepend(step.systemDefaultRow());
        const QMargins shadow(SetupRow::shadowRoom, SetupRow::shadowRoom, SetupRow::shadowRoom, SetupRow::shadowRoom);
        const int barLeft = bar->mapTo(&setup, QPoint(0, 0)).x();
        QStringList faults;
        for (const SetupChoice *row : std::as_const(rows)) {
            Edges card = edgesOf(u"the card of "_qs + row->accessibleName(), row, &setup, shadow);
            // Beside a scroll bar, the cards end before it and the bar ends at the edge.
            if (scrolls) {
                if (card.right > barLeft)
                    faults << u"%1 ends at %2, under the scroll bar at %3"_qs.arg(card.what).arg(card.right).arg(barLeft);
                card.right = bar->mapTo(&setup, QPoint(bar->width(), 0)).x();
            }
            edges << card;
        }
        if (step.noMicrophoneLabel()->isVisible())
            edges << edgesOf(u"the no-microphone text"_qs, step.noMicrophoneLabel(), &setup,
                             step.noMicrophoneLabel()->contentsMargins());
        const SetupButtons *buttons = setup.buttons();
        edges << Edges{u"Back and Continue"_qs, edgesOf(QString(), buttons->backButton(), &setup).left,
                       edgesOf(QString(), buttons->nextButton(), &setup).right};
        const Edges &first = edges.constFirst();
        for (const Edges &edge : std::as_const(edges)) {
            if (std::abs(edge.left - first.left) > 1 || std::abs(edge.right - first.right) > 1)
                faults << u"%1 %2..%3, %4 %5..%6"_qs.arg(edge.what).arg(edge.left).arg(edge.right).arg(first.what)
                              .arg(first.left).arg(first.right);
        }
        return faults.join(u"; "_qs);
    }

    // Empty when the list is as tall as its rows, or as tall as the window has room for and
    // then reaching down to the buttons but for the space between them; else how it is not.
    static QString listOutOfRoom(const SetupView &setup, const MicrophoneStep &step)
    {
        const GrowingScrollArea *list = step.list();
        const int rows = list->widget()->sizeHint().height();
        const int bottom = list->mapTo(&setup, QPoint(0, list->height())).y();
        const int buttons = setup.buttons()->mapTo(&setup, QPoint(0, 0)).y();
        const bool scrolls = list->verticalScrollBar()->isVisible();
        if (list->height() >= rows)
            return list->height() == rows && !scrolls ? QString()
                                                      : u"the list is %1 tall for %2 of rows"_qs.arg(list->height()).arg(rows);
        if (!scrolls)
            return u"the list is %1 tall for %2 of rows, without a scroll bar"_qs.arg(list->height()).arg(rows);
        if (std::abs(bottom + stepToButtons - buttons) > 1)
            return u"the list ends at %1, the buttons begin at %2"_qs.arg(bottom).arg(buttons);
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        m_fixture = std::make_unique<SessionFixture>();
        m_session = m_fixture->makeSession();
        m_permissions = std::make_unique<Permissions>(
            [] { return Permissions::Reading{Permissions::Microphone::granted, true, true}; });
        m_permissions->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(m_permissions->hasReading(), longWait);
    }

    void init()
    {
        Defaults::shared().remove(SharedSettings::setupCompleteKey);
        Defaults::shared().remove(SharedSettings::welcomeShownKey);
        Defaults::shared().remove(OpenAtLogin::defaultAppliedKey);
        Defaults::shared().remove(HotkeyController::hotkeyModeKey);
        // Afresh for each test: a hotkey that fired once counts for the rest of its life.
        m_hotkeys = std::make_unique<HotkeyController>(m_fake);
        m_setup = std::make_unique<SetupWindow>(*m_permissions, *m_hotkeys, m_session->downloads(), [] {});
    }

    void cleanup()
    {
        m_setup.reset();
        m_hotkeys.reset();
    }

    void oneColumnEdge_data()
    {
        QTest::addColumn<int>("microphones");
        QTest::addColumn<int>("width");
        QTest::newRow("one microphone, 720") << 1 << 720;
        QTest::newRow("one microphone, 620") << 1 << 620;
        QTest::newRow("no microphone, 720") << 0 << 720;
        QTest::newRow("seven microphones, 720") << 7 << 720;
        QTest::newRow("seven microphones, 620") << 7 << 620;
    }

    void oneColumnEdge()
    {
        QFETCH(int, microphones);
        QFETCH(int, width);
        StandInMicrophones devices(countedMicrophones(microphones));
        MicrophoneStep *step = showMicrophoneStep();
        QVERIFY(step);
        QWidget *window = m_setup->window();
        window->resize(width, window->height());
        QTRY_COMPARE_WITH_TIMEOUT(window->width(), width, longWait);
        QCOMPARE(step->noMicrophoneLabel()->isVisibleTo(step), microphones == 0);
        QTRY_COMPARE_WITH_TIMEOUT(unevenEdges(*view(), *step), QString(), longWait);
    }

    void theListTakesTheRoom_data()
    {
        QTest::addColumn<int>("microphones");
        QTest::addColumn<QString>("size");
        QTest::newRow("seven microphones, opening size") << 7 << u"opening"_qs;
        QTest::newRow("seven microphones, smallest size") << 7 << u"smallest"_qs;
        QTest::newRow("seven microphones, taller and back") << 7 << u"taller and back"_qs;
        QTest::newRow("three microphones, opening size") << 3 << u"opening"_qs;
        QTest::newRow("three microphones, smallest size") << 3 << u"smallest"_qs;
    }

    // Taller than its rows need, the list does not grow; shorter, it scrolls and reaches down
    // to the buttons, and the window may shrink until the list is at its least again.
    void theListTakesTheRoom()
    {
        QFETCH(int, microphones);
        QFETCH(QString, size);
        StandInMicrophones devices(countedMicrophones(microphones));
        MicrophoneStep *step = showMicrophoneStep();
        QVERIFY(step);
        QWidget *window = m_setup->window();
        const QSize opening = window->size();
        const auto resizeTo = [window](const QSize &wanted) {
            window->resize(wanted);
            QTRY_COMPARE_WITH_TIMEOUT(window->size(), wanted, longWait);
        };
        if (size == u"taller and back"_qs) {
            resizeTo(opening + QSize(0, 120));
            QTRY_COMPARE_WITH_TIMEOUT(listOutOfRoom(*view(), *step), QString(), longWait);
            resizeTo(opening);
        }
        QTRY_COMPARE_WITH_TIMEOUT(listOutOfRoom(*view(), *step), QString(), longWait);
        if (size == u"smallest"_qs) {
            QTRY_VERIFY_WITH_TIMEOUT(window->minimumHeight() < opening.height(), longWait);
            const int listBefore = step->list()->height();
            resizeTo(window->minimumSize());
            QTRY_COMPARE_WITH_TIMEOUT(listOutOfRoom(*view(), *step), QString(), longWait);
            // At its least the list still shows more than a row, the window nothing cut off.
            QTRY_COMPARE_WITH_TIMEOUT(step->list()->height(), step->list()->leastHeight(step->list()->width()), longWait);
            QVERIFY(step->list()->height() <= listBefore);
            QTRY_COMPARE_WITH_TIMEOUT(CutText::described(window), QStringList(), longWait);
        }
    }

    void readyWindowKeepsItsSize_data()
    {
        QTest::addColumn<HotkeyMode>("mode");
        for (const HotkeyMode mode : HotkeyMode::allCases())
            QTest::newRow(qPrintable(mode.displayName())) << mode;
    }

    // Waiting, "your hotkey works" and "it works" each take one, two or three lines: the ready
    // window keeps the size of the tallest of them through all three.
    void readyWindowKeepsItsSize()
    {
        QFETCH(HotkeyMode, mode);
        m_hotkeys->setMode(mode);
        m_setup->finishSetup();
        QWidget *window = m_setup->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *ready = window->findChild<WelcomeReadyView *>();
        QVERIFY(ready);
        QCOMPARE(ready->status(), WelcomeReadyView::Status::waiting);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QSize waiting = window->minimumSize();
        QCOMPARE(window->maximumSize(), waiting);
        QTRY_COMPARE_WITH_TIMEOUT(window->size(), waiting, longWait);

        const auto keepsSize = [window, waiting] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCOMPARE(window->minimumSize(), waiting);
            QCOMPARE(window->maximumSize(), waiting);
            QTRY_COMPARE_WITH_TIMEOUT(window->size(), waiting, longWait);
        };
        ready->practiceBox()->setPlainText(u"Pick up milk and bread on the way home."_qs);
        m_hotkeys->perform(HotkeyAction::start, u"hotkey"_qs);
        QCOMPARE(ready->status(), WelcomeReadyView::Status::itWorks);
        keepsSize();
        if (QTest::currentTestFailed())
            return;
        ready->practiceBox()->clear();
        QCOMPARE(ready->status(), WelcomeReadyView::Status::hotkeyWorks);
        keepsSize();
        window->close();
    }
};

WENDLOW_TEST_MAIN_WITH(tst_SetupEdges, QApplication)
#include "tst_SetupEdges.moc"
