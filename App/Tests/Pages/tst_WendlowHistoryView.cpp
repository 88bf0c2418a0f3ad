/*
 * Drives the history page as a user would and checks what it lists, says, copies and deletes. A
 * test puts records into the fixture's store, saves, opens the page over the same context, clicks
 * or types, then calls settle() so that the page redraws before its widgets and model are read.
 * Time comes from a FixedClock that starts at noon(), so range edges and the undo window are exact
 * to the millisecond. Confirmations are answered through answerNext(). Where it matters that a
 * change is stored, a second context from makeContext() reads it back.
 */
#include "FixedClock.h"
#include "Pages/HistoryModel.h"
#include "Pages/HistoryRow.h"
#include "Pages/LazyList.h"
#include "Pages/PendingDeletion.h"
#include "Pages/SearchBox.h"
#include "Pages/WendlowHistoryView.h"
#include "Services/AppActions.h"
#include "Services/AppTheme.h"
#include "Services/HistoryStore.h"
#include "Session/DictationSession.h"
#include "SessionFixture.h"
#include "Store/AudioFiles.h"
#include "Store/Dictation.h"
#include "Store/KeepHistory.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "StoreWriteLock.h"
#include "Surfaces/Brand.h"
#include "Surfaces/Confirmation.h"
#include "Surfaces/SegmentedControl.h"
#include "Surfaces/TextTone.h"
#include "TestEnvironment.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QAbstractButton>
#include <QToolButton>
#include <QAbstractButton>
#include <QToolButton>

namespace {

// Noon of a weekday in March, in local time: far from a change of daylight saving time.
QDateTime noon()
{
    return QDateTime(QDate(2024, 3, 13), QTime(12, 0));
}

// Keeps the order of the records, so a comparison with a list of texts checks the sorting as well
// as the membership.
QStringList textsOf(const QList<Dictation *> &records)
{
    QStringList texts;
    for (const Dictation *record : records)
        texts.append(record->text());
    return texts;
}

} // namespace

// Qt Test runs init(), the test and cleanup() for each test function and again for each row of its
// _data table, so no row sees the records, picks or clock of another. The members below are
// rebuilt each time; a page is instead a local of its test, and so is gone before cleanup() takes
// down the session and context it was given.
class tst_WendlowHistoryView : public QObject
{
    Q_OBJECT

    std::unique_ptr<SessionFixture> m_fixture;
    // Made by the fixture, and so reset before it in cleanup(). The page borrows its retries(),
    // and one test its downloads().
    std::unique_ptr<DictationSession> m_session;
    // Stands in for the time of day and for the passing of time: tests move it with advance(),
    // sleep() and setNow(). Moving it runs no timer, which is why tests call check() on a pending
    // deletion themselves.
    std::unique_ptr<FixedClock> m_clock;
    // Holds the Undo action that the Edit menu test triggers. The handlers are left empty, as no
    // test here relies on them.
    std::unique_ptr<AppActions> m_actions;

    // The same context the page is built on, so a record added or changed here reaches the page
    // without a reload. To learn what is really stored, ask a new context from makeContext()
    // instead.
    ModelContext &context() { return m_fixture->container().mainContext(); }

    // Inserts a record but does not save it: the caller saves once after adding its whole set. The
    // pointer that comes back is for reading the id or file name, and belongs to no one in the
    // test. A typed record gets no recording even with withRecording left true; pass false to make
    // a failed or cancelled one whose recording is gone.
    Dictation *add(const QString &text, const QDateTime &date, DictationStatus status = DictationStatus::typed,
                   const std::optional<QString> &original = std::nullopt, bool withRecording = true)
    {
        std::optional<QString> recording;
        // Writes a real file, so tests can check on disk whether a deletion took the recording.
        // The name it returns goes into the record, and is what audioFileName() gives back.
        if (status != DictationStatus::typed && withRecording)
            recording = AudioFiles::save(TinyModels::noise(0.5), 16000);
        auto *record = new Dictation({QUuid::createUuid(), date, text, original, status, recording, 0.5});
        context().insert(record);
        return record;
    }

    // The size is fixed because the page's layout is measured in one test and clicked by position
    // in another. Showing the page and running the event loop once gives it its layout and first
    // rows, so rowFor() can be used straight away.
    std::unique_ptr<WendlowHistoryView> makePage()
    {
        auto page = std::make_unique<WendlowHistoryView>(context(), m_session->retries());
        page->resize(760, 620);
        page->show();
        QCoreApplication::processEvents();
        return page;
    }

    // Empty until a confirmation has been asked. Tests read it with -> right after the click that
    // must ask, with the answer already set by answerNext().
    std::optional<Confirmation::Question> m_asked;

    // The confirmations that follow are answered with this, and the last question is kept.
    void answerNext(bool answer)
    {
        // The answer stays in force for every later question until the next call, not for one
        // question alone. The handler holds this, so cleanup() has to remove it before the test
        // object goes.
        Confirmation::setAnswerForTesting([this, answer](const Confirmation::Question &question) {
            m_asked = question;
            return answer;
        });
    }

