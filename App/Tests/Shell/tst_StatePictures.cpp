// The pictures of scripts/screenshots show what their names say. Every window state is pictured
// as the screenshots picture it, one after the other in their order: no two states give the same
// picture, and none leaves behind what it set (a default, the last dictation) for the states after
// it. Then the states whose names promise something are checked for it, each brought about
// through the page's own controls.
#include "MainWindowStates.h"
#include "TextContrast.h"
#include "WindowState.h"

#include "DesktopTest.h"
#include "Pages/FileResultCard.h"
#include "Pages/HistoryModel.h"
#include "Pages/HistoryPeriod.h"
#include "Pages/HowToCard.h"
#include "Pages/LastTextCard.h"
#include "Pages/ReadinessCard.h"
#include "Pages/WendlowFilesView.h"
#include "Pages/WendlowHistoryView.h"
#include "Pages/WendlowHomeView.h"
#include "Pages/WendlowVocabularyView.h"
#include "PrivateBus.h"
#include "Services/AppAppearance.h"
#include "Session/LastDictation.h"
#include "Settings/DictationSection.h"
#include "Settings/MicrophonePicker.h"
#include "Settings/SymbolLabel.h"
#include "Shell/AppDelegate.h"
#include "Shell/MainWindow.h"
#include "Store/Defaults.h"
#include "Surfaces/Brand.h"
#include "Surfaces/ConfirmationDialog.h"
#include "Surfaces/Indicator.h"
#include "Surfaces/RoundCheck.h"
#include "Surfaces/SegmentedControl.h"
#include "Surfaces/TextTone.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QMainWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <map>

namespace {

// What a state must show for its name to be true.
enum class Shows {
    rangeToday,
    problems,
    noProblems,
    lastText,
    howToFoldedWithoutText,
    smallestWithoutText,
    sheetOverItsWindow,
    indicatorAtTheBottom,
    indicatorBesideTheCaret,
    filesPickedWithRoundChecks,
    messageInBodySize,
};

// What the states share through the application: its defaults and the last dictation.
QMap<QString, QString> sharedThings()
{
    // A snapshot as plain text, taken before and after a state so that differences() can compare
    // the two. The prefix "default " keeps the keys of the settings file apart from the one entry
    // for the last dictation.
    QMap<QString, QString> things;
    QSettings settings(Defaults::shared().fileName(), QSettings::IniFormat);
    for (const QString &key : settings.allKeys()) {
        // The appearance is set around each state by whoever pictures it, and the main window
        // keeps its frame a moment after each move, whichever state it is in.
        if (key == AppAppearance::defaultsKey || key == MainWindow::frameKey)
            continue;
        things.insert(QStringLiteral("default ") + key, settings.value(key).toString());
    }
    const LastDictation &last = LastDictation::shared();
    // The last dictation becomes a single line, so a change to any of its three parts counts as
    // one difference. With an original "hello", no cleaned text and the unsaved mark it reads
    // "hello / (none), unsaved".
    things.insert(QStringLiteral("last dictation"),
                  last.original().value_or(QStringLiteral("(none)")) + QStringLiteral(" / ")
                      + last.cleaned().value_or(QStringLiteral("(none)"))
                      + (last.unsaved() ? QStringLiteral(", unsaved") : QString()));
    return things;
}

// Compares two snapshots over the keys of both, so a key that was added or removed shows as well
// as a changed one. A key "default b" found only afterwards, with the value 2, gives "default b:
// (unset) -> 2". An empty list means nothing changed.
QStringList differences(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    QStringList lines;
    // Joined, the two key lists hold a shared key twice; without dropping the duplicates each
    // change to such a key would be reported twice.
    QStringList keys = before.keys() + after.keys();
    keys.removeDuplicates();
    keys.sort();
    for (const QString &key : keys) {
        if (before.value(key, QStringLiteral("(unset)")) != after.value(key, QStringLiteral("(unset)")))
            lines << QStringLiteral("  %1: %2 -> %3")
                         .arg(key, before.value(key, QStringLiteral("(unset)")), after.value(key, QStringLiteral("(unset)")));
    }
    return lines;
}

// Reduces a picture to a hash of its size and its pixels, so that pictures can be kept and
// compared without holding the images. A single differing pixel gives another fingerprint.
QByteArray fingerprint(const QImage &picture)
{
    // One format for every picture, since the same colours in another pixel layout would be other
    // bytes and so another hash.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The size goes in first: a plain picture of 2x8 pixels and one of 4x4 have the same 16 pixels
    // in a row and would otherwise hash alike.
    hash.addData(QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height()));
    // Row by row, four bytes to a pixel as ARGB32 has them: a picture 100 pixels wide adds 400
    // bytes for each row.
    for (int y = 0; y < image.height(); ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(image.constScanLine(y)), image.width() * 4));
    return hash.result();
}

