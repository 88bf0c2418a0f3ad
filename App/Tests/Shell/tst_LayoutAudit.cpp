// Every window state that scripts/screenshots pictures, checked as a user would look at it, in
// the light and the dark appearance, at its opening size and, when the window can be resized,
// at its smallest size and after being made 300 px wider and back: no text cut off (a closed
// picker's entry too), every text readable on its background, disabled titles, scroll bar
// handles, menu texts, help marks, round checks and progress tracks that stand out from what
// they lie on, nothing under a scroll bar, no sideways scrolling where text should wrap,
// buttons side by side of one height and the controls of a row on one centre line, every window
// inside the work area and every sheet in front of its window with the focus. Before that, the
// checks are tried on small views made for them, the tray icon of each phase is checked on a
// light and a dark panel, and states that once showed something else are checked for what their
// names say.
#include "ButtonRows.h"
#include "ClosedPickers.h"
#include "ControlContrast.h"
#include "CutText.h"
#include "LayoutFault.h"
#include "MainWindowStates.h"
#include "MarkContrast.h"
#include "PrivateBus.h"
#include "ScrollBarCover.h"
#include "TextContrast.h"
#include "UnwrappedText.h"
#include "WindowPlacement.h"
#include "WindowState.h"

#include "DesktopTest.h"
#include "Help/LicensesSheet.h"
#include "Pages/HistoryModel.h"
#include "Pages/SearchBox.h"
#include "Pages/WendlowFilesView.h"
#include "Pages/WendlowHistoryView.h"
#include "Pages/WendlowVocabularyView.h"
#include "Services/AppAppearance.h"
#include "Settings/DictationSection.h"
#include "Settings/HotkeyBox.h"
#include "Settings/MicrophonePicker.h"
#include "Settings/PrivacySection.h"
#include "Settings/SettingsColumn.h"
#include "Settings/SettingsSection.h"
#include "Settings/WendlowSettingsView.h"
#include "Setup/WelcomeReadyView.h"
#include "Shell/AppDelegate.h"
#include "Shell/StatusMenu.h"
#include "Surfaces/Brand.h"
#include "Surfaces/BrandStyle.h"
#include "Surfaces/HelpLink.h"
#include "Surfaces/Indicator.h"
#include "Surfaces/IndicatorView.h"
#include "Surfaces/NoLoneWord.h"
#include "Surfaces/ProgressBar.h"
#include "Surfaces/RoundCheck.h"
#include "Surfaces/SegmentedControl.h"
#include "Surfaces/Symbol.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Small views with and without the faults the scroll-bar checks look for.
enum class Fixture {
    rowsWiderThanTheList,
    rowsInTheList,
    wideRowsScrollingSideways,
    wrappingTextWithALongWord,
    readOnlyTextThatDoesNotWrap,
    editableTextThatDoesNotWrap,
    wrappingText,
    wrappedLabelWiderThanTheView,
    wrappedLabelInTheView,
};

// What a state must show for its name to be true.
enum class Shows { picking, historyOff, indicatorAtRest, settingsSection };

// Help marks, round checks and progress bars for the mark and track check, as the application
// draws them and drawn faintly.
enum class Mark {
    helpLink,
    faintHelpLink,
    roundCheck,
    roundCheckThatCannotBeTicked,
    tickedRoundCheck,
    faintRoundCheck,
    progressBar,
    runningProgressBar,
    faintProgressBar
};

QWidget *makeMark(Mark mark)
{
    switch (mark) {
    case Mark::helpLink:
        return new HelpLink(QStringLiteral("hotkey"), QStringLiteral("Hotkey"));
    case Mark::faintHelpLink: {
        auto *link = new HelpLink(QStringLiteral("hotkey"), QStringLiteral("Hotkey"));
        QColor faint = QApplication::palette().color(QPalette::WindowText);
        faint.setAlphaF(0.2f);
        link->setIcon(Symbol::icon(QStringLiteral("questionmark.circle"), faint));
        return link;
    }
    case Mark::roundCheck:
    case Mark::roundCheckThatCannotBeTicked:
    case Mark::tickedRoundCheck:
    case Mark::faintRoundCheck: {
        auto *check = new RoundCheck;
        // The focus ring, drawn around the check that has the focus, is not what is measured.
        check->setFocusPolicy(Qt::NoFocus);
        check->setChecked(mark == Mark::tickedRoundCheck);
        // A file's card while the file is still being written down.
        check->setEnabled(mark != Mark::roundCheckThatCannotBeTicked);
        if (mark == Mark::faintRoundCheck) {
            // The ring at 45 % over the window, as the Files cards once drew it.
            QPalette faint = QApplication::palette();
            faint.setColor(QPalette::Active, QPalette::PlaceholderText,
                           Brand::mix(faint.color(QPalette::Window), faint.color(QPalette::Active, QPalette::PlaceholderText), 0.45));
            check->setPalette(faint);
        }
        return check;
    }
    case Mark::progressBar:
    case Mark::runningProgressBar: {
        auto *bar = new ProgressBar;
        bar->setFixedWidth(120);
        bar->setRange(0, mark == Mark::progressBar ? 100 : 0);
        bar->setValue(30);
        return bar;
    }
    case Mark::faintProgressBar: {
        // A track of a few percent of the text colour, as the desktop's style draws one.
        auto *bar = new QProgressBar;
        bar->setFixedSize(120, 8);
        bar->setTextVisible(false);
        bar->setValue(30);
        bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 4px; "
                                          "background: rgba(128, 128, 128, 0.12); } "
                                          "QProgressBar::chunk { border-radius: 4px; background: #1c4fd9; }"));
        return bar;
    }
    }
    return nullptr;
}