    // Lets the page follow the model (it redraws once per turn of the event loop).
    static void settle() { QCoreApplication::processEvents(); }

private Q_SLOTS:
    void init()
    {
        // The clock comes first so that the fixture, the session and the pages made after it start
        // at noon() instead of the computer's time.
        m_clock = std::make_unique<FixedClock>(noon());
        m_fixture = std::make_unique<SessionFixture>();
        m_session = m_fixture->makeSession();
        m_actions = std::make_unique<AppActions>(AppActions::Handlers{});
        // This setting and the temporary flag are static and outlive a test. notes() changes both,
        // so they are put back here for whatever runs next.
        KeepHistory::setCurrent(KeepHistory::forever);
        HistoryStore::setTemporary(false);
        // By default a question is answered with no: a test that means to delete has to say so
        // with answerNext(true).
        answerNext(false);
    }

    void cleanup()
    {
        // Taken down in the reverse order of init(): the session before the fixture that made it,
        // and the clock last, so that anything that asks for the time while it is torn down still
        // gets the fixed one.
        m_actions.reset();
        m_session.reset();
        m_fixture.reset();
        m_clock.reset();
        Confirmation::setAnswerForTesting({});
        m_asked.reset();
    }

    // The period picker is 250 wide, beside a search box that takes the rest, and each of its
    // segments shows its text whole; a row's date is in the caption style.
    void periodPickerAndDateSizes()
    {
        add(QStringLiteral("now"), noon());
        QVERIFY(context().save());
        auto page = makePage();
        settle();
        SegmentedControl *picker = page->periodPicker();
        QCOMPARE(picker->width(), 250);
        for (int i = 0; i < 4; ++i) {
            const QAbstractButton *segment = picker->segment(i);
            // The 8 pixels are room beyond the bare text, so that a segment that just fits its
            // letters without any margin fails too. The text of the failing segment is printed,
            // since the loop would not show which one it was.
            QVERIFY2(segment->width() >= QFontMetrics(segment->font()).horizontalAdvance(segment->text()) + 8,
                     qPrintable(segment->text()));
        }
        const auto rows = page->findChildren<HistoryRow *>();
        QVERIFY(!rows.isEmpty());
        const QFont date = rows.first()->dateLabel()->font();
        // QFontInfo gives the size that is really used, in pixels, so the two fonts compare equal
        // whether their size was set in points or in pixels.
        QCOMPARE(QFontInfo(date).pixelSize(), QFontInfo(Brand::Font::caption()).pixelSize());
        QCOMPARE(date.weight(), Brand::Font::caption().weight());
    }

    // The sentences are made here, while the table is filled, and sentences() merely compares.
    // These functions need nothing but their arguments, so no page or store is involved.
    void sentences_data()
    {
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("expected");
        QTest::newRow("summary, selecting") << HistoryModel::summaryText(true, 2, true, 9)
                                            << "2 selected. Click dictations to pick them.";
        // One match takes the singular, while none and several take the plural; the next row has 0
        // for that reason, and the titles further down do the same with 1 and 12.
        QTest::newRow("summary, one match") << HistoryModel::summaryText(false, 0, true, 1) << "1 match";
        QTest::newRow("summary, no match") << HistoryModel::summaryText(false, 0, true, 0) << "0 matches";
        QTest::newRow("summary, unfiltered")
            << HistoryModel::summaryText(false, 0, false, 4)
            << "Saved as text on this computer only. Click Copy, then paste where you meant it to go.";
        QTest::newRow("empty, nothing stored") << HistoryModel::emptyText(true, true) << "No dictations yet.";
        QTest::newRow("empty, search") << HistoryModel::emptyText(false, false)
                                       << "Nothing matches. Try fewer words or a longer time range.";
        QTest::newRow("empty, range") << HistoryModel::emptyText(true, false) << "No dictations in this time range.";
        QTest::newRow("title, one") << HistoryModel::deleteSelectedTitle(1) << "Delete 1 dictation?";
        QTest::newRow("title, several") << HistoryModel::deleteSelectedTitle(12) << "Delete 12 dictations?";
        QTest::newRow("warning") << HistoryModel::temporaryWarning("help@example.com")
                                 << "Wendlow couldn’t open its History file, so dictations are kept only until you "
                                    "quit. Quit and reopen Wendlow; if this keeps happening, email help@example.com.";
    }

    void sentences()
    {
        QFETCH(QString, sentence);
        QFETCH(QString, expected);
        QCOMPARE(sentence, expected);
    }

    // The time ranges at their edges, on the local calendar of a fixed clock.
    void periods_data()
    {
        // The range travels as an int, which is also the index of its segment in the picker, so
        // the test can click segment(period) directly.
        QTest::addColumn<int>("period");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<bool>("listed");
        // Qt Test fills the table before init() has run, so there is no FixedClock yet and the
        // dates must come from noon() itself.
        const QDateTime now = noon();
        const QDateTime midnight = now.date().startOfDay();
        // Today is a calendar day, not the last 24 hours: 23:59 on the 12th is out although it is
        // barely 12 hours before noon on the 13th, and 00:00 on the 13th is in.
        QTest::newRow("today: 23:59 yesterday") << int(HistoryPeriod::today) << midnight.addSecs(-60) << false;
        QTest::newRow("today: 00:00 today") << int(HistoryPeriod::today) << midnight << true;
        QTest::newRow("today: a minute ago") << int(HistoryPeriod::today) << now.addSecs(-60) << true;
        // A week is counted back from the present moment, not from midnight. With the clock at
        // noon on 13 March it starts at noon on 6 March: 13:00 that day is in, noon itself is in,
        // and 11:00 is out.
        QTest::newRow("week: 6 days 23 hours") << int(HistoryPeriod::week) << now.addDays(-7).addSecs(3600) << true;
        QTest::newRow("week: exactly 7 days") << int(HistoryPeriod::week) << now.addDays(-7) << true;
        QTest::newRow("week: 7 days 1 hour") << int(HistoryPeriod::week) << now.addDays(-7).addSecs(-3600) << false;
        QTest::newRow("month: 29 days") << int(HistoryPeriod::month) << now.addDays(-29) << true;
        // One minute before noon on 12 February, as 2024 has a 29 February. The month is thus 30
        // days back from now and not a calendar month.
        QTest::newRow("month: 30 days 1 minute") << int(HistoryPeriod::month) << now.addDays(-30).addSecs(-60)
                                                 << false;
        QTest::newRow("all: years ago") << int(HistoryPeriod::all) << now.addYears(-3) << true;
    }