// The home page as the window shows it now. The tests check the result for null before they use
// it.
WendlowHomeView *homePage(AppDelegate &delegate)
{
    return shownPage<WendlowHomeView>(delegate);
}

// Asks whether the card is visible relative to the page, not on the screen, so the answer does not
// depend on the window being exposed. A page without the card counts as not showing it.
bool showsLastText(const WendlowHomeView *home)
{
    return home->lastTextCard() && home->lastTextCard()->isVisibleTo(home);
}

// The warnings of states, each to be shown in a warning's colours.
enum class Warns { missingMicrophone, slowMicrophone, refusedEntry };

// How many pixels of the picture are drawn in about that colour.
int pixelsOf(const QImage &picture, const QColor &colour)
{
    // The three channel differences are added up, and up to 24 together still counts, which lets
    // in slightly blended pixels. For the colour 200,120,0 the pixel 210,110,4 is found
    // (10+10+4=24), while 210,110,5 is not. Alpha plays no part.
    int found = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                    + std::abs(pixel.blue() - colour.blue()) <= 24)
                ++found;
        }
    }
    return found;
}

} // namespace

// One application delegate serves the whole run. initTestCase shows each state once and records
// what it saw; the first three tests only read those records, while the later ones show their
// states again by name, one row at a time. A ShownState holds a state on show for as long as it
// lives, so the blocks around them decide when a state ends and the next may begin.
class TestStatePictures : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppDelegate> m_delegate;
    // Filled once in initTestCase and left alone after that: named() hands out pointers into this
    // list, which a later change to it could leave dangling.
    QList<WindowState> m_states;
    // Each picture's states, by the picture's fingerprint, from the pass over every state.
    std::map<QByteArray, QStringList> m_pictured;
    // What each state left changed behind it.
    QStringList m_traces;
    // The names of states that gave no subject to look at. They have no entry in m_pictured and
    // are not checked for traces either.
    QStringList m_shownNothing;

    // Looks a state up by its exact name and gives null when there is none, so that a renamed
    // state fails its test with a message instead of being passed over.
    const WindowState *named(const QString &name) const
    {
        const auto found = std::find_if(m_states.cbegin(), m_states.cend(),
                                        [&name](const WindowState &each) { return each.name == name; });
        return found == m_states.cend() ? nullptr : &*found;
    }