// The controls of a state that line up: one column's share their left edge (and the pickers
// their width), one row's their height.
enum class LinesUp { dictationColumn, privacyColumn, readyHotkeyGroup, historySearchRow, vocabularyEntryRows };

// Where a control stands in its window.
QRect inWindow(const QWidget *widget)
{
    return {widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()};
}

QString describe(const QList<QWidget *> &controls)
{
    QStringList lines;
    for (const QWidget *control : controls) {
        const QRect place = inWindow(control);
        lines << QStringLiteral("  %1 \"%2\": x %3, y %4, %5 x %6")
                     .arg(QLatin1String(control->metaObject()->className()), control->accessibleName())
                     .arg(place.x())
                     .arg(place.y())
                     .arg(place.width())
                     .arg(place.height());
    }
    return lines.join(QLatin1Char('\n'));
}

const QString sentence = QStringLiteral("The full text of the Apache-2.0 license, which the licenses of some parts "
                                        "refer to, follows here. ");

// A list of six rows, each at least `rowWidth` wide, `sideways` deciding its horizontal bar.
QScrollArea *listOfRows(int rowWidth, Qt::ScrollBarPolicy sideways)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(sideways);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    for (int row = 0; row < 6; ++row) {
        auto *label = new QLabel(QStringLiteral("Microphone %1").arg(row + 1), list);
        label->setObjectName(QStringLiteral("row"));
        label->setFixedHeight(40);
        label->setMinimumWidth(rowWidth);
        rows->addWidget(label);
    }
    scroll->setWidget(list);
    return scroll;
}

// A wrapping label in a scroll area, over a content at least `contentWidth` wide.
QScrollArea *wrappedLabel(int contentWidth)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    content->setMinimumWidth(contentWidth);
    auto *column = new QVBoxLayout(content);
    auto *label = new QLabel(sentence, content);
    label->setWordWrap(true);
    column->addWidget(label);
    scroll->setWidget(content);
    return scroll;
}

template <typename TextView>
TextView *textView(const QString &text, typename TextView::LineWrapMode mode, bool readOnly)
{
    auto *view = new TextView;
    view->setPlainText(text);
    view->setLineWrapMode(mode);
    view->setReadOnly(readOnly);
    return view;
}

QAbstractScrollArea *makeFixture(Fixture fixture)
{
    const QString lines = QString(sentence + QLatin1Char('\n')).repeated(12);
    switch (fixture) {
    case Fixture::rowsWiderThanTheList:
        return listOfRows(400, Qt::ScrollBarAlwaysOff);
    case Fixture::rowsInTheList:
        return listOfRows(0, Qt::ScrollBarAlwaysOff);
    case Fixture::wideRowsScrollingSideways:
        return listOfRows(400, Qt::ScrollBarAsNeeded);
    case Fixture::wrappingTextWithALongWord: {
        auto *view = textView<QTextEdit>(QStringLiteral("See https://example.com/") + QString(120, QLatin1Char('a')),
                                         QTextEdit::WidgetWidth, true);
        view->setWordWrapMode(QTextOption::WordWrap);
        return view;
    }
    case Fixture::readOnlyTextThatDoesNotWrap:
        return textView<QPlainTextEdit>(lines, QPlainTextEdit::NoWrap, true);
    case Fixture::editableTextThatDoesNotWrap:
        return textView<QPlainTextEdit>(lines, QPlainTextEdit::NoWrap, false);
    case Fixture::wrappingText:
        return textView<QPlainTextEdit>(lines, QPlainTextEdit::WidgetWidth, true);
    case Fixture::wrappedLabelWiderThanTheView:
        return wrappedLabel(400);
    case Fixture::wrappedLabelInTheView:
        return wrappedLabel(0);
    }
    return nullptr;
}

