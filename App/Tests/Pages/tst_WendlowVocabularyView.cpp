/*
 * Drives the vocabulary page the way a user would, through its fields, buttons and rows, and
 * compares what it shows with what the store holds. init() gives each test a new container and
 * loopback server, and makePage() builds the page over that container's main context and a cleanup
 * model manager, which it makes itself unless the test has set one. The lists catch up with a
 * change through the event loop, so a test that changes entries while the page is open runs
 * settle() or a QTRY macro before it reads the rows. Messages, field texts and button labels can
 * be read straight after the click that sets them.
 */
#include "CleanupFixtures.h"
#include "CleanupKit/Cleanup.h"
#include "CutText.h"
#include "LoopbackHttpServer.h"
#include "Pages/LazyList.h"
#include "Pages/VocabularyRow.h"
#include "Pages/WendlowVocabularyView.h"
#include "Store/Defaults.h"
#include "Store/ExactFix.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Store/NameTerm.h"
#include "Store/Vocabulary.h"
#include "Store/VocabularyBatch.h"
#include "Store/WendlowStore.h"
#include "Surfaces/MainPages.h"
#include "TestEnvironment.h"
#include "ToolTipText.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Milliseconds allowed for a cancelled download to wind down; the QTRY macros give up after five
// seconds unless told otherwise.
constexpr int wait = 30000;

// Joins the two labels of each row in page order, so that one comparison covers texts, order and
// number of rows. The left part is the label as displayed, so a fix with many heard versions
// appears here shortened, as in "teh, hte, and 2 more → the".
QStringList shownFixes(const WendlowVocabularyView &page)
{
    QStringList shown;
    for (const VocabularyRow *row : page.fixRows())
        shown.append(row->label()->text() + QStringLiteral(" → ") + row->writtenLabel()->text());
    return shown;
}

// Gives the rows the page has built, which is not the whole store once a list is longer than its
// view: with 5000 stored names the result has listedRows entries.
QStringList shownTerms(const WendlowVocabularyView &page)
{
    QStringList shown;
    for (const VocabularyRow *row : page.termRows())
        shown.append(row->label()->text());
    return shown;
}

} // namespace

// The page is handed references to the main context and to the manager in m_cleanup. Tests
// therefore keep it in a local variable, which is gone before cleanup() resets those members.
class tst_WendlowVocabularyView : public QObject
{
    Q_OBJECT

    std::unique_ptr<ModelContainer> m_container;
    // Lives as long as the test object and is shared by its tests, so each use names a subfolder
    // of its own: "none", "small", "empty" or "installed".
    QTemporaryDir m_dir;
    // makeCleanup() dereferences this, so it must be set before any manager is made.
    std::unique_ptr<LoopbackHttpServer> m_server;

    // The reference holds until the container is reset or replaced, so it is asked for anew in
    // each test and not stored.
    ModelContext &context() { return m_container->mainContext(); }

    // A cleanup model manager over a folder of the test's own, on a computer with that much memory.
    std::unique_ptr<Cleanup> makeCleanup(const QString &folder, qint64 memory = qint64(24) << 30)
    {
        // The file table is built on m_server, which keeps downloads on this computer. The default
        // memory, 24 << 30 bytes, is 24 GiB and so above the 16 GB the page's note asks for;
        // cleanupNoteOnThePage() passes 8 << 30 to fall below it. The shift is done on a qint64
        // because the result does not fit in 32 bits.
        Cleanup::Options options{CleanupFixtures::files(folder, CleanupFixtures::tinyModel(), *m_server),
                                 CleanupFixtures::tinyLoader(), {}, memory};
        // A fixed 100 GB free, so that results do not depend on the disk of the computer running
        // the tests. The cast matters here too: 100 * 1000000000 overflows a 32-bit int.
        options.freeSpace = [](const QString &) { return std::optional<qint64>(qint64(100) * 1000000000); };
        return std::make_unique<Cleanup>(std::move(options));
    }