private Q_SLOTS:
    // Launches the application, then makes the one pass over every state that the next three tests
    // judge. A skip or a failure in here keeps the test functions from running at all.
    void initTestCase()
    {
        if (!DesktopTest::available())
            QSKIP("needs scripts/desktop-session");
        // Set before the delegate is made, so that whatever it derives from the application's name
        // during launch finds the right one.
        QApplication::setApplicationName(QStringLiteral("Wendlow"));
        // States open and close windows. When the last one closes between two states, Qt must not
        // take that as the end of the application.
        QApplication::setQuitOnLastWindowClosed(false);
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->didFinishLaunching();
        // didFinishLaunching() may return before the launch is over; the states need the finished
        // application, so the wait comes before any of them is shown.
        QVERIFY(WindowStates::waitFor([this] { return m_delegate->isLaunchFinished(); }, 20000));
        m_states = WindowStates::all();

        // Every state in its order, as the screenshots take them, in the light appearance.
        const AppAppearance before = AppAppearance::current();
        // One fixed appearance for the whole pass, so that fingerprints differ because of the
        // states and not because of the colours around them.
        AppAppearance::setCurrent(AppAppearance(AppAppearance::light));
        for (const WindowState &state : std::as_const(m_states)) {
            // Taken before the state is shown, and afresh for each one, so that a trace is blamed
            // on the state that left it and not on those after it.
            const QMap<QString, QString> found = sharedThings();
            {
                // The block ends the shown state before the second snapshot is taken: what a state
                // sets while it is on show is no trace, only what remains once it is gone.
                const ShownState shown = state.show(*m_delegate);
                if (!shown.subject()) {
                    m_shownNothing << state.name;
                    continue;
                }
                // A state may bring a step to be repeated just before the picture; where it has
                // none, the function is empty and must not be called.
                if (shown.again)
                    shown.again();
                WindowStates::settleLayouts();
                // States with the same picture gather under one fingerprint, in the order they
                // were shown. That is what noTwoStatesLookAlike() looks for.
                m_pictured[fingerprint(WindowStates::picture(shown))] << state.name;
            }
            // Work that was still queued when the state ended gets its turn first, so that a
            // default put back a little late is not taken for a trace.
            WindowStates::settleLayouts();
            if (const QStringList changed = differences(found, sharedThings()); !changed.isEmpty())
                m_traces << state.name + QStringLiteral(" left behind:") << changed;
        }
        AppAppearance::setCurrent(before);
    }

    void cleanupTestCase()
    {
        // There is no delegate when initTestCase skipped before making one, and this function runs
        // even then. Otherwise the delegate is told of the end while it is still whole, and only
        // then destroyed.
        if (m_delegate)
            m_delegate->willTerminate();
        m_delegate.reset();
    }

    // Judges the record of the pass, so one failure names all the states without a subject rather
    // than stopping at the first.
    void everyStateShowsSomething()
    {
        QVERIFY2(m_shownNothing.isEmpty(), qPrintable(m_shownNothing.join(QStringLiteral(", "))));
    }

    // Differently named states give different pictures.
    void noTwoStatesLookAlike()
    {
        // A fingerprint with one name is as it should be; with two or more, those names stand
        // together on one line of the message.
        QStringList alike;
        for (const auto &[picture, names] : m_pictured) {
            if (names.size() > 1)
                alike << names.join(QStringLiteral(", "));
        }
        QVERIFY2(alike.isEmpty(), qPrintable(QStringLiteral("the same picture for:\n  ") + alike.join(QStringLiteral("\n  "))));
    }

    // A state puts back what it set, so that the next one starts as its name says.
    void statesLeaveNoTrace()
    {
        // Each line is printed by itself, unquoted, so that the indented "key: old -> new" lines
        // stay readable; the failure below only points to them.
        for (const QString &line : std::as_const(m_traces))
            qInfo().noquote() << line;
        QVERIFY2(m_traces.isEmpty(), "states left behind what they set (listed above)");
    }

    void statesShowWhatTheyName_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("shows");
        // The enum travels through the table as an int, which a test column takes as it is; the
        // test casts it back in its switch.
        const auto row = [](const char *state, Shows shows) {
            QTest::newRow(state) << QString::fromLatin1(state) << int(shows);
        };
        row("main-history-empty-range", Shows::rangeToday);
        row("main-home-problems", Shows::problems);
        row("main-home-ready", Shows::noProblems);
        row("main-home-last-text", Shows::lastText);
        row("main-home-how-it-works-folded", Shows::howToFoldedWithoutText);
        row("main-smallest", Shows::smallestWithoutText);
        row("main-welcome", Shows::sheetOverItsWindow);
        row("indicator-bottom", Shows::indicatorAtTheBottom);
        row("indicator-listening", Shows::indicatorBesideTheCaret);
        row("main-files-filled", Shows::filesPickedWithRoundChecks);
        row("main-files-copied", Shows::messageInBodySize);
    }

    // Shows a state that leaves its mark on the page, ends it, then shows the one in question and
    // checks the live widgets as well as the picture. The state stays on show until the function
    // returns, so the pages asked for in the cases are the ones that were pictured.
    void statesShowWhatTheyName()
    {
        QFETCH(QString, state);
        QFETCH(int, shows);
        const WindowState *found = named(state);
        QVERIFY2(found, "no state of that name");
        // The state comes after another that leaves something on the page it shows.
        const WindowState *before = named(QStringLiteral("main-home-not-kept"));
        QVERIFY(before);
        {
            // In a block of its own, so that the earlier state has ended before the next is shown;
            // two states on show at once would not be what the screenshots do.
            const ShownState earlier = before->show(*m_delegate);
            QVERIFY(earlier.subject());
        }
        const ShownState shown = found->show(*m_delegate);
        QVERIFY2(shown.subject(), "the state shows nothing to look at");
        const QImage picture = WindowStates::picture(shown);
        switch (Shows(shows)) {
        case Shows::rangeToday: {
            auto *page = shownPage<WendlowHistoryView>(*m_delegate);
            QVERIFY(page);
            // The picker and the model are checked separately: the control could say today while
            // the list still held another period, or the other way round.
            QCOMPARE(page->periodPicker()->current(), int(HistoryPeriod::today));
            QCOMPARE(page->model().period(), HistoryPeriod(HistoryPeriod::today));
            QVERIFY(page->model().entries().isEmpty());
            QVERIFY(page->emptyLabel()->isVisibleTo(page));
            break;
        }
        case Shows::problems:
        case Shows::noProblems: {
            WendlowHomeView *home = homePage(*m_delegate);
            QVERIFY(home);
            // Both names share one check, with the expectation turned round: the page has problems
            // and shows the card for them, or has neither. A missing card counts as not shown.
            const bool problems = Shows(shows) == Shows::problems;
            QCOMPARE(!home->readiness().problems.isEmpty(), problems);
            QCOMPARE(home->readinessCard() && home->readinessCard()->isVisibleTo(home), problems);
            break;
        }
        case Shows::lastText: {
            WendlowHomeView *home = homePage(*m_delegate);
            QVERIFY(home);
            QVERIFY(showsLastText(home));
            break;
        }
        case Shows::howToFoldedWithoutText: {
            WendlowHomeView *home = homePage(*m_delegate);
            QVERIFY(home);
            QVERIFY(!home->howToCard()->isOpen());
            QVERIFY(!showsLastText(home));
            break;
        }
        case Shows::smallestWithoutText: {
            WendlowHomeView *home = homePage(*m_delegate);
            QVERIFY(home);
            QVERIFY(!showsLastText(home));
            const QWidget *window = shown.window();
            // The smallest size takes the larger of the hint and the set minimum in each
            // direction: a hint of 640x400 with a minimum of 700x380 makes 700x400.
            QCOMPARE(window->size(), window->minimumSizeHint().expandedTo(window->minimumSize()));
            break;
        }
        case Shows::sheetOverItsWindow: {
            QVERIFY(shown.sheet);
            const QWidget *main = m_delegate->mainWindow().window();
            QVERIFY(main->isVisible());
            // The picture must hold at least the main window's extent. Beside a window of 900x600,
            // a picture of a 500x400 sheet alone would fail here.
            QVERIFY2(picture.width() >= main->width() && picture.height() >= main->height(),
                     "the picture of the sheet leaves out the window it stands in front of");
            break;
        }
        case Shows::indicatorAtTheBottom:
        case Shows::indicatorBesideTheCaret: {
            QWidget *panel = Indicator::panel();
            QVERIFY(panel);
            const QRect screen = panel->screen()->geometry();
            // The indicator is pictured with the whole screen around it, as its place is the
            // point. The picture counts device pixels: a screen of 1920x1080 at a ratio of 2 makes
            // 3840x2160.
            QCOMPARE(picture.size(), screen.size() * picture.devicePixelRatio());
            const QRect place(panel->mapToGlobal(QPoint(0, 0)), panel->size());
            if (Shows(shows) == Shows::indicatorAtTheBottom) {
                // The bottom means the lowest quarter of the screen. On one 1080 high that starts
                // at 0, the panel's lower edge must lie below 810 here, and above 810 in the case
                // beside the caret.
                QVERIFY2(place.bottom() > screen.top() + screen.height() * 3 / 4, qPrintable(placeText(place)));
                QVERIFY(!shown.caret);
            } else {
                QVERIFY(shown.caret);
                QVERIFY2(place.bottom() < screen.top() + screen.height() * 3 / 4, qPrintable(placeText(place)));
                // The caret's stand-in text box is drawn where it is, in the text's colour.
                const QPoint caret = shown.caret->center() - screen.topLeft();
                // The caret's place is relative to the screen's corner by now, and is scaled to
                // the picture's device pixels before the pixel is read.
                QCOMPARE(picture.pixelColor(caret * picture.devicePixelRatio()),
                         QApplication::palette().color(QPalette::Text));
            }
            break;
        }
        case Shows::filesPickedWithRoundChecks:
        case Shows::messageInBodySize: {
            // The files page is taken as the central widget of the window that the state itself
            // shows, not asked from the delegate as the home and history pages are.
            auto *window = qobject_cast<QMainWindow *>(shown.window());
            auto *page = window ? qobject_cast<WendlowFilesView *>(window->centralWidget()) : nullptr;
            QVERIFY(page);
            if (Shows(shows) == Shows::messageInBodySize) {
                QVERIFY(page->messageLabel()->isVisibleTo(page));
                QCOMPARE(page->messageLabel()->text(), WendlowFilesView::copiedAllText(2));
                // Qt gives -1 as the pixel size of a font that was set in points, so this also
                // requires the label's font to be set in pixels.
                QCOMPARE(page->messageLabel()->font().pixelSize(), Brand::Font::Size::body);
                // Leaves the whole switch; the checks of the cards below belong to the picked
                // files alone.
                break;
            }
            // The files are picked with History's round check: the finished ones ticked.
            QVERIFY(!page->cards().isEmpty());
            for (const FileResultCard *card : page->cards()) {
                // The cast is itself the check: it gives null for any other kind of check box. The
                // tick is then compared both ways, so a ticked file that is not done fails just as
                // an unticked finished one does.
                const auto *check = qobject_cast<const RoundCheck *>(card->checkBox());
                QVERIFY2(check, qPrintable(FileResultCard::name(card->item())));
                QCOMPARE(check->isChecked(), card->item().state.value == FileTranscriptionQueue::State::done);
            }
            break;
        }
        }
    }

    // The licences at their smallest size give the same picture each time they are shown,
    // whichever state came before.
    void licencePicturesRepeat_data()
    {
        QTest::addColumn<QString>("state");
        for (const char *state : {"licenses-smallest-sections", "licenses-long-paragraph-smallest"})
            QTest::newRow(state) << QString::fromLatin1(state);
    }

    // Pictures the state three times: after the long paragraph, after the licences, and after
    // itself. A scroll position or a layout carried over from the state before would make one of
    // the three differ.
    void licencePicturesRepeat()
    {
        QFETCH(QString, state);
        const WindowState *found = named(state);
        QVERIFY2(found, "no state of that name");
        const AppAppearance before = AppAppearance::current();
        AppAppearance::setCurrent(AppAppearance(AppAppearance::light));
        QList<QByteArray> pictures;
        for (const QString &earlier : {QStringLiteral("licenses-long-paragraph"), QStringLiteral("licenses"), state}) {
            const WindowState *first = named(earlier);
            QVERIFY(first);
            {
                const ShownState shown = first->show(*m_delegate);
                QVERIFY(shown.subject());
            }
            const ShownState shown = found->show(*m_delegate);
            QVERIFY(shown.subject());
            WindowStates::settleLayouts();
            pictures << fingerprint(WindowStates::picture(shown));
        }
        AppAppearance::setCurrent(before);
        // Counts how many pictures equal the first: three of three when they repeat, two of three
        // when one is off.
        QCOMPARE(pictures.count(pictures.first()), pictures.size());
    }

    // The share window takes Wendlow's appearance: its picture is light or dark with it.
    void sharePicturesFollowTheAppearance_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("dark");
        for (const char *state : {"share-sending", "share-open-first", "share-could-not-get", "share-did-not-open"}) {
            QTest::addRow("%s, light", state) << QString::fromLatin1(state) << false;
            QTest::addRow("%s, dark", state) << QString::fromLatin1(state) << true;
        }
    }

    void sharePicturesFollowTheAppearance()
    {
        QFETCH(QString, state);
        QFETCH(bool, dark);
        const WindowState *found = named(state);
        QVERIFY2(found, "no state of that name");
        // Only a state marked as following the appearance can be expected to come out light or
        // dark with it.
        QVERIFY(found->followsAppearance);
        const AppAppearance before = AppAppearance::current();
        // Set before the state is shown, so that its window is built in the appearance under test.
        AppAppearance::setCurrent(AppAppearance(dark ? AppAppearance::dark : AppAppearance::light));
        const ShownState shown = found->show(*m_delegate);
        QVERIFY(shown.subject());
        WindowStates::settleLayouts();
        const QImage picture = WindowStates::picture(shown).convertToFormat(QImage::Format_RGB32);
        AppAppearance::setCurrent(before);
        // A point just inside the top left corner stands for the window's background.
        const QColor background = picture.pixelColor(2, 2);
        // The limits leave a wide gap, so a middling background fails in both appearances: #202020
        // has a lightness of about 0.13 and passes as dark, #f5f5f5 about 0.96 and passes as
        // light, #808080 about 0.5 and passes as neither.
        QVERIFY2(dark ? background.lightnessF() < 0.25 : background.lightnessF() > 0.85, qPrintable(background.name()));
    }

    // A confirmation stands in front of its window as a card: its rounded corners show the
    // window behind, and its edge stands out at 3:1 or more from the window just outside it,
    // or its shadow visibly darkens the window under it.
    void confirmationsStandApart_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("dark");
        for (const char *state : {"main-history-delete-all", "main-history-delete-one", "main-settings-keep-history-shorter"})
            for (const bool dark : {false, true})
                QTest::addRow("%s, %s", state, dark ? "dark" : "light") << QString::fromLatin1(state) << dark;
    }

    // Compares three images: the picture of the dialog in front of its window, the window grabbed
    // by itself, and the dialog grabbed by itself with its transparency. The first two tell what
    // the dialog changes at a point, the third how opaque the dialog is there.
    void confirmationsStandApart()
    {
        QFETCH(QString, state);
        QFETCH(bool, dark);
        const WindowState *found = named(state);
        QVERIFY2(found, "no state of that name");
        const AppAppearance before = AppAppearance::current();
        // Puts the appearance back on every way out, including the return a failed check makes in
        // the middle of the function.
        const auto restore = qScopeGuard([before] { AppAppearance::setCurrent(before); });
        AppAppearance::setCurrent(AppAppearance(dark ? AppAppearance::dark : AppAppearance::light));
        const ShownState shown = found->show(*m_delegate);
        auto *dialog = qobject_cast<ConfirmationDialog *>(shown.sheet.data());
        QVERIFY2(dialog, "the state shows no confirmation");
        // The window behind is the second in the list, so the list must have one before it is
        // read.
        QVERIFY(shown.windows.size() > 1 && shown.windows.at(1));
        QWidget *behind = shown.windows.at(1);
        WindowStates::settleLayouts();
        const QImage picture = WindowStates::picture(shown).convertToFormat(QImage::Format_RGB32);
        // A grab renders only this window, without the dialog in front: it is what the picture
        // would show if no card or shadow were there.
        const QImage window = behind->grab().toImage().convertToFormat(QImage::Format_RGB32);

        // The places in the picture, which starts at the top left of both windows together.
        const qreal scale = window.devicePixelRatio();
        const QPoint origin = behind->mapToGlobal(QPoint(0, 0));
        // Turns a widget's rectangle into device pixels counted from the top left of the window
        // behind. At a scale of 2, a dialog at 300,200 over a window at 100,100 starts at 400,200.
        const auto place = [&](const QWidget *widget, const QRect &rect) {
            const QRect global(widget->mapToGlobal(rect.topLeft()) - origin, rect.size());
            return QRect((QPointF(global.topLeft()) * scale).toPoint(), (QSizeF(global.size()) * scale).toSize());
        };
        // A dialog that reaches past its window moves the picture's corner: 10 points out to the
        // left at a scale of 2 puts the left of the whole at -20.
        const QRect whole = place(behind, behind->rect()).united(place(dialog, dialog->rect()));
        const QRect card = place(dialog, dialog->cardRect()).translated(-whole.topLeft());
        // The way back from the picture to the window's own grab. With the whole starting at -20,
        // column 50 of the picture is column 30 of the window.
        const QPoint toWindow = whole.topLeft();
        const auto at = [&picture](const QPoint &point) { return picture.pixelColor(point); };
        const auto behindAt = [&window, toWindow](const QPoint &point) { return window.pixelColor(point + toWindow); };
        const auto distance = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        const auto name = [](const QColor &colour) { return colour.name(); };

        // The window shows through the corners of the card (under at most its shadow), where
        // it shows through nowhere inside; in the picture a corner is nearer the window behind
        // than the card, wherever the two differ.
        const QImage own = dialog->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRect ownCard(QPoint(dialog->cardRect().topLeft()) * scale, dialog->cardRect().size() * scale);
        // Six pixels in from the left side and halfway down, past the edge line and away from the
        // corners, where the card shows its plain fill.
        const QPoint inside(card.left() + 6, card.center().y());
        const QColor fill = at(inside);
        // The same point in the dialog's own image must be fully opaque; a card that was
        // see-through everywhere would otherwise pass the test of its corners.
        QCOMPARE(own.pixelColor(ownCard.topLeft() + inside - card.topLeft()).alpha(), 255);
        // One pixel in from each corner: in a card 400 wide the last column is 399, so the right
        // ones lie at 398.
        const QPoint corners[] = {QPoint(1, 1), QPoint(card.width() - 2, 1), QPoint(1, card.height() - 2),
                                  QPoint(card.width() - 2, card.height() - 2)};
        for (const QPoint offset : corners) {
            const QPoint corner = card.topLeft() + offset;
            const int alpha = own.pixelColor(ownCard.topLeft() + offset).alpha();
            const QString where = QStringLiteral("corner at %1,%2").arg(corner.x()).arg(corner.y());
            QVERIFY2(alpha < 128, qPrintable(QStringLiteral("%1 is %2 %% opaque").arg(where).arg(alpha * 100 / 255)));
            // Where the window behind is almost the card's colour, nearer to one than the other
            // says nothing, so the comparison is left out: white against #f6f6f6 is only 27 apart.
            if (distance(behindAt(corner), fill) > 30)
                QVERIFY2(distance(at(corner), behindAt(corner)) < distance(at(corner), fill),
                         qPrintable(QStringLiteral("%1 is %2: the card is %3, the window behind %4")
                                        .arg(where, name(at(corner)), name(fill), name(behindAt(corner)))));
        }
        // Along the straight part of the left and the bottom side, whatever the window shows
        // there: the middle of the readings.
        const auto middle = [](QList<double> readings) {
            // The middle reading keeps a few odd ones, such as text of the window beside the edge,
            // from deciding. Of 1.0, 1.1, 3.2 and 3.4 it takes 3.2, the upper of the two in the
            // middle. No readings give 1.0, no contrast at all, which fails both limits below.
            std::sort(readings.begin(), readings.end());
            return readings.isEmpty() ? 1.0 : readings.at(readings.size() / 2);
        };
        // Leaves out the rounded ends of each side, where the outermost pixels belong to the
        // window and not to the edge; the one added covers the fraction cut off by the conversion.
        const int straight = int(ConfirmationDialog::cornerRadius * scale) + 1;
        QList<double> edges;
        // Each reading sets the card's outermost column against the column just outside it, in the
        // same picture, so a shadow lying there is part of what the edge must stand out from.
        for (int y = card.top() + straight; y < card.bottom() - straight; ++y)
            edges << TextContrast::ratio(at(QPoint(card.left(), y)), at(QPoint(card.left() - 1, y)));
        QList<double> shadows;
        for (int x = card.left() + straight; x < card.right() - straight; ++x) {
            // The bottom of a QRect is its last row, so this is the third row below the card. The
            // same point is read with and without the dialog; where no shadow falls the two are
            // equal.
            const QPoint under(x, card.bottom() + 3);
            shadows << TextContrast::ratio(at(under), behindAt(under));
        }
        const double edgeContrast = middle(edges);
        const double shadowContrast = middle(shadows);
        // Either one is enough: a shadow can hardly darken a window that is dark already, and
        // there the edge has to do it.
        QVERIFY2(edgeContrast >= 3.0 || shadowContrast >= 1.2,
                 qPrintable(QStringLiteral("edge %1:1 on the window beside it, the shadow under the card %2:1 "
                                           "on the window without it")
                                .arg(edgeContrast, 0, 'f', 2)
                                .arg(shadowContrast, 0, 'f', 2)));
    }

    // A warning looks like one, in the light and the dark appearance: its mark (and, where
    // nothing else is given for it, its text) in the warning colours the other pages use.
    void warningsLookLikeWarnings_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("warns");
        QTest::newRow("settings-dictation-microphone-missing")
            << QStringLiteral("settings-dictation-microphone-missing") << int(Warns::missingMicrophone);
        QTest::newRow("settings-dictation-slow-microphone")
            << QStringLiteral("settings-dictation-slow-microphone") << int(Warns::slowMicrophone);
        QTest::newRow("main-vocabulary-duplicates") << QStringLiteral("main-vocabulary-duplicates") << int(Warns::refusedEntry);
    }

    // The state is shown once and the appearance then changed under it, light first and dark
    // after, so a warning that kept the colours it was built with fails in one of the two.
    void warningsLookLikeWarnings()
    {
        QFETCH(QString, state);
        QFETCH(int, warns);
        const WindowState *found = named(state);
        QVERIFY2(found, "no state of that name");
        const AppAppearance before = AppAppearance::current();
        const auto restore = qScopeGuard([before] { AppAppearance::setCurrent(before); });
        const ShownState shown = found->show(*m_delegate);
        QVERIFY2(shown.subject(), "the state shows nothing to look at");
        for (const bool dark : {false, true}) {
            AppAppearance::setCurrent(AppAppearance(dark ? AppAppearance::dark : AppAppearance::light));
            // Repeated after each change of appearance, so that a state with such a step is
            // brought up again in the new colours before it is looked at.
            if (shown.again)
                shown.again();
            WindowStates::settleLayouts();
            const QString appearance = dark ? QStringLiteral("dark") : QStringLiteral("light");
            const QColor warning = TextTone::color(TextTone::Warning, dark);
            switch (Warns(warns)) {
            case Warns::missingMicrophone: {
                auto *section = qobject_cast<DictationSection *>(shown.subject());
                QVERIFY(section);
                MicrophonePicker *picker = section->microphonePicker();
                QCOMPARE(picker->currentText(), MicrophonePicker::savedMicText());
                QVERIFY(picker->showsMissingMic());
                const QList<PaintedTextRun> runs = picker->paintedText();
                // The box must paint a single run of text, and that in the warning colour. The
                // count of pixels that follows shows that the colour also reaches the picture.
                QCOMPARE(runs.size(), 1);
                QCOMPARE(runs.first().colour, warning);
                QVERIFY2(pixelsOf(picker->grab().toImage(), warning) >= 20, qPrintable(appearance));
                break;
            }
            case Warns::slowMicrophone: {
                auto *section = qobject_cast<DictationSection *>(shown.subject());
                QVERIFY(section);
                QVERIFY(section->slowNote()->isVisible());
                // The note sits inside the line that carries the warning mark, so the line is
                // reached as the note's parent.
                auto *line = qobject_cast<SymbolLabel *>(section->slowNote()->parentWidget());
                QVERIFY(line);
                QCOMPARE(line->tone(), SymbolLabel::Tone::warning);
                // The note's own text keeps the secondary tone it is given.
                QCOMPARE(section->slowNote()->palette().color(QPalette::WindowText), TextTone::color(TextTone::Secondary, dark));
                // With the note's text in the secondary tone, the pixels in the warning colour
                // have to come from the mark beside it.
                QVERIFY2(pixelsOf(line->grab().toImage(), warning) >= 10, qPrintable(appearance));
                break;
            }
            case Warns::refusedEntry: {
                auto *page = shownPage<WendlowVocabularyView>(*m_delegate);
                QVERIFY(page);
                // The state has an entry refused in both parts of the page, and each message must
                // warn by itself. Its parent is grabbed rather than the label, so that a mark
                // beside the text counts too.
                for (QLabel *message : {page->fixMessageLabel(), page->termMessageLabel()}) {
                    QVERIFY(message->isVisible());
                    QVERIFY2(pixelsOf(message->parentWidget()->grab().toImage(), Brand::warning()) >= 10,
                             qPrintable(appearance + QStringLiteral(": ") + message->text()));
                }
                break;
            }
            }
        }
    }

private:
    // The message for both checks of the indicator's place, as in "the indicator stands at 800,980
    // 320x48".
    static QString placeText(const QRect &place)
    {
        return QStringLiteral("the indicator stands at %1,%2 %3x%4")
            .arg(place.x())
            .arg(place.y())
            .arg(place.width())
            .arg(place.height());
    }
};

WENDLOW_TEST_MAIN_WITH_PRIVATE_BUS(TestStatePictures, QApplication)
#include "tst_StatePictures.moc"
