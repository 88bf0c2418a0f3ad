/*
 * Checks the user's list of names and terms and the list of exact fixes: adding, changing,
 * removing, and the examples put in at the first start. Each test fills a store, calls one
 * operation and compares the message it returns with what the store then holds. No message means
 * the input was accepted or, when adding, that it held nothing to store. The operations save by
 * themselves, so the tests also check that no change is left pending, whether the input was taken
 * or refused.
 */
#include "Store/Defaults.h"
#include "Store/ExactFix.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Store/NameTerm.h"
#include "Store/Vocabulary.h"
#include "Store/WendlowStore.h"
#include "TestEnvironment.h"

#include <QSignalSpy>
#include <QTest>

namespace {

QStringList termsOf(ModelContext &context)
{
    QStringList terms;
    // The list is kept in a variable on purpose. Looping directly over value() of the temporary
    // result would leave the loop reading a list that is already destroyed.
    const auto records = context.fetch<NameTerm>().value();
    for (const NameTerm *term : records)
        terms.append(term->term());
    return terms;
}

// Writes each fix as heard text, arrow and written text. changeFix() splits its table rows at the
// same arrow.
QStringList fixesOf(ModelContext &context)
{
    QStringList fixes;
    const auto records = context.fetch<ExactFix>().value();
    for (const ExactFix *fix : records)
        fixes.append(fix->wrong() + QStringLiteral(" → ") + fix->replacement());
    return fixes;
}

} // namespace

class TestVocabulary : public QObject
{
    Q_OBJECT

    std::unique_ptr<ModelContainer> m_container;

private Q_SLOTS:
    void init()
    {
        // A new store in memory for each row. The seeded flag lives in the defaults, not in the
        // store, so it has to be removed separately.
        m_container = WendlowStore::container(true);
        Defaults::shared().remove(Vocabulary::seededKey);
    }