    void periods()
    {
        QFETCH(int, period);
        QFETCH(QDateTime, date);
        QFETCH(bool, listed);
        add(QStringLiteral("then"), date);
        // A second record at the present moment is inside every range, so a list that came out
        // empty by mistake cannot pass for one that left the old record out.
        add(QStringLiteral("now"), noon());
        QVERIFY(context().save());
        auto page = makePage();
        page->periodPicker()->segment(period)->click();
        settle();
        // Newest first, whatever the order of insertion: "then" was added before "now" and still
        // comes after it.
        const QStringList expected = listed ? QStringList{"now", "then"} : QStringList{"now"};
        QCOMPARE(textsOf(page->model().entries()), expected);
        // The widest range filters nothing, so the summary is the general sentence and has no
        // count to compare.
        if (period != int(HistoryPeriod::all))
            QCOMPARE(page->summaryLabel()->text(), listed ? QStringLiteral("2 matches") : QStringLiteral("1 match"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("summary");
        // Blanks hold no word to look for, so the three records stay listed, yet the field is not
        // empty: the summary counts matches and the clear button shows.
        QTest::newRow("blanks only: filters nothing, yet a search")
            << " \t " << QStringList{"Lunch at the Café Noir", "Send the report to Maria", "meeting notes"}
            << "3 matches";
        // Each word is looked for on its own, so their order in the text does not matter. The last
        // row is the other side of this: "maria" and "lunch" are both found, but in different
        // records, and a record must hold both.
        QTest::newRow("two words, either order") << "maria send" << QStringList{"Send the report to Maria"}
                                                 << "1 match";
        QTest::newRow("without accents finds the accent") << "cafe" << QStringList{"Lunch at the Café Noir"}
                                                          << "1 match";
        QTest::newRow("inside a longer word, any case") << "EPOR" << QStringList{"Send the report to Maria"}
                                                        << "1 match";
        // The shown text is "meeting notes"; "minutes" is only in the original, which the search
        // covers as well.
        QTest::newRow("a word only as heard before cleanup") << "minutes" << QStringList{"meeting notes"}
                                                             << "1 match";
        QTest::newRow("one word missing") << "maria lunch" << QStringList{} << "0 matches";
    }

    void search()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, listed);
        QFETCH(QString, summary);
        // Added from oldest to newest, so the expected lists in the table, newest first, are the
        // reverse of this order.
        add(QStringLiteral("meeting notes"), noon().addSecs(-300), DictationStatus::typed,
            QStringLiteral("meeting minutes"));
        add(QStringLiteral("Send the report to Maria"), noon().addSecs(-200));
        add(QStringLiteral("Lunch at the Café Noir"), noon().addSecs(-100));
        QVERIFY(context().save());
        auto page = makePage();
        // Typed key by key into the field, so the test covers the way from the keyboard to the
        // model and not just the filter.
        QTest::keyClicks(page->searchBox()->field(), search);
        settle();
        QVERIFY(page->searchBox()->clearButton()->isVisibleTo(page.get()));
        QCOMPARE(textsOf(page->model().entries()), listed);
        QCOMPARE(page->summaryLabel()->text(), summary);
        QCOMPARE(page->showsEmptyState(), listed.isEmpty());
        if (listed.isEmpty())
            QCOMPARE(page->emptyLabel()->text(), HistoryModel::emptyText(false, true));

        page->searchBox()->clearButton()->click();
        settle();
        // Clearing has to bring back the full list and hide its own button, also after a search
        // that matched nothing.
        QCOMPARE(page->model().entries().size(), 3);
        QVERIFY(!page->searchBox()->clearButton()->isVisibleTo(page.get()));
    }