    // Empty until makePage() needs it, so a test can put its own manager here first. Assigning a
    // new one destroys the old, and a page built over the old one has to be gone by then.
    std::unique_ptr<Cleanup> m_cleanup;

    std::unique_ptr<WendlowVocabularyView> makePage()
    {
        // Tests that do not care about the cleanup model get a manager over a folder in which no
        // test installs one.
        if (!m_cleanup)
            m_cleanup = makeCleanup(m_dir.filePath(QStringLiteral("none")));
        auto page = std::make_unique<WendlowVocabularyView>(context(), *m_cleanup);
        // A fixed size, because the height decides how many rows are in view and the width whether
        // the buttons fit beside the fields.
        page->resize(700, 900);
        // isVisible() is true only when the parents are shown as well, so the visibility checks
        // need the page itself on screen.
        page->show();
        return page;
    }

    // Handles the events already pending and returns without waiting for more. Objects released
    // with deleteLater() may outlive it, which is why the count of built rows sends the
    // DeferredDelete events itself.
    static void settle() { QCoreApplication::processEvents(); }

private Q_SLOTS:
    // QTest runs this before each test function and again before each data row, so entries stored
    // for one row are not there for the next.
    void init()
    {
        m_container = WendlowStore::container(true);
        m_server = std::make_unique<LoopbackHttpServer>();
        // The defaults are shared by the whole run, unlike the container, so a wanted download
        // noted by one test has to be cleared for the next.
        Defaults::shared().remove(QLatin1String(Cleanup::downloadWantedKey));
    }

    // QTest's own hook after each test, run also when the test failed; the name has nothing to do
    // with the Cleanup class.
    void cleanup()
    {
        // The manager goes before the server, since its file table was built on that server.
        m_cleanup.reset();
        m_server.reset();
        m_container.reset();
        // order() changes the default locale of the whole process. Undoing it here works also when
        // a check there fails, because a failed QVERIFY returns from the test at once.
        QLocale::setDefault(QLocale::system());
    }

