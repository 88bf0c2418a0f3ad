/*
 * Checks the list helpers in FileListLogic and the id set kept by FileSelection, with no queue
 * running and no file on disk. Rows describe a list as short strings; itemsOf turns them into
 * items, and idsOf or selectionOf turns letters into ids that match those items by position.
 * Results are turned back into strings by namesOf and lettersOf, so a failed comparison shows
 * readable text. One rule runs through both halves: only an item that is done can give text or be
 * newly selected.
 */
#include "SpeechKit/FileListLogic.h"
#include "SpeechKit/FileSelection.h"
#include "TestEnvironment.h"

#include <QTest>

using Item = FileTranscriptionQueue::Item;
using State = FileTranscriptionQueue::State;

namespace {

// Items are written as "name:state", state one of done, failed, waiting, reading,
// transcribing; a done item's text is "text of <name>". Their ids are fixed by position, so
// the rows can name ids by the letters a, b, c, ... of the items' order ("z" is an id of no
// item: one that was removed).
QUuid idOf(QChar letter)
{
    // The letter's code goes into the first field: 'a' is 97, so its id starts with 0x1061. The
    // same letter gives an equal id in each helper, and no id made here equals the null QUuid.
    return QUuid(0x1000u + uint(letter.unicode()), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// An id comes from the place in the list and not from the name: a first item called x.wav still
// gets the id of 'a'. A list of more than 26 items would run past 'z', where lettersOf no longer
// looks.
QList<Item> itemsOf(const QStringList &specs)
{
    QList<Item> items;
    char letter = 'a';
    for (const QString &spec : specs) {
        const QString name = spec.section(QLatin1Char(':'), 0, 0);
        // Takes everything after the first colon, so a name must not contain one: "a:b:done" would
        // give the state "b:done", which ends up as waiting, like any word not matched below.
        const QString state = spec.section(QLatin1Char(':'), 1);
        Item item;
        item.id = idOf(QLatin1Char(letter++));
        item.url = QUrl::fromLocalFile(QStringLiteral("/recordings/") + name);
        if (state == QLatin1String("done"))
            item.state = {State::done, QStringLiteral("text of ") + name};
        else if (state == QLatin1String("failed"))
            item.state = {State::failed, QStringLiteral("It failed.")};
        else if (state == QLatin1String("reading"))
            item.state = {State::reading, {}};
        else if (state == QLatin1String("transcribing"))
            item.state = {State::transcribing, {}};
        else
            item.state = {State::waiting, {}};
        items.append(item);
    }
    return items;
}

// A set holds an id once and has no order, so "ca", "ac" and "aca" give equal results. An empty
// string gives an empty set.
QSet<QUuid> idsOf(const QString &letters)
{
    QSet<QUuid> ids;
    for (const QChar letter : letters)
        ids.insert(idOf(letter));
    return ids;
}

// Walks the alphabet and asks the set about each letter, because a QSet has no fixed order to
// compare: the ids of d and a come out as "ad". An id outside 'a' to 'z' is left out silently, so
// a test that must notice one has to compare the count too.
QString lettersOf(const QSet<QUuid> &ids)
{
    QString letters;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        if (ids.contains(idOf(QLatin1Char(letter))))
            letters += QLatin1Char(letter);
    }
    return letters;
}

// Give each letter once: a second toggle takes the id out again, so "aa" would end up empty. The
// ids are checked against a list made just for this, so the list a test uses later need not
// contain them; that is how a selection can hold z.
FileSelection selectionOf(const QString &letters)
{
    // Built through toggle on items that are all done, so only the public calls are used.
    FileSelection selection;
    QList<Item> every;
    for (const QChar letter : letters) {
        Item item;
        item.id = idOf(letter);
        item.state = {State::done, {}};
        every.append(item);
    }
    // The list has to be complete before the first toggle, since toggle adds an id only if the
    // list it is given has a done item with that id.
    for (const QChar letter : letters)
        selection.toggle(idOf(letter), every);
    return selection;
}

// Keeps the order of the entries, because the rows check that order too. No entries give an empty
// string.
QString namesOf(const QList<TranscriptFile::Entry> &entries)
{
    QStringList names;
    for (const TranscriptFile::Entry &entry : entries)
        names.append(entry.name + QLatin1Char('=') + entry.text);
    return names.join(QLatin1Char('|'));
}

} // namespace

// QTest runs the private slots as tests. A slot ending in _data is called first and fills the
// table; the slot of the same name then runs once for each row and fetches the columns by name, so
// the names and types in addColumn and QFETCH must agree.
class tst_FileListLogic : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void displayOrder()
    {
        QCOMPARE(FileListLogic::displayOrder(QList<int>{}), QList<int>{});
        QCOMPARE(FileListLogic::displayOrder(QList<QString>{"a", "b", "c"}), (QList<QString>{"c", "b", "a"}));
        // The same reversal on real items: b.m4a was added last and has the second id, so it is
        // shown first.
        const QList<Item> items = itemsOf({"a.m4a:done", "b.m4a:waiting"});
        QCOMPARE(FileListLogic::displayOrder(items).first().id, idOf(QLatin1Char('b')));
    }