    void searchMarksEveryPlaceAsFormats()
    {
        add(QStringLiteral("  Café, then the CAFE again, and <b>&amp; cafe  "), noon().addSecs(-100),
            DictationStatus::typed, QStringLiteral("coffee"));
        // The newer of the two, which makes it the first entry while no search is set.
        add(QStringLiteral("<b>&amp;"), noon().addSecs(-50));
        QVERIFY(context().save());
        auto page = makePage();
        // Markup in a dictation is text: it shows literally and nothing is made bold by it.
        const Dictation *markup = page->model().entries().first();
        MarkedText *plain = page->rowFor(markup->id())->textView();
        QCOMPARE(plain->text(), QStringLiteral("<b>&amp;"));
        QVERIFY(plain->marks().isEmpty());
        // A bold weight here would mean that the b tag had been read as HTML. The plain text above
        // would miss that, as it could have been escaped in one place and not in another.
        QCOMPARE(plain->document()->begin().charFormat().fontWeight(), int(QFont::Normal));

        page->searchBox()->field()->setText(QStringLiteral("cafe"));
        settle();
        const Dictation *cafe = page->model().entries().first();
        MarkedText *text = page->rowFor(cafe->id())->textView();
        QCOMPARE(text->text(), QStringLiteral("Café, then the CAFE again, and <b>&amp; cafe"));
        // Marks are a start and a length in the trimmed text: the first is at 0, not at 2 where
        // the untrimmed text has it. "CAFE" starts at 15 and the last "cafe" at 40, counting the
        // characters of the markup one by one. The length of 4 holds for "Café" too, although the
        // search had no accent.
        QCOMPARE(text->marks(), (QList<MarkedText::Mark>{{0, 4}, {15, 4}, {40, 4}}));
        QTextCursor cursor(text->document());
        // charFormat() of a cursor describes the character before it: position 16 reads the C at
        // 15, the first of the second mark, and position 24 reads the i of "again", which is
        // outside the marks.
        cursor.setPosition(16);
        QCOMPARE(cursor.charFormat().background().color(), MarkedText::markFormat().background().color());
        cursor.setPosition(24);
        QCOMPARE(cursor.charFormat().background().style(), Qt::NoBrush);

        // Found only among the words as heard: listed, nothing marked.
        page->searchBox()->field()->setText(QStringLiteral("coffee"));
        settle();
        QCOMPARE(page->model().entries().size(), 1);
        QVERIFY(page->rowFor(cafe->id())->textView()->marks().isEmpty());
    }