    // Up to three items are named in full. From four on, the first two are named and the rest
    // counted, so five items give 5 - 2 = 3 more, and "1 more" does not occur.
    void shortList_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one") << QStringList{"a"} << "a";
        QTest::newRow("three in full") << QStringList{"a", "b", "c"} << "a, b, c";
        QTest::newRow("four") << QStringList{"a", "b", "c", "d"} << "a, b, and 2 more";
        QTest::newRow("five") << QStringList{"a", "b", "c", "d", "e"} << "a, b, and 3 more";
    }

    void shortList()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, shown);
        QCOMPARE(WendlowVocabularyView::shortList(items), shown);
    }

    // The C locale orders text by character code, which would put "Banana" before "apple" and
    // "name 10" before "name 2". Its row expects the same order as English, so the page cannot
    // lean on the locale's own comparison there.
    void order_data()
    {
        QTest::addColumn<bool>("cLocale");
        QTest::newRow("English") << false;
        QTest::newRow("C locale") << true;
    }

    // As a file manager orders names: digit runs by value, letters without regard to case, and
    // equal names in the order the store gave them.
    void order()
    {
        QFETCH(bool, cLocale);
        // Set before the comparisons and before the page is made, so that both sort under the
        // locale of this row.
        QLocale::setDefault(cLocale ? QLocale::c() : QLocale(QLocale::English, QLocale::UnitedKingdom));
        QVERIFY(WendlowVocabularyView::isBeforeByName(QStringLiteral("name 2"), QStringLiteral("name 10")));
        QVERIFY(WendlowVocabularyView::isBeforeByName(QStringLiteral("apple"), QStringLiteral("Banana")));
        // Asked in the other direction too: a comparison that said yes to everything would pass
        // the two checks above, yet would be no order to sort by.
        QVERIFY(!WendlowVocabularyView::isBeforeByName(QStringLiteral("Banana"), QStringLiteral("apple")));
        // Stored out of order, so the list below comes out right only if the page sorts it.
        Vocabulary::addTerms(QStringLiteral("name 10, Banana, name 2, apple"), context());
        auto page = makePage();
        QCOMPARE(shownTerms(*page), (QStringList{"apple", "Banana", "name 2", "name 10"}));
    }

    // Covers the two ways to submit, Return and the button. Three spaces must leave the button
    // disabled, and Return must store nothing for them either.
    void addingNames()
    {
        auto page = makePage();
        QVERIFY(page->noTermsLabel()->isVisible());
        QVERIFY(!page->termButton()->isEnabled());
        QTest::keyClicks(page->termField(), QStringLiteral("   "));
        QVERIFY(!page->termButton()->isEnabled());
        QTest::keyClick(page->termField(), Qt::Key_Return);
        QCOMPARE(context().count<NameTerm>(), 0);

        // One entry can carry several names, split at the commas; they come back as two sorted
        // rows.
        page->termField()->setText(QStringLiteral("Paterson, Kubernetes"));
        QTest::keyClick(page->termField(), Qt::Key_Return);
        settle();
        QCOMPARE(shownTerms(*page), (QStringList{"Kubernetes", "Paterson"}));
        QVERIFY(page->termField()->text().isEmpty());
        QVERIFY(!page->noTermsLabel()->isVisible());

        // Adding can succeed in part: "Zed" is stored while "paterson" is refused, since it
        // matches "Paterson" without regard to case. The message quotes the name as typed, and the
        // field keeps the whole text for the user to correct.
        page->termField()->setText(QStringLiteral("Zed, paterson"));
        page->termButton()->click();
        QCOMPARE(page->termMessageLabel()->text(), QStringLiteral("paterson is already in your names and terms."));
        QCOMPARE(page->termField()->text(), QStringLiteral("Zed, paterson"));
        settle();
        QCOMPARE(shownTerms(*page), (QStringList{"Kubernetes", "Paterson", "Zed"}));
    }

    // A refused change of a name adds none of its other names and keeps the old one.
    void changingANameThatCollides()
    {
        Vocabulary::addTerms(QStringLiteral("Acme, Bolt"), context());
        auto page = makePage();
        // A change borrows the entry field and the Add button, which then reads "Save". The first
        // row is "Acme", by the sorting of the list.
        page->termRows().first()->changeButton()->click();
        QCOMPARE(page->termField()->text(), QStringLiteral("Acme"));
        QCOMPARE(page->termButton()->text(), QStringLiteral("Save"));
        QVERIFY(page->termCancelButton()->isVisible());
        // The same kind of text that stored "Zed" in addingNames() stores nothing during a change.
        page->termField()->setText(QStringLiteral("Zed, bolt"));
        page->termButton()->click();
        settle();
        QCOMPARE(page->termMessageLabel()->text(), QStringLiteral("bolt is already in your names and terms."));
        QCOMPARE(shownTerms(*page), (QStringList{"Acme", "Bolt"}));
        // The page still holds the term under change, so a second Save applies to "Acme" and does
        // not add a new name.
        QCOMPARE(page->editingTerm()->term(), QStringLiteral("Acme"));
        QCOMPARE(page->termButton()->text(), QStringLiteral("Save"));

        // Nothing but blanks around a comma, so no name is left after splitting. click() has no
        // effect on a disabled button, so the message also shows that the button is enabled for
        // this text, unlike for plain spaces.
        page->termField()->setText(QStringLiteral(" , "));
        page->termButton()->click();
        QCOMPARE(page->termMessageLabel()->text(), Vocabulary::emptyTermMessage());
        settle();
        QCOMPARE(shownTerms(*page), (QStringList{"Acme", "Bolt"}));

        // A change that succeeds replaces the old name, clears the earlier message and turns the
        // button back to "Add".
        page->termField()->setText(QStringLiteral("Acme Corp"));
        page->termButton()->click();
        settle();
        QCOMPARE(shownTerms(*page), (QStringList{"Acme Corp", "Bolt"}));
        QVERIFY(!page->editingTerm());
        QCOMPARE(page->termButton()->text(), QStringLiteral("Add"));
        QVERIFY(!page->termMessageLabel()->isVisible());
    }

    void addingFixes()
    {
        context().insert(new ExactFix(QStringLiteral("Jon"), QStringLiteral("John")));
        context().save();
        auto page = makePage();
        // Return in the first field does nothing; the button wants both fields.
        page->heardField()->setText(QStringLiteral("jon"));
        QVERIFY(!page->fixButton()->isEnabled());
        QTest::keyClick(page->heardField(), Qt::Key_Return);
        // A tab and a space count as blank. Return in this second field does submit, so it has to
        // refuse blank text just as the disabled button does.
        page->writtenField()->setText(QStringLiteral("\t "));
        QVERIFY(!page->fixButton()->isEnabled());
        QTest::keyClick(page->writtenField(), Qt::Key_Return);
        QVERIFY(!page->fixMessageLabel()->isVisible());

        // "jon" collides with the stored "Jon" because case is ignored, and the message quotes the
        // typed spelling. The count stays at 1.
        page->writtenField()->setText(QStringLiteral("Jonathan"));
        QTest::keyClick(page->writtenField(), Qt::Key_Return);
        QCOMPARE(page->fixMessageLabel()->text(), QStringLiteral("You already have an exact fix for “jon”."));
        QCOMPARE(page->heardField()->text(), QStringLiteral("jon"));
        QCOMPARE(context().count<ExactFix>(), 1);

        // Four heard versions make one fix. Its label names two and counts 4 - 2 = 2 more, while
        // the tooltip and the remove button's accessible name carry all four, so nothing is lost
        // to the shortening.
        page->heardField()->setText(QStringLiteral("teh, hte, teh2, thee"));
        page->writtenField()->setText(QStringLiteral("the"));
        page->fixButton()->click();
        settle();
        QVERIFY(!page->fixMessageLabel()->isVisible());
        QVERIFY(page->heardField()->text().isEmpty());
        QCOMPARE(shownFixes(*page), (QStringList{"Jon → John", "teh, hte, and 2 more → the"}));
        QCOMPARE(ToolTipText::shown(page->fixRows().last()->label()->toolTip()), QStringLiteral("teh, hte, teh2, thee"));
        QCOMPARE(page->fixRows().last()->removeButton()->accessibleName(),
                 QStringLiteral("Remove fix for teh, hte, teh2, thee"));
    }

    // A change that collides puts nothing at risk: the old fix stays as it was stored, the
    // fields keep the new texts and the page goes on changing the old fix.
    void changingAFixThatCollides()
    {
        context().insert(new ExactFix(QStringLiteral("Jon"), QStringLiteral("John")));
        context().insert(new ExactFix(QStringLiteral("teh,hte"), QStringLiteral("the")));
        context().save();
        auto page = makePage();
        // The last row is this fix, since "Jon" sorts before "teh".
        VocabularyRow *teh = page->fixRows().last();
        teh->changeButton()->click();
        ExactFix *editing = page->editingFix();
        // The field receives the text as stored, "teh,hte", although the row displays it with a
        // space after the comma.
        QCOMPARE(page->heardField()->text(), QStringLiteral("teh,hte"));
        QCOMPARE(page->writtenField()->text(), QStringLiteral("the"));
        QCOMPARE(page->fixButton()->text(), QStringLiteral("Save"));

        // "teh" belongs to the fix being changed and so is no collision; only "JON" is, against
        // the stored "Jon".
        page->heardField()->setText(QStringLiteral("teh, JON"));
        page->fixButton()->click();
        settle();
        QCOMPARE(page->fixMessageLabel()->text(), QStringLiteral("You already have an exact fix for “JON”."));
        QCOMPARE(page->heardField()->text(), QStringLiteral("teh, JON"));
        QCOMPARE(page->editingFix(), editing);
        QCOMPARE(page->fixButton()->text(), QStringLiteral("Save"));
        QCOMPARE(shownFixes(*page), (QStringList{"Jon → John", "teh, hte → the"}));
        // Counted through a context other than the page's, so the number does not rest on what the
        // page's own context holds in memory.
        QCOMPARE(m_container->makeContext()->count<ExactFix>(), 2);

        // Saved unchanged: stored again, and the change ends.
        page->heardField()->setText(QStringLiteral("teh,hte"));
        page->fixButton()->click();
        settle();
        QVERIFY(!page->editingFix());
        // Saving replaces the fix even when its texts are the same: the old object is deleted and
        // another is stored. A pointer to a fix must therefore not be taken for the current entry
        // after a save.
        QVERIFY(editing->isDeleted());
        QCOMPARE(shownFixes(*page), (QStringList{"Jon → John", "teh, hte → the"}));
    }

    // Removing the entry under change ends the change but not the user's typing: the fields keep
    // their texts and the page goes back to adding.
    void removingTheFixBeingChanged()
    {
        context().insert(new ExactFix(QStringLiteral("teh"), QStringLiteral("the")));
        context().save();
        auto page = makePage();
        page->fixRows().first()->changeButton()->click();
        page->heardField()->setText(QStringLiteral("teh, thw"));
        page->fixRows().first()->removeButton()->click();
        settle();
        QVERIFY(!page->editingFix());
        QCOMPARE(page->heardField()->text(), QStringLiteral("teh, thw"));
        QCOMPARE(page->fixButton()->text(), QStringLiteral("Add"));
        QVERIFY(!page->fixCancelButton()->isVisible());
        QVERIFY(page->noFixesLabel()->isVisible());
        // This now adds a new fix. "teh" no longer collides, as the fix that held it is gone, and
        // "the" is still in the second field from the change.
        page->fixButton()->click();
        settle();
        QCOMPARE(shownFixes(*page), QStringList{"teh, thw → the"});
    }

    // Changing a fix puts its texts in the entry fields, which show them whole at the window's
    // first width and at its smallest: the fields take the room the buttons leave, and where
    // one row cannot hold them the buttons go under the fields, at the row's trailing edge.
    void theChangeFieldsShowTheirWholeTexts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<bool>("buttonsUnder");
        // The two texts sit on either side of the limit: the first fits beside the buttons even at
        // 680, the second does not even at 760.
        const QString three = QStringLiteral("cube control, kube control, cube cuddle");
        const QString many = QStringLiteral("Wend low, Wendlo, Wind low, Windlow, Wend lo, When low, Windle");
        QTest::newRow("three versions, 760, the window's first width") << 760 << three << false;
        QTest::newRow("three versions, 680, the smallest window") << 680 << three << false;
        QTest::newRow("seven versions, 760, buttons under the fields") << 760 << many << true;
        QTest::newRow("seven versions, 680, buttons under the fields") << 680 << many << true;
    }

    void theChangeFieldsShowTheirWholeTexts()
    {
        QFETCH(int, width);
        QFETCH(QString, heard);
        QFETCH(bool, buttonsUnder);
        context().insert(new ExactFix(heard, QStringLiteral("kubectl")));
        context().save();
        auto page = makePage();
        page->resize(width, 900);
        page->fixRows().first()->changeButton()->click();
        QCOMPARE(page->heardField()->text(), heard);
        // Starting a change shows Cancel and alters texts, which posts layout requests. Sending
        // them now brings the geometry read below up to date.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // geometry() is relative to the parent, so the field, the buttons and this rectangle can
        // be compared only because they share that parent.
        QWidget *rows = page->heardField()->parentWidget();
        QCOMPARE(CutText::described(rows), QStringList());
        const QRect field = page->heardField()->geometry();
        for (QPushButton *button : {page->fixCancelButton(), page->fixButton()}) {
            QVERIFY2(button->isVisible(), qPrintable(button->text()));
            // Exactly its preferred width: the button is neither squeezed to make room for the
            // fields nor stretched.
            QCOMPARE(button->width(), button->sizeHint().width());
            // One comparison serves both layouts: the top of a button lies below the field exactly
            // when the row expects the buttons underneath.
            QCOMPARE(button->geometry().top() > field.bottom(), buttonsUnder);
        }
        QCOMPARE(page->fixButton()->geometry().right(), rows->rect().right());
    }

    // The most an import brings, twice over: the page builds the rows in view of each list and
    // no others, and a row scrolled into view changes and removes its own entry.
    void thousandsOfEntriesBuildOnlyTheRowsInView()
    {
        // Collects the 10000 entries and stores them with a single save().
        VocabularyBatch batch(context());
        for (int i = 0; i < 5000; ++i) {
            batch.addTerms(QStringLiteral("Name %1").arg(i));
            batch.addFix(QStringLiteral("heard %1").arg(i), QStringLiteral("written %1").arg(i));
        }
        QVERIFY(batch.save());
        auto page = makePage();
        settle();
        // A row released with deleteLater() remains a child of the page until its DeferredDelete
        // event is handled. Sending those events first keeps such rows out of the count.
        const auto built = [&page] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return page->findChildren<VocabularyRow *>().size();
        };
        // A full view of rows for each of the two lists and four to spare, whatever the number of
        // stored entries.
        const int bound = 2 * WendlowVocabularyView::listedRows + 4;
        QCOMPARE(page->termList()->rowCount(), 5000);
        QCOMPARE(page->fixList()->rowCount(), 5000);
        QTRY_COMPARE(shownTerms(*page).size(), WendlowVocabularyView::listedRows);
        QCOMPARE(shownTerms(*page).first(), QStringLiteral("Name 0"));
        QVERIFY2(built() <= bound, qPrintable(QString::number(built())));

        QScrollBar *bar = page->termList()->verticalScrollBar();
        bar->setValue(bar->maximum());
        // The last name is "Name 4999" because digit runs sort by value; compared as plain text,
        // "Name 999" would come after it.
        QTRY_COMPARE(shownTerms(*page).last(), QStringLiteral("Name 4999"));
        QVERIFY2(built() <= bound, qPrintable(QString::number(built())));
        page->termRows().last()->changeButton()->click();
        QCOMPARE(page->termField()->text(), QStringLiteral("Name 4999"));
        // Removes the very name that is being changed, so the page must also let go of it as the
        // term under change.
        page->termRows().last()->removeButton()->click();
        QCOMPARE(context().count<NameTerm>(), 4999);
        QVERIFY(!page->editingTerm());
        // The list catches up after the click, hence the retry; its end is now "Name 4998".
        QTRY_COMPARE(shownTerms(*page).last(), QStringLiteral("Name 4998"));
        QVERIFY2(built() <= bound, qPrintable(QString::number(built())));
    }

    // The entries are written straight to the context, as an import would, and the page has to
    // notice without any input of its own.
    void listsFollowTheStore()
    {
        auto page = makePage();
        context().insert(new NameTerm(QStringLiteral("Imported")));
        context().insert(new ExactFix(QStringLiteral("a"), QStringLiteral("b")));
        context().save();
        settle();
        QCOMPARE(shownTerms(*page), QStringList{"Imported"});
        QCOMPARE(shownFixes(*page), QStringList{"a → b"});
        page->termRows().first()->changeButton()->click();
        // Removed behind the page's back while under change: the page must drop its pointer to the
        // term as well as the row.
        context().remove(context().fetch<NameTerm>()->first());
        settle();
        QVERIFY(!page->editingTerm());
        QVERIFY(page->termRows().isEmpty());
    }

    void cleanupNote_data()
    {
        QTest::addColumn<bool>("unavailable");
        QTest::addColumn<bool>("downloaded");
        QTest::addColumn<bool>("downloading");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("button");
        const QString cannot = QStringLiteral("Hints work only with AI cleanup, which needs a computer with 16 GB of "
                                              "memory or more. This computer can’t run it, so use exact fixes above "
                                              "instead.");
        // The first flag wins: a computer that cannot run the model gets this text even with a
        // download under way, and no button.
        QTest::newRow("cannot run, whatever the download") << true << false << true << cannot << false;
        QTest::newRow("not installed") << false << false << false
                                       << "Hints work only with AI cleanup, a free optional download that isn’t "
                                          "installed. Exact fixes above always work."
                                       << true;
        QTest::newRow("downloading") << false << false << true
                                     << "Hints start working when the AI cleanup download finishes." << true;
        // An empty text in this table stands for no note at all, not for a note without words.
        QTest::newRow("installed") << false << true << false << QString() << false;
    }

    void cleanupNote()
    {
        QFETCH(bool, unavailable);
        QFETCH(bool, downloaded);
        QFETCH(bool, downloading);
        QFETCH(QString, text);
        QFETCH(bool, button);
        const auto note = WendlowVocabularyView::noteFor(unavailable, downloaded, downloading);
        QCOMPARE(note.has_value(), !text.isEmpty());
        if (note) {
            QCOMPARE(note->text, text);
            QCOMPARE(note->offersCleanup, button);
        }
    }

    // The note on the page in the three states of a real cleanup model manager, following its
    // download as it starts and stops.
    void cleanupNoteOnThePage()
    {
        m_cleanup = makeCleanup(m_dir.filePath(QStringLiteral("small")), qint64(8) << 30);
        {
            // The block ends this page before m_cleanup is assigned again, which would destroy the
            // manager it was given.
            auto page = makePage();
            QVERIFY(page->cleanupNote()->isVisible());
            // The word after the comma tells the notes apart: "which" goes on to the memory
            // needed, while the note for a missing model continues with "a free optional
            // download".
            QVERIFY(page->cleanupNoteLabel()->text().startsWith(QStringLiteral("Hints work only with AI cleanup, which")));
            QVERIFY(!page->getCleanupButton()->isVisible());
        }

        m_cleanup = makeCleanup(m_dir.filePath(QStringLiteral("empty")));
        {
            auto page = makePage();
            QCOMPARE(page->cleanupNoteLabel()->text(), WendlowVocabularyView::noteFor(false, false, false)->text);
            QVERIFY(page->getCleanupButton()->isVisible());
            const CleanupFixtures::Model &model = CleanupFixtures::tinyModel();
            CleanupFixtures::serveAll(*m_server, model);
            const ModelFile &weights = model.table.files.at(3);
            // Set after serveAll() for a path that it serves as well. The file stops short after
            // 4096 bytes, so the download cannot finish before it is cancelled.
            m_server->stallAfter(CleanupFixtures::filePath(model.table, weights.name),
                                 model.content.value(weights.name), 4096);
            m_cleanup->startDownload(QLatin1String(Cleanup::settingsSource));
            // Compared without settle(), so the note has to change within startDownload() itself.
            QCOMPARE(page->cleanupNoteLabel()->text(),
                     QStringLiteral("Hints start working when the AI cleanup download finishes."));
            // Cancelling takes effect later, so the test waits for the download to end before it
            // reads the note.
            m_cleanup->cancelDownload();
            QTRY_VERIFY_WITH_TIMEOUT(!m_cleanup->isDownloading(), wait);
            QVERIFY(page->cleanupNoteLabel()->text().endsWith(QStringLiteral("Exact fixes above always work.")));

            // The button goes to the settings page and leaves in the defaults the section meant to
            // be shown there.
            page->getCleanupButton()->click();
            QCOMPARE(Defaults::shared().string(WendlowVocabularyView::settingsAnchorKey), std::optional<QString>("cleanup"));
            QCOMPARE(MainPages::selected(), MainPages::Page::settings);
        }

        const QString installed = m_dir.filePath(QStringLiteral("installed"));
        // The files are put in place before the manager is made over the folder.
        CleanupFixtures::install(installed);
        m_cleanup = makeCleanup(installed);
        QVERIFY(m_cleanup->isDownloaded());
        auto page = makePage();
        QVERIFY(!page->cleanupNote()->isVisible());
    }
};

WENDLOW_TEST_MAIN_WITH(tst_WendlowVocabularyView, QApplication)
#include "tst_WendlowVocabularyView.moc"