// The faults found in a window made for a check, one line each.
QString described(const QList<LayoutFault> &faults, const QWidget &window)
{
    QStringList lines{QStringLiteral("faults found:")};
    for (const LayoutFault &fault : faults)
        lines += fault.lines(QStringLiteral("fixture"), LayoutFault::size(window.size()));
    return lines.join(QLatin1Char('\n'));
}

// Rows of buttons for the row check, lined up and not.
enum class ButtonRow {
    largeBesideRegular,
    twoRegular,
    largeUnderRegular,
    iconAtTheTop,
    iconCentred,
    captionedButtonLower,
    captionedButtonOnTheLine
};

void makeButtonRow(ButtonRow kind, QWidget *window)
{
    const bool stacked = kind == ButtonRow::largeUnderRegular;
    auto *layout = new QBoxLayout(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, window);
    switch (kind) {
    case ButtonRow::largeBesideRegular:
    case ButtonRow::twoRegular:
    case ButtonRow::largeUnderRegular: {
        layout->addWidget(new QPushButton(QStringLiteral("Copy Support Info…")), 0, Qt::AlignCenter);
        auto *second = new QPushButton(QStringLiteral("Check for Updates…"));
        if (kind != ButtonRow::twoRegular)
            second->setProperty("controlSize", QStringLiteral("large"));
        layout->addWidget(second, 0, Qt::AlignCenter);
        return;
    }
    case ButtonRow::iconAtTheTop:
    case ButtonRow::iconCentred: {
        // A dictation's Copy and its delete icon.
        const Qt::Alignment align = kind == ButtonRow::iconAtTheTop ? Qt::AlignTop : Qt::AlignVCenter;
        layout->addWidget(new QPushButton(QStringLiteral("Copy")), 0, align);
        auto *remove = new QToolButton;
        remove->setAutoRaise(true);
        remove->setIcon(Symbol::icon(QStringLiteral("trash"), QColor(Qt::gray)));
        remove->setIconSize(QSize(16, 16));
        remove->setAccessibleName(QStringLiteral("Delete"));
        layout->addWidget(remove, 0, align);
        return;
    }
    case ButtonRow::captionedButtonLower:
    case ButtonRow::captionedButtonOnTheLine: {
        // A count over its button, beside a row of buttons.
        auto *stack = new QVBoxLayout;
        stack->setSpacing(4);
        stack->addWidget(new QLabel(QStringLiteral("2 selected")));
        stack->addWidget(new QPushButton(QStringLiteral("Select None")));
        layout->addLayout(stack);
        layout->addStretch(1);
        const Qt::Alignment align = kind == ButtonRow::captionedButtonLower ? Qt::AlignVCenter : Qt::AlignBottom;
        for (const char *title : {"Copy Selected", "Clear Selected"})
            layout->addWidget(new QPushButton(QString::fromUtf8(title)), 0, align);
        return;
    }
    }
}

} // namespace