    void rowsByStatus()
    {
        // The original differs from the text by one letter, so the clipboard shows which of the
        // two a copy took.
        add(QStringLiteral("typed"), noon().addSecs(-400), DictationStatus::typed, QStringLiteral("tiped"));
        Dictation *failed = add(QString(), noon().addSecs(-300), DictationStatus::failed);
        // The empty braces leave the original unset, and false leaves out the recording. The file
        // name is then missing from the record itself, rather than naming a file that was removed.
        Dictation *failedGone = add(QString(), noon().addSecs(-200), DictationStatus::failed, {}, false);
        Dictation *cancelled = add(QString(), noon().addSecs(-100), DictationStatus::cancelled);
        add(QString(), noon().addSecs(-50), DictationStatus::cancelled, {}, false);
        QVERIFY(context().save());
        auto page = makePage();
        // The cancelled dictation whose recording is gone is not listed, nor counted.
        QCOMPARE(page->model().entries().size(), 4);

        HistoryRow *row = page->rowFor(failed->id());
        // The same button carries a different action for each status: Try Again when failed,
        // Restore when cancelled, and a copy of the text when typed.
        QCOMPARE(row->actionButton()->text(), QStringLiteral("Try Again"));
        QVERIFY(row->actionButton()->isEnabled());
        QCOMPARE(row->bodyLabel()->text(), HistoryModel::failedBody());
        QCOMPARE(page->rowFor(cancelled->id())->actionButton()->text(), QStringLiteral("Restore"));
        // A failed dictation without its recording is listed, with Try Again disabled everywhere.
        HistoryRow *gone = page->rowFor(failedGone->id());
        QVERIFY(!gone->actionButton()->isEnabled());
        // Made without a parent, so the test owns the menu and must free it.
        std::unique_ptr<QMenu> menu(gone->makeContextMenu(nullptr));
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Try Again"));
        QVERIFY(!menu->actions().first()->isEnabled());
        QCOMPARE(menu->actions().last()->text(), QStringLiteral("Delete"));

        // The last entry is the oldest, the typed record from 400 seconds before noon.
        HistoryRow *typed = page->rowFor(page->model().entries().last()->id());
        std::unique_ptr<QMenu> typedMenu(typed->makeContextMenu(nullptr));
        // The second item is there to copy the words as heard, which this record has because it
        // was added with an original.
        QCOMPARE(typedMenu->actions().at(1)->text(), HistoryRow::copyOriginalTitle());
        typedMenu->actions().at(1)->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("tiped"));
        typed->actionButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("typed"));
        settle();
        QCOMPARE(typed->actionButton()->text(), QStringLiteral("Copied"));

        // Delete All takes the hidden cancelled dictation too.
        answerNext(true);
        // Five records were added and four are listed, so a count of 0 shows that the deletion
        // goes by the store and not by the list. Both saved recordings are gone at once: Delete
        // All opens no undo window.
        page->deleteAllButton()->click();
        QCOMPARE(m_asked->title, HistoryModel::deleteAllTitle());
        QCOMPARE(context().count<Dictation>(), 0);
        QVERIFY(QDir(AudioFiles::folder()).entryList(QDir::Files).isEmpty());
    }

    void copySelectedOldestFirst()
    {
        add(QStringLiteral("\n  older text  "), noon().addSecs(-300));
        // A failed dictation has no text to copy. It stands between the two others so that an
        // empty part left in by mistake would show up as extra blank lines.
        Dictation *failed = add(QString(), noon().addSecs(-200), DictationStatus::failed);
        add(QStringLiteral("newer text\n"), noon().addSecs(-100));
        QVERIFY(context().save());
        auto page = makePage();
        page->selectButton()->click();
        settle();
        page->selectAllButton()->click();
        settle();
        QVERIFY(page->model().isPicked(failed->id()));
        page->copySelectedButton()->click();
        // Each text is trimmed and the parts are joined with one blank line. The list runs from
        // newest to oldest, so the copy turns it round. The failed record is picked, yet adds
        // nothing.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("older text\n\nnewer text"));
        // Copying leaves the selection as it is, unlike Delete Selected, which ends the mode.
        QVERIFY(page->model().isSelecting());
    }

    // Select All or None and the count of Delete Selected go by the listed dictations: a pick
    // that the search hides neither counts nor is deleted.
    void picksHiddenBySearch()
    {
        Dictation *apple = add(QStringLiteral("apple pie"), noon().addSecs(-300));
        Dictation *apricot = add(QStringLiteral("apricot jam"), noon().addSecs(-200));
        Dictation *banana = add(QStringLiteral("banana bread"), noon().addSecs(-100));
        QVERIFY(context().save());
        auto page = makePage();
        page->selectButton()->click();
        settle();
        page->rowFor(banana->id())->toggle();
        page->rowFor(apple->id())->toggle();
        settle();
        // Two of three are picked, so the button still offers the rest.
        QCOMPARE(page->selectAllButton()->text(), QStringLiteral("Select All"));

        // Lists the apple and the apricot. Now two records are picked and two are listed, but they
        // are not the same two, so comparing the numbers alone would wrongly give Select None.
        QTest::keyClicks(page->searchBox()->field(), QStringLiteral("ap"));
        settle();
        // Two listed, one picked, and the hidden banana pick does not make the sets look equal.
        QCOMPARE(page->selectAllButton()->text(), QStringLiteral("Select All"));
        QCOMPARE(page->summaryLabel()->text(), QStringLiteral("1 selected. Click dictations to pick them."));
        page->selectAllButton()->click();
        settle();
        QCOMPARE(page->selectAllButton()->text(), QStringLiteral("Select None"));
        // Select All replaces the picks with what is listed, so the banana picked earlier is
        // dropped and cannot be deleted unseen later.
        QVERIFY(!page->model().isPicked(banana->id()));

        // Takes the apricot out again, which leaves the apple as the one pick that Delete Selected
        // asks about.
        page->rowFor(apricot->id())->toggle();
        settle();
        answerNext(true);
        page->deleteSelectedButton()->click();
        QCOMPARE(m_asked->title, QStringLiteral("Delete 1 dictation?"));
        QCOMPARE(textsOf(m_fixture->records(DictationStatus::typed)), (QStringList{"apricot jam", "banana bread"}));
        settle();
        QVERIFY(!page->model().isSelecting());
    }

    void selectionModeRow()
    {
        Dictation *record = add(QStringLiteral("pick me"), noon());
        QVERIFY(context().save());
        auto page = makePage();
        page->selectButton()->click();
        settle();
        HistoryRow *row = page->rowFor(record->id());
        QVERIFY(row->checkMark()->isVisibleTo(row));
        QVERIFY(!row->actionButton()->isVisibleTo(row));
        // The click lands near the right edge, away from the check mark and most of the text: in
        // this mode the whole row is the target.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 20, row->height() / 2));
        settle();
        QVERIFY(page->model().isPicked(record->id()));
        // The text view's viewport gets mouse events of its own, so a click on the words has to be
        // passed on to the row. It toggles the pick back off.
        QTest::mouseClick(row->textView()->viewport(), Qt::LeftButton);
        settle();
        QVERIFY(!page->model().isPicked(record->id()));

        // For a screen reader the row acts as one button whose value tells the pick, and its press
        // action does the same as a click. The value is read again after settle() to see that it
        // follows.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(row);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("Not selected"));
        QVERIFY(accessible->text(QAccessible::Name).endsWith(QStringLiteral(", pick me")));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        settle();
        QVERIFY(page->model().isPicked(record->id()));
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("Selected"));

        page->doneButton()->click();
        settle();
        // Done drops the picks along with the mode, so the next selection starts empty.
        QVERIFY(!page->model().isPicked(record->id()));
        QVERIFY(row->actionButton()->isVisibleTo(row));
    }

    void undoBringsTheSameRecordBack()
    {
        Dictation *failed = add(QStringLiteral("unheard"), noon(), DictationStatus::failed);
        // The id and the file name are copied before the deletion, because afterwards the record
        // is no longer in the context to be asked.
        const QUuid id = failed->id();
        const QString recording = *failed->audioFileName();
        QVERIFY(context().save());
        auto page = makePage();
        page->rowFor(id)->deleteButton()->click();
        settle();
        // The record leaves the store at once, while its recording stays on disk until the window
        // ends. That is what lets Undo bring back a dictation that can still be tried again.
        QCOMPARE(context().count<Dictation>(), 0);
        QVERIFY(page->undoBanner()->isVisibleTo(page.get()));
        QCOMPARE(page->undoBannerLabel()->text(), HistoryModel::deletedBannerText(noon()));
        QVERIFY(AudioFiles::exists(recording));

        // 9 of the 10 seconds have passed, so check() must leave the deletion pending.
        m_clock->advance(9000);
        page->model().pendingDeletion()->check();
        page->undoButton()->click();
        settle();
        const auto records = m_fixture->records(DictationStatus::failed);
        QCOMPARE(records.size(), 1);
        // Undo restores the id, the text and the file name, so whatever refers to the record by
        // id, such as rowFor() below, finds it again.
        QCOMPARE(records.first()->id(), id);
        QCOMPARE(records.first()->text(), QStringLiteral("unheard"));
        QCOMPARE(records.first()->audioFileName(), std::optional<QString>(recording));
        QVERIFY(!page->undoBanner()->isVisibleTo(page.get()));
        QVERIFY(page->rowFor(id)->actionButton()->isEnabled());
        // Stored, not just in memory.
        QCOMPARE(m_fixture->container().makeContext()->count<Dictation>(), 1);
    }

    void undoFromTheEditMenu()
    {
        Dictation *record = add(QStringLiteral("keep me"), noon());
        QVERIFY(context().save());
        auto page = makePage();
        page->rowFor(record->id())->deleteButton()->click();
        settle();
        // A focused search field keeps its own Undo.
        page->activateWindow();
        // Keyboard focus needs an active window: without this wait focusWidget() could still be
        // null and the Undo would have no field to go to.
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        QTest::keyClicks(page->searchBox()->field(), QStringLiteral("xy"));
        page->searchBox()->field()->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() == page->searchBox()->field(); }));
        // The Edit menu's Undo follows the focus. With the search field focused it takes back
        // typing there, and the deletion stays pending; with the focus on a button it brings the
        // dictation back.
        m_actions->undo->trigger();
        QVERIFY(page->searchBox()->text() != QStringLiteral("xy"));
        QVERIFY(page->model().pendingDeletion());

        page->undoButton()->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return QApplication::focusWidget() == page->undoButton(); }));
        m_actions->undo->trigger();
        settle();
        QVERIFY(!page->model().pendingDeletion());
        QCOMPARE(context().count<Dictation>(), 1);
    }

    void windowEndsAfterTenSeconds()
    {
        // Ten seconds before noon is 11:59:50, so the two records differ even in the minute. The
        // banner text checked below can therefore tell which deletion it speaks of.
        Dictation *first = add(QString(), noon().addSecs(-10), DictationStatus::cancelled);
        Dictation *second = add(QString(), noon(), DictationStatus::failed);
        const QString firstRecording = *first->audioFileName();
        const QString secondRecording = *second->audioFileName();
        QVERIFY(context().save());
        auto page = makePage();

        page->rowFor(first->id())->deleteButton()->click();
        // A second deletion makes the first final at once.
        page->rowFor(second->id())->deleteButton()->click();
        settle();
        QVERIFY(!AudioFiles::exists(firstRecording));
        QCOMPARE(page->undoBannerLabel()->text(), HistoryModel::deletedBannerText(noon()));

        // Taken after the second deletion, as a new deletion has its own pending object and the
        // first one's is finished.
        PendingDeletion *pending = page->model().pendingDeletion();
        // 9999 ms leaves the window open and one more ms, 10000 in total, ends it: the limit
        // itself no longer counts as inside.
        m_clock->advance(9999);
        pending->check();
        QVERIFY(AudioFiles::exists(secondRecording));
        QVERIFY(page->undoBanner()->isVisibleTo(page.get()));
        m_clock->advance(1);
        pending->check();
        settle();
        QVERIFY(!AudioFiles::exists(secondRecording));
        QVERIFY(!page->undoBanner()->isVisibleTo(page.get()));
        // The record was already gone from the store when it was deleted. The end of the window
        // removes the recording and the way back.
        QCOMPARE(m_fixture->container().makeContext()->count<Dictation>(), 0);
    }

    // The list follows what it shows: a speech model's download, tick by tick, hands no row to
    // the list's factory again; a retry of one of its records does.
    void aDownloadLeavesTheRowsAlone()
    {
        Dictation *failed = add(QStringLiteral("unheard"), noon(), DictationStatus::failed);
        add(QStringLiteral("typed"), noon().addSecs(-60));
        QVERIFY(context().save());
        auto page = makePage();
        // Lets the first fill of the list finish before the spy is attached, or that refresh would
        // be counted as one caused by the download.
        settle();
        QSignalSpy refreshed(page->list(), &LazyList::refreshed);
        SpeechModelDownloads &downloads = m_session->downloads();
        QSignalSpy ticks(&downloads, &SpeechModelDownloads::changed);
        downloads.startDownload(SpeechModel::parakeetV3);
        // The download is over when no model is named as downloading. The macro runs the event
        // loop while it waits, so the page has its chance to react to each tick.
        QTRY_COMPARE_WITH_TIMEOUT(downloads.downloadingModel(), std::nullopt, 60000);
        // Without at least two ticks the count of 0 refreshes below would prove nothing.
        QVERIFY(ticks.count() >= 2);
        settle();
        QCOMPARE(refreshed.count(), 0);

        m_session->retries().retry(failed, false);
        // Waits until the retry has ended, whatever came of it: the change of the record's state
        // is what must refresh the list.
        QTRY_VERIFY_WITH_TIMEOUT(m_session->retries().retrying().isEmpty(), 60000);
        QVERIFY(refreshed.count() >= 1);
    }

    void windowOutlivesThePage()
    {
        Dictation *record = add(QString(), noon(), DictationStatus::failed);
        const QString recording = *record->audioFileName();
        QVERIFY(context().save());
        auto page = makePage();
        page->rowFor(record->id())->deleteButton()->click();
        // A QPointer turns null when its object is destroyed. It is thus still set after
        // page.reset() only if the pending deletion does not go down with the page.
        QPointer<PendingDeletion> pending = page->model().pendingDeletion();
        page.reset();
        QVERIFY(pending);
        m_clock->advance(UndoWindow::lengthMs);
        pending->check();
        QVERIFY(!AudioFiles::exists(recording));
        // Once the window has ended the object goes away by itself, possibly in a later turn of
        // the event loop, hence the wait.
        QTRY_VERIFY(!pending);
    }

    // The window is the time the user has with the Undo, the time the computer is awake: a
    // suspend neither ends it nor leaves an Undo that no longer works, and after the wake the rest
    // of the window follows. The banner shows exactly while Undo brings the dictation back.
    void aSuspendKeepsTheRestOfTheWindow_data()
    {
        QTest::addColumn<qint64>("before"); // awake before the suspend
        QTest::addColumn<qint64>("asleep");
        QTest::addColumn<qint64>("after"); // awake after the wake
        QTest::addColumn<bool>("open");
        // An hour in milliseconds, the unit of the clock. The plain numbers in the rows are cast
        // to qint64 because Qt Test wants the type of the column exactly.
        constexpr qint64 hour = 3600 * 1000;
        QTest::addRow("asleep at once for an hour") << qint64(0) << hour << qint64(0) << true;
        // 3000 + 6999 = 9999 ms awake, one short of the limit, so the window is open; the hour
        // asleep is not counted. The next row has 7000 instead, which makes 10000 and ends it.
        QTest::addRow("3 s, an hour asleep, then 6.999 s") << qint64(3000) << hour << qint64(6999) << true;
        QTest::addRow("3 s, an hour asleep, then 7 s") << qint64(3000) << hour << qint64(7000) << false;
        QTest::addRow("9.999 s, a day asleep") << qint64(9999) << 24 * hour << qint64(0) << true;
        QTest::addRow("10 s awake, no sleep") << qint64(10000) << qint64(0) << qint64(0) << false;
    }

    void aSuspendKeepsTheRestOfTheWindow()
    {
        QFETCH(qint64, before);
        QFETCH(qint64, asleep);
        QFETCH(qint64, after);
        QFETCH(bool, open);
        Dictation *failed = add(QStringLiteral("unheard"), noon(), DictationStatus::failed);
        const QUuid id = failed->id();
        const QString recording = *failed->audioFileName();
        QVERIFY(context().save());
        auto page = makePage();
        page->rowFor(id)->deleteButton()->click();
        settle();
        PendingDeletion *pending = page->model().pendingDeletion();
        QVERIFY(pending);

        m_clock->advance(before);
        pending->check();
        // After 10 seconds awake the first check() has already ended the deletion, so there is
        // nothing left to suspend and the old pointer must not be used again. The other rows get
        // past this point.
        if (page->model().pendingDeletion()) {
            // Moves the clock on by time that is not spent awake, unlike advance().
            m_clock->sleep(asleep);
            // What the timer does at the wake, and again once the rest has passed.
            pending->check();
            m_clock->advance(after);
            if (page->model().pendingDeletion())
                pending->check();
        }
        settle();
        // The banner and the recording must agree in every row: a banner without a recording would
        // offer an Undo that cannot restore it.
        QCOMPARE(page->undoBanner()->isVisibleTo(page.get()), open);
        QCOMPARE(AudioFiles::exists(recording), open);
        if (open) {
            // With the window open, Undo has to really work, so the row goes on to use it.
            page->undoButton()->click();
            settle();
            const auto records = m_fixture->records(DictationStatus::failed);
            QCOMPARE(records.size(), 1);
            QCOMPARE(records.first()->id(), id);
            QVERIFY(AudioFiles::exists(recording));
        }
        QCOMPARE(m_fixture->container().makeContext()->count<Dictation>(), open ? 1 : 0);
    }

    // A store that cannot be written never loses a recording whose record it still holds.
    void deletingWhileTheStoreIsLocked()
    {
        Dictation *failed = add(QString(), noon().addSecs(-300), DictationStatus::failed);
        Dictation *cancelled = add(QString(), noon().addSecs(-200), DictationStatus::cancelled);
        Dictation *single = add(QString(), noon().addSecs(-100), DictationStatus::failed);
        // The names are read now, since the records are deleted one by one below.
        const QStringList recordings{*failed->audioFileName(), *cancelled->audioFileName(),
                                     *single->audioFileName()};
        QVERIFY(context().save());
        auto page = makePage();
        {
            // Blocks writing to the store until the end of this scope. isHeld() is checked first,
            // so that a lock that was not obtained is reported as such and not as a lost
            // recording.
            const StoreWriteLock lock(m_fixture->container().storePath());
            QVERIFY(lock.isHeld());
            page->rowFor(single->id())->deleteButton()->click();
            // Ends the undo window at once. This is where the recording would normally be removed,
            // but the deletion of its record has not reached the store.
            m_clock->advance(UndoWindow::lengthMs);
            page->model().pendingDeletion()->check();
            page->selectButton()->click();
            settle();
            page->rowFor(failed->id())->toggle();
            answerNext(true);
            page->deleteSelectedButton()->click();
            answerNext(true);
            // The third way to delete, after the single row and the selection; each of them has to
            // hold its recordings back.
            page->deleteAllButton()->click();
            for (const QString &recording : recordings)
                QVERIFY2(AudioFiles::exists(recording), qPrintable(recording));
            // A new context reads what is stored: all three records are still there, so their
            // recordings must be too, or a restart would show dictations with no sound behind
            // them.
            QCOMPARE(m_fixture->container().makeContext()->count<Dictation>(), 3);
        }
        // Once the store can be written again, the deletions are saved with the next save.
        QVERIFY(context().save());
        QCOMPARE(m_fixture->container().makeContext()->count<Dictation>(), 0);
    }

    void followsTheStore()
    {
        auto page = makePage();
        QVERIFY(page->showsEmptyState());
        QCOMPARE(page->emptyLabel()->text(), QStringLiteral("No dictations yet."));
        // Nothing is stored, so there is nothing to select or delete.
        QVERIFY(!page->selectButton()->isEnabled());
        QVERIFY(!page->deleteAllButton()->isEnabled());

        add(QStringLiteral("older"), noon().addSecs(-60));
        context().save();
        settle();
        Dictation *newest = add(QStringLiteral("newest"), noon());
        context().save();
        settle();
        QCOMPARE(textsOf(page->model().entries()), (QStringList{"newest", "older"}));
        QVERIFY(page->rowFor(newest->id()));
        // Not saved on purpose: the row follows the record in the context, not just the store.
        newest->setText(QStringLiteral("changed"));
        settle();
        QCOMPARE(page->rowFor(newest->id())->textView()->text(), QStringLiteral("changed"));

        // An empty range with a full store: Select… is off, Delete All… is not.
        m_clock->setNow(noon().addDays(2));
        // The clock now stands at noon on the 15th and both records are from the 13th, so the
        // range is empty. Selecting goes by what is listed and is off, while Delete All goes by
        // the store, which still has two.
        page->periodPicker()->segment(int(HistoryPeriod::today))->click();
        settle();
        QVERIFY(page->showsEmptyState());
        QCOMPARE(page->emptyLabel()->text(), QStringLiteral("No dictations in this time range."));
        QVERIFY(!page->selectButton()->isEnabled());
        QVERIFY(page->deleteAllButton()->isEnabled());
    }

    // A switch between light and dark reaches the search field, the period picker and the red
    // of the destructive buttons, which a disabled button does not keep.
    void followsAChangeOfAppearance()
    {
        auto page = makePage();
        // The palette belongs to the application and init() does not reset it, so it is kept here
        // and set back at the end for the tests that follow.
        const QPalette before = QApplication::palette();
        for (const QPalette &palette : {AppTheme::darkPalette(), AppTheme::lightPalette()}) {
            QApplication::setPalette(palette);
            settle();
            QCOMPARE(page->searchBox()->field()->palette().color(QPalette::Text), palette.color(QPalette::Text));
            QAbstractButton *today = page->periodPicker()->segment(int(HistoryPeriod::today));
            // The colour is read from the painted picture, because a widget can have the right
            // palette and still paint from an old one. The fourth pixel from the right, half way
            // down, shows the background and not the text.
            const QImage picture = today->grab().toImage();
            QCOMPARE(QColor(picture.pixel(picture.width() - 4, picture.height() / 2)),
                     palette.color(QPalette::Button));
            // The store is empty, so the button is disabled, but its palette holds a colour for
            // each state. Both are checked: the ordinary grey while disabled, and the danger
            // colour of the current appearance for when it is active.
            QVERIFY(!page->deleteAllButton()->isEnabled());
            QCOMPARE(page->deleteAllButton()->palette().color(QPalette::Disabled, QPalette::ButtonText),
                     palette.color(QPalette::Disabled, QPalette::ButtonText));
            QCOMPARE(page->deleteAllButton()->palette().color(QPalette::Active, QPalette::ButtonText),
                     TextTone::color(TextTone::Danger, TextTone::isDark(palette)));
        }
        QApplication::setPalette(before);
    }

    void notes()
    {
        // Both set before the page is made, so its first showing has to pick them up.
        KeepHistory::setCurrent(KeepHistory::off);
        HistoryStore::setTemporary(true);
        auto page = makePage();
        QVERIFY(page->historyOffLabel()->isVisibleTo(page.get()));
        QVERIFY(page->temporaryWarningLabel()->isVisibleTo(page.get()));
        QVERIFY(page->temporaryWarningLabel()->text().endsWith(QStringLiteral("email support@pardu.com.")));
        KeepHistory::setCurrent(KeepHistory::sevenDays);
        // Hiding and showing makes the page read the setting again; the note must go once history
        // is kept for some time.
        page->hide();
        page->show();
        QVERIFY(!page->historyOffLabel()->isVisibleTo(page.get()));
    }
};

// The tests need a QApplication, as they show widgets and use the clipboard. The .moc include
// below it is needed because the class with Q_OBJECT is declared in a .cpp file and not in a
// header.
WENDLOW_TEST_MAIN_WITH(tst_WendlowHistoryView, QApplication)
#include "tst_WendlowHistoryView.moc"