    void isSelectable_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("selectable");
        QTest::newRow("done") << "done" << true;
        // Failed is a finished state as well, so this row would catch isSelectable being reduced
        // to a check for finished items.
        QTest::newRow("failed has finished but is not selectable") << "failed" << false;
        QTest::newRow("waiting") << "waiting" << false;
        QTest::newRow("reading") << "reading" << false;
        QTest::newRow("transcribing") << "transcribing" << false;
    }

    void isSelectable()
    {
        QFETCH(QString, state);
        QFETCH(bool, selectable);
        QCOMPARE(FileListLogic::isSelectable(itemsOf({QStringLiteral("x.wav:") + state}).first()), selectable);
    }

    void entries_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QString>("entries");
        const QStringList allDone{"a.m4a:done", "b.wav:done", "c.mp3:done"};
        QTest::newRow("no ids, every item done") << allDone << "" << "";
        // The letters pass through a set, so the order of picking is lost before the call and the
        // result can only follow the items: a.m4a, then c.mp3.
        QTest::newRow("queue order, not the order of picking") << allDone << "ca"
                                                               << "a.m4a=text of a.m4a|c.mp3=text of c.mp3";
        // One item in each state and all five ids asked for: the four that are not done are
        // skipped without leaving an empty entry, so only e.m4a remains.
        QTest::newRow("failed and unfinished items give nothing")
            << QStringList{"a.m4a:failed", "b.m4a:waiting", "c.m4a:reading", "d.m4a:transcribing", "e.m4a:done"}
            << "abcde" << "e.m4a=text of e.m4a";
        QTest::newRow("a removed item gives nothing") << allDone << "bz" << "b.wav=text of b.wav";
        QTest::newRow("the name keeps its extension") << QStringList{"memo.m4a:done"} << "a"
                                                      << "memo.m4a=text of memo.m4a";
    }

    void entries()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, ids);
        QFETCH(QString, entries);
        QCOMPARE(namesOf(FileListLogic::entries(idsOf(ids), itemsOf(items))), entries);
    }

    void mergedText_data()
    {
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << "" << "";
        QTest::newRow("one: the text alone") << "b" << "text of b.wav";
        // One blank line separates a name from its text, and two separate one file from the next.
        // A single file gets no name line, so these headings start at two files.
        QTest::newRow("two: each under its name, nothing after the last")
            << "ba" << "a.m4a\n\ntext of a.m4a\n\n\nb.wav\n\ntext of b.wav";
    }

    void mergedText()
    {
        QFETCH(QString, ids);
        QFETCH(QString, text);
        QCOMPARE(FileListLogic::mergedText(idsOf(ids), itemsOf({"a.m4a:done", "b.wav:done"})), text);
    }

    void mergedFileName_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QString>("name");
        // With no done item among the ids there is no file to name the text after, so a fixed name
        // is used. The next row reaches the same name with an id that is held but whose item
        // failed.
        QTest::newRow("nothing selected") << QStringList{"Interview.m4a:done"} << "" << "Merged text.txt";
        QTest::newRow("nothing selectable selected") << QStringList{"Interview.m4a:failed"} << "a"
                                                     << "Merged text.txt";
        QTest::newRow("one") << QStringList{"Interview.m4a:done"} << "a" << "Interview.txt";
        // The name comes from the first done item in queue order, though c is written first in the
        // row, and the number counts the others: 3 - 1 = 2.
        QTest::newRow("three: the oldest names it")
            << QStringList{"Interview.m4a:done", "b.wav:done", "c.wav:done"} << "cba" << "Interview and 2 more.txt";
        QTest::newRow("no extension, one") << QStringList{"memo:done"} << "a" << "memo.txt";
        QTest::newRow("no extension, two") << QStringList{"memo:done", "b.wav:done"} << "ab" << "memo and 1 more.txt";
        QTest::newRow("several dots lose only the last extension") << QStringList{"team.call.mp4:done"} << "a"
                                                                   << "team.call.txt";
        // Both the name and the number skip failed items: a.wav is passed over, Talk.m4a comes
        // first of the three done ones, and 3 - 1 leaves 2 more.
        QTest::newRow("only done items count")
            << QStringList{"a.wav:failed", "Talk.m4a:done", "c.wav:failed", "d.wav:done", "e.wav:done"} << "abcde"
            << "Talk and 2 more.txt";
    }

    void mergedFileName()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, ids);
        QFETCH(QString, name);
        QCOMPARE(FileListLogic::mergedFileName(idsOf(ids), itemsOf(items)), name);
    }

    void newSelectionIsEmpty()
    {
        const FileSelection selection;
        QCOMPARE(selection.count(), 0);
        QVERIFY(selection.isEmpty());
        QVERIFY(!selection.contains(idOf(QLatin1Char('a'))));
        // The null id gets its own check because idOf cannot produce it.
        QVERIFY(!selection.contains(QUuid()));
        QCOMPARE(selection, FileSelection());
    }

    // Each row starts from a held selection and a list, applies one operation and compares
    // the ids held afterwards (and, for allSelected, the answer).
    void operations_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("after");
        // Only a and d are done here, so "ad" is the most a selection can gain from this list.
        const QStringList mixed{"a.wav:done", "b.wav:failed", "c.wav:waiting", "d.wav:done"};
        QTest::newRow("toggle adds a done item") << "" << mixed << "toggle a" << "a";
        QTest::newRow("toggle removes a held id") << "ad" << mixed << "toggle a" << "d";
        // Removing needs no item in the list, while adding does: z is dropped here although no
        // item has it, and the row further down shows that the same toggle on an empty selection
        // adds nothing.
        QTest::newRow("toggle removes the id of a removed item") << "az" << mixed << "toggle z" << "a";
        QTest::newRow("toggle ignores a failed item") << "" << mixed << "toggle b" << "";
        QTest::newRow("toggle ignores a waiting item") << "a" << mixed << "toggle c" << "a";
        QTest::newRow("toggle ignores an id of no item") << "" << mixed << "toggle z" << "";
        QTest::newRow("selectAll takes the done items only") << "" << mixed << "selectAll" << "ad";
        // selectAll replaces the selection and does not add to it, so z goes. With no done item
        // the replacement is empty, as the next row shows.
        QTest::newRow("selectAll drops held ids of others") << "z" << mixed << "selectAll" << "ad";
        QTest::newRow("selectAll with nothing done empties it") << "az" << QStringList{"a.wav:failed"}
                                                                 << "selectAll" << "";
        QTest::newRow("selectNone") << "ad" << mixed << "selectNone" << "";
        QTest::newRow("prune drops a removed item, keeps the others") << "adz" << mixed << "prune" << "ad";
        // Ids go by position, so a.wav keeps the id it had while done; only its state differs.
        // Being in the list is therefore not enough for prune to keep an id.
        QTest::newRow("prune drops an item no longer done")
            << "ad" << QStringList{"a.wav:waiting", "b.wav:failed", "c.wav:waiting", "d.wav:done"} << "prune" << "d";
        QTest::newRow("prune adds nothing") << "" << mixed << "prune" << "";
    }

    void operations()
    {
        QFETCH(QString, held);
        QFETCH(QStringList, items);
        QFETCH(QString, operation);
        QFETCH(QString, after);
        FileSelection selection = selectionOf(held);
        const QList<Item> list = itemsOf(items);
        // The letter is the last character of the operation, so "toggle z" acts on the id of z. A
        // misspelled operation matches no branch and leaves the selection as held.
        if (operation.startsWith(QLatin1String("toggle ")))
            selection.toggle(idOf(operation.back()), list);
        else if (operation == QLatin1String("selectAll"))
            selection.selectAll(list);
        else if (operation == QLatin1String("selectNone"))
            selection.selectNone();
        else if (operation == QLatin1String("prune"))
            selection.prune(list);
        QCOMPARE(lettersOf(selection.ids()), after);
        // Catches an id outside the alphabet, which lettersOf would drop without a sign.
        QCOMPARE(selection.count(), after.size());
        QCOMPARE(selection, selectionOf(after));
    }

    void allSelected_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<bool>("all");
        const QStringList mixed{"a.wav:done", "b.wav:failed", "c.wav:done"};
        // Nothing to select counts as not all selected. A plain loop over the done items would
        // find no exception and answer true.
        QTest::newRow("no done items, empty selection") << "" << QStringList{"a.wav:failed"} << false;
        QTest::newRow("no done items, ids held") << "az" << QStringList{"a.wav:waiting"} << false;
        QTest::newRow("empty list") << "" << QStringList{} << false;
        QTest::newRow("empty selection") << "" << mixed << false;
        QTest::newRow("one done item not held") << "a" << mixed << false;
        QTest::newRow("every done item held") << "ac" << mixed << true;
        // Only the done items have to be held; the extra z does not spoil the answer, so comparing
        // the number held (3) with the number done (2) would be wrong.
        QTest::newRow("every done item held, and a removed one") << "acz" << mixed << true;
    }

    void allSelected()
    {
        QFETCH(QString, held);
        QFETCH(QStringList, items);
        QFETCH(bool, all);
        QCOMPARE(selectionOf(held).allSelected(itemsOf(items)), all);
    }
};

WENDLOW_TEST_MAIN(tst_FileListLogic)
#include "tst_FileListLogic.moc"