Q_DECLARE_METATYPE(SessionPhase)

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
            // Cut text, a closed picker's shortened entry among it.
            QList<LayoutFault> faults = CutText::find(subject);
            faults += ScrollBarCover::find(subject);
            faults += UnwrappedText::find(subject);
            faults += ButtonRows::find(subject);
            const QImage picture = subject->window()->grab().toImage();
            faults += TextContrast::find(subject, picture);
            faults += ControlContrast::find(subject, picture);
            // Help marks, round checks and progress tracks at 3:1 on what lies around them.
            faults += MarkContrast::find(subject, picture);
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

    const WindowState *named(const QString &name) const
    {
        const auto found = std::find_if(m_states.cbegin(), m_states.cend(),
                                        [&name](const WindowState &each) { return each.name == name; });
        return found == m_states.cend() ? nullptr : &*found;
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

    // The scroll-bar checks on views made for them: each finds its fault, and nothing where there is none.
    void scrollBarChecks_data()
    {
        QTest::addColumn<int>("fixture");
        QTest::addColumn<bool>("underScrollBar");
        QTest::addColumn<bool>("sideways");
        const auto row = [](const char *name, Fixture fixture, bool under, bool sideways) {
            QTest::newRow(name) << int(fixture) << under << sideways;
        };
        row("rows wider than the list run under its scroll bar", Fixture::rowsWiderThanTheList, true, false);
        row("rows inside the list", Fixture::rowsInTheList, false, false);
        row("wide rows the list scrolls sideways to", Fixture::wideRowsScrollingSideways, false, false);
        row("wrapping text with a word wider than the view", Fixture::wrappingTextWithALongWord, false, true);
        row("read-only text that does not wrap", Fixture::readOnlyTextThatDoesNotWrap, false, true);
        row("editable text that does not wrap", Fixture::editableTextThatDoesNotWrap, false, false);
        row("wrapping text", Fixture::wrappingText, false, false);
        row("a wrapping label over content wider than the view", Fixture::wrappedLabelWiderThanTheView, false, true);
        row("a wrapping label inside the view", Fixture::wrappedLabelInTheView, false, false);
    }

    void scrollBarChecks()
    {
        QFETCH(int, fixture);
        QFETCH(bool, underScrollBar);
        QFETCH(bool, sideways);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QAbstractScrollArea *view = makeFixture(Fixture(fixture));
        view->setFixedSize(240, 120);
        layout->addWidget(view);
        window.show();
        QVERIFY(WindowStates::waitShown(&window));

        const QList<LayoutFault> covered = ScrollBarCover::find(&window);
        const QList<LayoutFault> unwrapped = UnwrappedText::find(&window);
        QVERIFY2(covered.isEmpty() != underScrollBar, qPrintable(described(covered, window)));
        QVERIFY2(unwrapped.isEmpty() != sideways, qPrintable(described(unwrapped, window)));
        for (const LayoutFault &fault : covered)
            QVERIFY2(fault.path.contains(QStringLiteral("/QLabel#row")), qPrintable(fault.path));
        for (const LayoutFault &fault : unwrapped)
            QVERIFY2(fault.path.endsWith(QLatin1String(view->metaObject()->className())), qPrintable(fault.path));
    }

    // The button-row check on rows made for it: buttons of two heights side by side are a fault,
    // of one height or in rows of their own they are not; controls side by side that do not
    // share their centre are a fault.
    void buttonRowCheck_data()
    {
        QTest::addColumn<int>("buttonRow");
        QTest::addColumn<bool>("fault");
        const auto row = [](const char *name, ButtonRow buttonRow, bool fault) {
            QTest::newRow(name) << int(buttonRow) << fault;
        };
        row("a large button beside a regular one", ButtonRow::largeBesideRegular, true);
        row("two regular buttons side by side", ButtonRow::twoRegular, false);
        row("a large button under a regular one", ButtonRow::largeUnderRegular, false);
        row("an icon button at the top of a button's row", ButtonRow::iconAtTheTop, true);
        row("an icon button centred on a button", ButtonRow::iconCentred, false);
        row("a button under a caption, lower than the buttons beside it", ButtonRow::captionedButtonLower, true);
        row("a button under a caption, on the line of the buttons beside it", ButtonRow::captionedButtonOnTheLine, false);
    }

    void buttonRowCheck()
    {
        QFETCH(int, buttonRow);
        QFETCH(bool, fault);
        QWidget window;
        makeButtonRow(ButtonRow(buttonRow), &window);
        window.show();
        QVERIFY(WindowStates::waitShown(&window));
        WindowStates::settleLayouts();
        const QList<LayoutFault> faults = ButtonRows::find(&window);
        QVERIFY2(faults.isEmpty() != fault, qPrintable(described(faults, window)));
    }

    // The closed-picker check on pickers made for it: a picker that shows its entry whole
    // passes; one too narrow for it is a fault, whether the style shortens the text or the
    // picker does so on purpose (the microphone picker at the column's least width).
    void closedPickerCheck_data()
    {
        QTest::addColumn<bool>("microphonePicker");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("fault");
        const int column = SettingsColumn::width();
        QTest::newRow("a picker wide enough for its entry") << false << column << false;
        QTest::newRow("a picker too narrow for its entry") << false << 160 << true;
        QTest::newRow("the microphone picker at the column's width") << true << column << false;
        QTest::newRow("the microphone picker at 240, shortening System default")
            << true << SettingsColumn::controlWidth << true;
    }

    void closedPickerCheck()
    {
        QFETCH(bool, microphonePicker);
        QFETCH(int, width);
        QFETCH(bool, fault);
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        QComboBox *picker = microphonePicker ? new MicrophonePicker : new QComboBox;
        if (!microphonePicker)
            picker->addItem(MicrophonePicker::systemDefaultText());
        QCOMPARE(picker->currentText(), MicrophonePicker::systemDefaultText());
        picker->setFixedWidth(width);
        layout->addWidget(picker);
        window.show();
        QVERIFY(WindowStates::waitShown(&window));
        WindowStates::settleLayouts();
        const QList<LayoutFault> faults = ClosedPickers::find(&window);
        QVERIFY2(faults.isEmpty() != fault, qPrintable(described(faults, window)));
        // The text check of every state finds it too.
        QCOMPARE(CutText::find(&window).isEmpty(), !fault);
    }

    // The tray icon of each phase reads at 3:1 or more on a light and on a dark panel, at the
    // sizes panels ask for.
    void trayIconsRead_data()
    {
        QTest::addColumn<SessionPhase>("phase");
        QTest::addColumn<QColor>("panel");
        QTest::addColumn<int>("side");
        const std::pair<SessionPhase, const char *> phases[] = {
            {SessionPhase::idle, "idle"}, {SessionPhase::listening, "listening"}, {SessionPhase::processing, "processing"}};
        const std::pair<QColor, const char *> panels[] = {{QColor(0xEE, 0xEE, 0xF0), "light panel"},
                                                          {QColor(Qt::white), "white panel"},
                                                          {QColor(0x20, 0x20, 0x24), "dark panel"},
                                                          {QColor(Qt::black), "black panel"}};
        for (const auto &[phase, name] : phases)
            for (const auto &[panel, where] : panels)
                for (const int side : {16, 22, 32})
                    QTest::addRow("%s on a %s, %d px", name, where, side) << phase << panel << side;
    }

    void trayIconsRead()
    {
        QFETCH(SessionPhase, phase);
        QFETCH(QColor, panel);
        QFETCH(int, side);
        const double contrast = ControlContrast::iconContrast(StatusMenu::icon(phase, side, 2), panel);
        QVERIFY2(contrast >= 3.0, qPrintable(QStringLiteral("%1:1").arg(contrast, 0, 'f', 2)));
    }

    // The phases' icons differ in shape, not only in colour.
    void trayIconsDifferInShape_data()
    {
        QTest::addColumn<SessionPhase>("one");
        QTest::addColumn<SessionPhase>("other");
        QTest::addRow("idle and listening") << SessionPhase::idle << SessionPhase::listening;
        QTest::addRow("idle and processing") << SessionPhase::idle << SessionPhase::processing;
        QTest::addRow("listening and processing") << SessionPhase::listening << SessionPhase::processing;
    }

    void trayIconsDifferInShape()
    {
        QFETCH(SessionPhase, one);
        QFETCH(SessionPhase, other);
        for (const int side : {16, 22}) {
            const double difference = ControlContrast::shapeDifference(StatusMenu::icon(one, side, 1),
                                                                       StatusMenu::icon(other, side, 1));
            QVERIFY2(difference >= 0.15, qPrintable(QStringLiteral("%1 px: %2 of the painted pixels differ")
                                                        .arg(side)
                                                        .arg(difference, 0, 'f', 2)));
        }
    }

    // The mark and track check on views made for it: the application's help mark, round checks
    // (one that cannot be ticked too) and progress bars pass in the light and the dark
    // appearance, and faint ones are found.
    void markChecks_data()
    {
        QTest::addColumn<int>("mark");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("faint");
        const std::pair<Mark, const char *> marks[] = {{Mark::helpLink, "help mark"},
                                                       {Mark::faintHelpLink, "faint help mark"},
                                                       {Mark::roundCheck, "round check"},
                                                       {Mark::roundCheckThatCannotBeTicked, "round check that cannot be ticked"},
                                                       {Mark::tickedRoundCheck, "ticked round check"},
                                                       {Mark::faintRoundCheck, "faint round check"},
                                                       {Mark::progressBar, "progress bar"},
                                                       {Mark::runningProgressBar, "running progress bar"},
                                                       {Mark::faintProgressBar, "progress bar with a faint track"}};
        for (const auto &[mark, name] : marks)
            for (const bool dark : {false, true})
                QTest::addRow("%s, %s", name, dark ? "dark" : "light")
                    << int(mark) << dark
                    << (mark == Mark::faintHelpLink || mark == Mark::faintRoundCheck || mark == Mark::faintProgressBar);
    }

    void markChecks()
    {
        QFETCH(int, mark);
        QFETCH(bool, dark);
        QFETCH(bool, faint);
        const AppAppearance before = AppAppearance::current();
        AppAppearance::setCurrent(AppAppearance(dark ? AppAppearance::dark : AppAppearance::light));
        QList<LayoutFault> faults;
        {
            QWidget window;
            auto *layout = new QHBoxLayout(&window);
            layout->setContentsMargins(16, 16, 16, 16);
            layout->addWidget(makeMark(Mark(mark)));
            window.show();
            QVERIFY(WindowStates::waitShown(&window));
            WindowStates::settleLayouts();
            faults = MarkContrast::find(&window, window.grab().toImage());
            QVERIFY2(faults.isEmpty() != faint, qPrintable(described(faults, window)));
        }
        AppAppearance::setCurrent(before);
    }

    // The Files page's selection bar keeps one row, at the window's opening size and its
    // smallest: the actions side by side and Select None on their line, the count over Select
    // None, beside them. Only where its own size does not fit do the buttons take the compact one.
    void filesSelectionBarKeepsItsRow_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("compact");
        QTest::newRow("main-files-filled") << QStringLiteral("main-files-filled") << false;
        QTest::newRow("main-files-copied") << QStringLiteral("main-files-copied") << false;
        QTest::newRow("main-files-filled-smallest, the buttons compact")
            << QStringLiteral("main-files-filled-smallest") << true;
    }

    void filesSelectionBarKeepsItsRow()
    {
        QFETCH(QString, state);
        QFETCH(bool, compact);
        const auto named = std::find_if(m_states.cbegin(), m_states.cend(),
                                        [&state](const WindowState &each) { return each.name == state; });
        QVERIFY2(named != m_states.cend(), "no state of that name");
        const ShownState shown = named->show(*m_delegate);
        auto *window = qobject_cast<QMainWindow *>(shown.window());
        auto *page = window ? qobject_cast<WendlowFilesView *>(window->centralWidget()) : nullptr;
        QVERIFY(page);
        WindowStates::settleLayouts();
        QWidget *bar = page->selectionBar();
        QVERIFY(bar->isVisibleTo(page));
        const QList<QWidget *> trailing{page->copySelectedButton(), page->saveSelectedButton(), page->mergeButton(),
                                        page->clearSelectedButton()};
        const QRect row = trailing.first()->geometry();
        for (QWidget *control : trailing) {
            QCOMPARE(control->geometry().top(), row.top());
            QCOMPARE(BrandStyle::isCompact(control), compact);
        }
        // Select None on the actions' line, at their height; the count over it. Both stand
        // before the actions.
        const QRect selectNone = page->barSelectButton()->geometry();
        const QRect count = page->selectedCountLabel()->geometry();
        const auto where = [&row](const QString &name, const QRect &place) {
            return QStringLiteral("%1 at %2,%3 %4; the actions' row at %5,%6 %7")
                .arg(name)
                .arg(place.x()).arg(place.y()).arg(LayoutFault::size(place.size()))
                .arg(row.x()).arg(row.y()).arg(LayoutFault::size(row.size()));
        };
        QVERIFY2(selectNone.right() < row.left() && selectNone.top() == row.top() && selectNone.height() == row.height(),
                 qPrintable(where(page->barSelectButton()->text(), selectNone)));
        QVERIFY2(count.right() < row.left() && count.bottom() < selectNone.top(),
                 qPrintable(where(page->selectedCountLabel()->text(), count)));
    }

    // States that once showed something else than their name: each waits for what it names.
    void statesShowWhatTheyName_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("shows");
        const auto row = [](const char *state, Shows shows) {
            QTest::newRow(state) << QString::fromLatin1(state) << int(shows);
        };
        row("main-history-select", Shows::picking);
        row("main-history-delete-one", Shows::picking);
        row("main-history-off", Shows::historyOff);
        row("indicator-listening", Shows::indicatorAtRest);
        row("indicator-typing", Shows::indicatorAtRest);
        row("indicator-cleanup", Shows::indicatorAtRest);
        row("indicator-bottom", Shows::indicatorAtRest);
        row("settings-speech-downloading", Shows::settingsSection);
        row("settings-speech-failed", Shows::settingsSection);
        row("settings-speech-use-remove", Shows::settingsSection);
        row("settings-speech-missing", Shows::settingsSection);
        row("settings-cleanup-downloading", Shows::settingsSection);
        row("settings-cleanup-installed", Shows::settingsSection);
        row("settings-cleanup-failed", Shows::settingsSection);
        row("settings-cleanup-unavailable", Shows::settingsSection);
    }

    void statesShowWhatTheyName()
    {
        QFETCH(QString, state);
        QFETCH(int, shows);
        const auto named = std::find_if(m_states.cbegin(), m_states.cend(),
                                        [&state](const WindowState &each) { return each.name == state; });
        QVERIFY2(named != m_states.cend(), "no state of that name");
        const ShownState shown = named->show(*m_delegate);
        QVERIFY2(shown.subject(), "the state shows nothing to look at");
        switch (Shows(shows)) {
        case Shows::picking: {
            auto *page = shownPage<WendlowHistoryView>(*m_delegate);
            QVERIFY(page);
            QVERIFY(page->model().isSelecting());
            QVERIFY(!page->model().pickedEntries().isEmpty());
            QVERIFY(page->doneButton()->isVisibleTo(page));
            QVERIFY(page->deleteSelectedButton()->isEnabled());
            break;
        }
        case Shows::historyOff: {
            auto *page = shownPage<WendlowHistoryView>(*m_delegate);
            QVERIFY(page);
            QVERIFY(page->historyOffLabel()->isVisibleTo(page));
            break;
        }
        case Shows::indicatorAtRest: {
            auto *view = Indicator::panel() ? Indicator::panel()->findChild<IndicatorView *>() : nullptr;
            QVERIFY(view);
            QVERIFY(!view->isAnimating());
            break;
        }
        case Shows::settingsSection: {
            auto *section = qobject_cast<SettingsSection *>(shown.subject());
            QVERIFY2(section, "the picture is not a section of the Settings page");
            QVERIFY(section->titleLabel()->isVisibleTo(section));
            auto *page = shownPage<WendlowSettingsView>(*m_delegate);
            QVERIFY(page);
            const SettingsSection *onThePage = page->section(section->scrollId());
            QVERIFY(onThePage);
            QCOMPARE(section->width(), onThePage->width());
            break;
        }
        }
    }

    // The licences sheet keeps its chosen entry in view, at its opening and its smallest size:
    // wholly inside the list, and drawn as chosen, its row unlike the rows beside it.
    void chosenLicenceInView_data()
    {
        QTest::addColumn<QString>("state");
        for (const char *state : {"licenses-smallest-sections", "licenses-long-paragraph-smallest",
                                  "licenses-long-paragraph"})
            QTest::newRow(state) << QString::fromLatin1(state);
    }

    void chosenLicenceInView()
    {
        QFETCH(QString, state);
        const auto named = std::find_if(m_states.cbegin(), m_states.cend(),
                                        [&state](const WindowState &each) { return each.name == state; });
        QVERIFY2(named != m_states.cend(), "no state of that name");
        const AppAppearance before = AppAppearance::current();
        const ShownState shown = named->show(*m_delegate);
        auto *sheet = qobject_cast<LicensesSheet *>(shown.sheet.data());
        QVERIFY2(sheet, "the state shows no licences sheet");
        for (const AppAppearance appearance : {AppAppearance(AppAppearance::light), AppAppearance(AppAppearance::dark)}) {
            AppAppearance::setCurrent(appearance);
            if (shown.again)
                shown.again();
            WindowStates::settleLayouts();
            const QListWidget *list = sheet->list();
            QListWidgetItem *chosen = list->currentItem();
            QVERIFY(chosen);
            QVERIFY(chosen->isSelected());
            const QRect shownRows = list->viewport()->rect();
            const QRect row = list->visualItemRect(chosen);
            QVERIFY2(shownRows.contains(row), qPrintable(QStringLiteral("%1: the chosen row lies at %2..%3 of a list %4 high")
                                                             .arg(appearance.id())
                                                             .arg(row.top())
                                                             .arg(row.bottom())
                                                             .arg(shownRows.height())));
            // The pointer may rest on a row, which then has a faint fill of its own.
            const QPoint pointer = list->viewport()->mapFromGlobal(QCursor::pos());
            const int chosenRow = list->row(chosen);
            QRect plain;
            for (const int other : {chosenRow - 1, chosenRow + 1}) {
                const QRect rect = other >= 0 && other < list->count() ? list->visualItemRect(list->item(other)) : QRect();
                if (shownRows.contains(rect) && !rect.contains(pointer))
                    plain = rect;
            }
            QVERIFY2(plain.isValid(), "no row beside the chosen one to compare it with");
            const QImage picture = sheet->grab().toImage();
            // Beside the rows' trailing end, where no title reaches.
            const auto fill = [&](const QRect &rect) {
                const QPoint spot(std::min(rect.right(), shownRows.right()) - 6, rect.center().y());
                return picture.pixelColor((QPointF(list->viewport()->mapTo(sheet, spot)) * picture.devicePixelRatio()).toPoint());
            };
            const QColor chosenFill = fill(row);
            const QColor plainFill = fill(plain);
            const int difference = std::abs(chosenFill.red() - plainFill.red()) + std::abs(chosenFill.green() - plainFill.green())
                + std::abs(chosenFill.blue() - plainFill.blue());
            QVERIFY2(difference >= 15, qPrintable(QStringLiteral("%1: the chosen row's fill %2 is hardly that of a row beside it, %3")
                                                      .arg(appearance.id(), chosenFill.name(), plainFill.name())));
        }
        AppAppearance::setCurrent(before);
    }

    void controlsLineUp_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("linesUp");
        const auto row = [](const char *state, LinesUp linesUp) {
            QTest::newRow(state) << QString::fromLatin1(state) << int(linesUp);
        };
        row("settings-dictation", LinesUp::dictationColumn);
        row("settings-dictation-hotkey-recording", LinesUp::dictationColumn);
        row("settings-dictation-slow-microphone", LinesUp::dictationColumn);
        row("settings-privacy", LinesUp::privacyColumn);
        row("setup-ready", LinesUp::readyHotkeyGroup);
        row("setup-ready-it-works", LinesUp::readyHotkeyGroup);
        row("main-history", LinesUp::historySearchRow);
        row("main-vocabulary", LinesUp::vocabularyEntryRows);
        row("main-vocabulary-duplicates", LinesUp::vocabularyEntryRows);
    }

    void controlsLineUp()
    {
        QFETCH(QString, state);
        QFETCH(int, linesUp);
        const WindowState *found = named(state);
        QVERIFY2(found, "no state of that name");
        const ShownState shown = found->show(*m_delegate);
        QVERIFY2(shown.subject(), "the state shows nothing to look at");
        WindowStates::settleLayouts();
        // Controls of one column: one left edge; those of `sameWidth` also one width.
        const auto column = [](const QList<QWidget *> &controls, const QList<QWidget *> &sameWidth) {
            QList<QWidget *> shownControls;
            for (QWidget *control : controls) {
                if (control->isVisible())
                    shownControls << control;
            }
            QVERIFY2(shownControls.size() > 1, "fewer than two of the controls show");
            const QRect first = inWindow(shownControls.first());
            const QWidget *widthSetter = sameWidth.isEmpty() ? nullptr : sameWidth.first();
            for (const QWidget *control : std::as_const(shownControls)) {
                const QRect place = inWindow(control);
                const bool widthHolds = !sameWidth.contains(control) || control->width() == widthSetter->width();
                QVERIFY2(place.left() == first.left() && widthHolds,
                         qPrintable(QStringLiteral("the column does not line up:\n") + describe(shownControls)));
            }
        };
        // Controls of one row: one height, one top.
        const auto row = [](const QList<QWidget *> &controls) {
            const int top = inWindow(controls.first()).top();
            const int height = controls.first()->height();
            for (const QWidget *control : controls) {
                QVERIFY2(control->height() == height && inWindow(control).top() == top,
                         qPrintable(QStringLiteral("the row is not one height:\n") + describe(controls)));
            }
        };
        switch (LinesUp(linesUp)) {
        case LinesUp::dictationColumn: {
            auto *section = qobject_cast<DictationSection *>(shown.subject());
            QVERIFY2(section, "the picture is not the Dictation section");
            // The volume slider is narrower than the pickers; it starts where they do.
            const QList<QWidget *> pickers{section->hotkeyBox()->box(), section->modePicker(), section->microphonePicker(),
                                           section->indicatorPicker(), section->soundPicker(), section->stopPicker()};
            column(QList<QWidget *>(pickers) << section->volumeSlider(), pickers);
            QCOMPARE(section->modePicker()->width(), SettingsColumn::width());
            break;
        }
        case LinesUp::privacyColumn: {
            auto *page = shownPage<WendlowSettingsView>(*m_delegate);
            QVERIFY(page);
            // The Privacy picker starts where the Dictation section's pickers do.
            column({page->privacy()->picker(), page->dictation()->modePicker(), page->dictation()->hotkeyBox()->box()},
                   {});
            break;
        }
        case LinesUp::readyHotkeyGroup: {
            auto *view = shown.subject()->findChild<WelcomeReadyView *>();
            QVERIFY(view);
            column({view->hotkeyBox()->box(), view->modePicker()}, {});
            break;
        }
        case LinesUp::historySearchRow: {
            auto *page = shownPage<WendlowHistoryView>(*m_delegate);
            QVERIFY(page);
            row({page->searchBox(), page->periodPicker()});
            break;
        }
        case LinesUp::vocabularyEntryRows: {
            auto *page = shownPage<WendlowVocabularyView>(*m_delegate);
            QVERIFY(page);
            row({page->heardField(), page->writtenField(), page->fixButton()});
            row({page->termField(), page->termButton()});
            break;
        }
        }
    }

    // No paragraph of the ready window leaves a word alone on its last line.
    void readyParagraphsKeepTheirLastWords_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("setup-ready") << QStringLiteral("setup-ready");
        QTest::newRow("setup-ready-it-works") << QStringLiteral("setup-ready-it-works");
    }

    void readyParagraphsKeepTheirLastWords()
    {
        QFETCH(QString, state);
        const WindowState *found = named(state);
        QVERIFY2(found, "no state of that name");
        const ShownState shown = found->show(*m_delegate);
        QVERIFY2(shown.subject(), "the state shows nothing to look at");
        WindowStates::settleLayouts();
        QStringList lone;
        int paragraphs = 0;
        for (const QLabel *label : shown.subject()->findChildren<QLabel *>()) {
            if (!label->wordWrap() || !label->isVisible() || label->text().isEmpty())
                continue;
            ++paragraphs;
            if (NoLoneWord::endsOnLoneWord(label->text(), label->textFormat(), label->font(), label->contentsRect().width()))
                lone << label->text();
        }
        QVERIFY(paragraphs >= 6);
        QVERIFY2(lone.isEmpty(), qPrintable(QStringLiteral("ending on one word:\n  ") + lone.join(QStringLiteral("\n  "))));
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

WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS(TestLayoutAudit, QApplication)
#include "tst_LayoutAudit.moc"