    void addTerms_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<std::optional<QString>>("message");
        const std::optional<QString> none;
        QTest::addRow("only commas and blanks") << QStringList{} << ", ,  ," << QStringList{} << none;
        QTest::addRow("trimmed") << QStringList{} << "  Acme  ,Zed" << QStringList{"Acme", "Zed"} << none;
        // A term that is already there does not hold up the others: ACME is refused and named as
        // typed, while Bolt is added.
        QTest::addRow("stored in other case") << QStringList{"Acme"} << "ACME, Bolt" << QStringList{"Acme", "Bolt"}
                                              << std::optional<QString>("ACME is already in your names and terms.");
        // The second spelling is compared with the first one from the same text, not just with
        // what was stored before.
        QTest::addRow("twice in one text") << QStringList{} << "Acme, acme" << QStringList{"Acme"}
                                           << std::optional<QString>("acme is already in your names and terms.");
        QTest::addRow("two refused") << QStringList{"Acme", "Zed"} << "zed, Acme" << QStringList{"Acme", "Zed"}
                                     << std::optional<QString>("zed, Acme are already in your names and terms.");
        QTest::addRow("line break stays inside") << QStringList{} << "Acme\nCo" << QStringList{"Acme\nCo"} << none;
        // Characters are taken out before the comparison. The first part becomes "evil" and meets
        // the stored term, the second becomes "Acme" and is added, and the third has nothing left
        // and is passed over without a message.
        QTest::addRow("hidden characters are taken out")
            << QStringList{"evil"} << QStringLiteral("\u202Eevil, Ac\x07me\u200F, \u2066") << QStringList{"evil", "Acme"}
            << std::optional<QString>("evil is already in your names and terms.");
        // One é is a single character, the other an E followed by a combining accent. They count
        // as the same name although case and code points differ, and the message repeats the form
        // that was typed.
        QTest::addRow("canonically equal") << QStringList{QStringLiteral("Caf\u00e9")} << QStringLiteral("CAFE\u0301")
                                           << QStringList{QStringLiteral("Caf\u00e9")}
                                           << std::optional<QString>(QStringLiteral("CAFE\u0301 is already in your names and terms."));
    }

    void addTerms()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, text);
        QFETCH(QStringList, terms);
        QFETCH(std::optional<QString>, message);
        ModelContext &context = m_container->mainContext();
        for (const QString &term : stored)
            context.insert(new NameTerm(term));
        QVERIFY(context.save());
        QSignalSpy saved(&context, &ModelContext::saved);
        QCOMPARE(Vocabulary::addTerms(text, context), message);
        QCOMPARE(termsOf(context), terms);
        QVERIFY(!context.hasChanges());
        // One save for the whole text, however many terms it adds, and none when it adds nothing.
        // The spy is created after the save of the stored terms, so that one is not counted.
        QCOMPARE(saved.count(), terms.size() > stored.size() ? 1 : 0);
    }

    void addFix_data()
    {
        QTest::addColumn<QString>("wrong");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QStringList>("fixes");
        QTest::addColumn<std::optional<QString>>("message");
        const std::optional<QString> none;
        const QString stored = QStringLiteral("teh, hte → the");
        // An empty side makes addFix() ignore the input without a message. changeFix() answers the
        // same input with one.
        QTest::addRow("blank heard text") << " \t " << "the" << QStringList{stored} << none;
        QTest::addRow("empty written text") << "abt" << "" << QStringList{stored} << none;
        // Blanks are a valid written text; only an empty one is ignored. The expected line ends
        // with the space of the arrow and the two blanks.
        QTest::addRow("blank written text kept") << "abt" << "  " << QStringList{stored, "abt →   "} << none;
        // One form that is taken refuses the whole fix, so foo is not stored either.
        QTest::addRow("heard form taken")
            << "foo, HTE" << "the" << QStringList{stored}
            << std::optional<QString>(QStringLiteral("You already have an exact fix for “HTE”."));
        QTest::addRow("new heard form") << "foo" << "bar" << QStringList{stored, "foo → bar"} << none;
        // A heard form repeated within one input is accepted as it is, unlike a term repeated in
        // one text.
        QTest::addRow("repeat within the input") << "abt, abt" << "about" << QStringList{stored, "abt, abt → about"} << none;
        QTest::addRow("joined in the comma form") << "abt ,  bout" << "about" << QStringList{stored, "abt, bout → about"} << none;
        QTest::addRow("only commas") << ", ," << "x" << QStringList{stored} << none;
        // The line break CR LF is stored as a single LF and the tab stays, while the control
        // character and U+2028 disappear.
        QTest::addRow("hidden characters are taken out, line breaks and tabs stay")
            << QStringLiteral("a\u202Ebt") << QStringLiteral("ab\x01out\r\n\tnow\u2028") << QStringList{stored, "abt → about\n\tnow"} << none;
        // Once the hidden characters are gone the written text is empty, so the input is treated
        // like the row with the empty one.
        QTest::addRow("a written text of hidden characters only") << "abt" << QStringLiteral("\u202E\x1b") << QStringList{stored} << none;
    }

    void addFix()
    {
        QFETCH(QString, wrong);
        QFETCH(QString, replacement);
        QFETCH(QStringList, fixes);
        QFETCH(std::optional<QString>, message);
        ModelContext &context = m_container->mainContext();
        context.insert(new ExactFix(QStringLiteral("teh, hte"), QStringLiteral("the")));
        QVERIFY(context.save());
        QCOMPARE(Vocabulary::addFix(wrong, replacement, context), message);
        QCOMPARE(fixesOf(context), fixes);
        // Also holds for refused input: nothing half added may wait for the next save.
        QVERIFY(!context.hasChanges());
    }

    // A change replaces the fix only when the new texts are accepted; a refused one leaves the
    // stored fixes exactly as they were, also when they were stored in another form or already
    // overlap each other.
    void changeFix_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("wrong");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QStringList>("fixes");
        QTest::addColumn<std::optional<QString>>("message");
        const std::optional<QString> none;
        // The first fix is the one each row changes. It is stored without a blank after the comma,
        // so a rewritten fix ("teh, hte") can be told from one left alone ("teh,hte").
        const QStringList two{"teh,hte → the", "jon → John"};
        // The fix's own forms do not count as taken, or saving it unchanged would be refused.
        QTest::addRow("unchanged: stored again") << two << "teh, hte" << "the" << QStringList{"jon → John", "teh, hte → the"} << none;
        QTest::addRow("new form and text") << two << "teh, thw" << "the!" << QStringList{"jon → John", "teh, thw → the!"} << none;
        QTest::addRow("form of another fix, other case")
            << two << "teh, JON" << "the" << two << std::optional<QString>(QStringLiteral("You already have an exact fix for “JON”."));
        // The second fix already holds "teh" as well. Only the other fixes are compared, so even
        // storing the first one's own forms again is refused, and both stay as they were.
        QTest::addRow("fixes that already overlap")
            << QStringList{"teh,hte → the", "teh → tea"} << "teh, hte" << "the" << QStringList{"teh,hte → the", "teh → tea"}
            << std::optional<QString>(QStringLiteral("You already have an exact fix for “teh”."));
        QTest::addRow("only commas and blanks") << two << " , ," << "the" << two
                                                << std::optional<QString>(Vocabulary::emptyFixMessage());
        QTest::addRow("nothing to write") << two << "teh" << "" << two << std::optional<QString>(Vocabulary::emptyFixMessage());
        // The literal is in two parts because a hexadecimal escape takes every hex digit that
        // follows: "\x7Fe" would be read as one character.
        QTest::addRow("hidden characters are taken out")
            << two << QStringLiteral("t\u202Eeh") << QStringLiteral("th\x7F" "e") << QStringList{"jon → John", "teh → the"} << none;
        QTest::addRow("nothing visible to write")
            << two << "teh" << QStringLiteral("\u2066\u2069") << two << std::optional<QString>(Vocabulary::emptyFixMessage());
    }

    void changeFix()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, wrong);
        QFETCH(QString, replacement);
        QFETCH(QStringList, fixes);
        QFETCH(std::optional<QString>, message);
        ModelContext &context = m_container->mainContext();
        for (const QString &fix : stored)
            context.insert(new ExactFix(fix.section(QStringLiteral(" → "), 0, 0), fix.section(QStringLiteral(" → "), 1)));
        QVERIFY(context.save());
        ExactFix *first = context.fetch<ExactFix>()->first();
        // Noted before the call, to tell a fix that was left in place from one stored anew with
        // the same texts.
        const QUuid id = first->id();
        QCOMPARE(Vocabulary::changeFix(first, wrong, replacement, context), message);
        QStringList after = fixesOf(context);
        if (message) {
            QCOMPARE(after, fixes);
            QCOMPARE(context.fetch<ExactFix>()->first()->id(), id);
        } else {
            // An accepted change deletes the old record and inserts a new one, so its place in the
            // list may differ. The rows give their expected fixes in sorted order.
            after.sort();
            QCOMPARE(after, fixes);
            QVERIFY(first->isDeleted());
        }
        QVERIFY(!context.hasChanges());
        // What is stored on disk is what the context shows.
        auto fresh = m_container->makeContext();
        // A second context does not share the pending changes of the first, so its count reflects
        // what was saved.
        QCOMPARE(fresh->count<ExactFix>(), qsizetype(fixes.size()));
    }

    void changeTerm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<std::optional<QString>>("message");
        const std::optional<QString> none;
        QTest::addRow("renamed") << "Acme Corp" << QStringList{"Acme Corp", "Bolt"} << none;
        // The term being changed does not clash with itself, so a change of case alone is
        // accepted.
        QTest::addRow("same name, other case") << "ACME" << QStringList{"ACME", "Bolt"} << none;
        QTest::addRow("into two names") << "Acme, Zed" << QStringList{"Acme", "Bolt", "Zed"} << none;
        // Stricter than addTerms(), which adds the free names and refuses the rest. Here one taken
        // name refuses the whole change, so Zed is not added and Acme stays.
        QTest::addRow("one of them taken: none added")
            << "Zed, bolt" << QStringList{"Acme", "Bolt"} << std::optional<QString>(QStringLiteral("bolt is already in your names and terms."));
        QTest::addRow("repeated within")
            << "Zed, zed" << QStringList{"Acme", "Bolt"} << std::optional<QString>(QStringLiteral("zed is already in your names and terms."));
        // An empty change gets a message, where addTerms() says nothing. Accepting it would mean
        // deleting the term.
        QTest::addRow("only commas and blanks") << " ,, " << QStringList{"Acme", "Bolt"}
                                                << std::optional<QString>(Vocabulary::emptyTermMessage());
        QTest::addRow("hidden characters are taken out") << QStringLiteral("\u202Eevil") << QStringList{"Bolt", "evil"} << none;
        QTest::addRow("nothing visible") << QStringLiteral("\u200F, \u202E") << QStringList{"Acme", "Bolt"}
                                         << std::optional<QString>(Vocabulary::emptyTermMessage());
    }

    void changeTerm()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, terms);
        QFETCH(std::optional<QString>, message);
        ModelContext &context = m_container->mainContext();
        Vocabulary::addTerms(QStringLiteral("Acme, Bolt"), context);
        NameTerm *acme = context.fetch<NameTerm>()->first();
        // The first record is Acme, as addTerms() stores the names in the order of the text.
        QCOMPARE(Vocabulary::changeTerm(acme, text, context), message);
        QStringList after = termsOf(context);
        after.sort(Qt::CaseInsensitive);
        QCOMPARE(after, terms);
        // The old record is deleted exactly when no message came back, even if only the case of
        // the name changed.
        QCOMPARE(acme->isDeleted(), !message.has_value());
        QVERIFY(!context.hasChanges());
    }

    void remove()
    {
        ModelContext &context = m_container->mainContext();
        Vocabulary::addTerms(QStringLiteral("Acme"), context);
        Vocabulary::addFix(QStringLiteral("teh"), QStringLiteral("the"), context);
        Vocabulary::remove(context.fetch<NameTerm>()->first(), context);
        Vocabulary::remove(context.fetch<ExactFix>()->first(), context);
        // Both removals have already been saved by remove() itself.
        QVERIFY(!context.hasChanges());
        QCOMPARE(context.count<NameTerm>(), 0);
        QCOMPARE(context.count<ExactFix>(), 0);
    }

    void seedsOnce()
    {
        ModelContext &context = m_container->mainContext();
        Vocabulary::seedStarterExamples(context);
        QCOMPARE(termsOf(context), QStringList{"Wendlow"});
        QCOMPARE(fixesOf(context), QStringList{Vocabulary::starterVariants() + QStringLiteral(" → Wendlow")});
        QCOMPARE(Vocabulary::starterVariants().split(QStringLiteral(", ")).size(), 9);
        // The flag in the defaults marks the seeding as done, so an empty list later on is taken
        // as the user's choice.
        QCOMPARE(Defaults::shared().boolValue(Vocabulary::seededKey), std::optional<bool>(true));

        // The user deletes the starter entries; the next launch does not bring them back.
        Vocabulary::remove(context.fetch<NameTerm>()->first(), context);
        Vocabulary::seedStarterExamples(context);
        QCOMPARE(context.count<NameTerm>(), 0);
        // Only the term was removed above. The count of one shows that the second call did not add
        // the fix again.
        QCOMPARE(context.count<ExactFix>(), 1);
    }

    void seedingKeepsTheUsersOwnTerm()
    {
        ModelContext &context = m_container->mainContext();
        // The user's own term differs from the starter term in case only. It is neither replaced
        // nor doubled, while the starter fix is still added.
        context.insert(new NameTerm(QStringLiteral("wendlow")));
        Vocabulary::seedStarterExamples(context);
        QCOMPARE(termsOf(context), QStringList{"wendlow"});
        QCOMPARE(context.count<ExactFix>(), 1);
    }
};

WENDLOW_TEST_MAIN(TestVocabulary)
#include "tst_Vocabulary.moc"
