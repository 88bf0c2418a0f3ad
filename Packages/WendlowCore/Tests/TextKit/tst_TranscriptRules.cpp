/*
 * Checks what is done to a transcript's text: filler words are removed if a stored switch is on,
 * and heard forms are replaced by their fixes. Tables of input and expected text pin the rules of
 * both. The fixes also run on random rules and texts, where the expected text comes from
 * plainApply, a second implementation that has to follow the same rules; a change of those rules
 * must be made in both or the random test fails. The switch tests write to the shared Defaults, so
 * each first sets the state it needs.
 */
#include "Store/Defaults.h"
#include "TestEnvironment.h"
#include "TextKit/ExactFixes.h"
#include "TextKit/Fillers.h"
#include "TextKit/FoldedText.h"
#include "TextKit/Graphemes.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using ExactFixes::Rule;

// Test data columns hold their values by meta type; this declares the one that the "rules" column
// is added and fetched with.
Q_DECLARE_METATYPE(QList<Rule>)

namespace {

// The exact fixes done the plain way: the whole text folded again for every heard form.
QString plainReplace(const QString &heard, const QString &replacement, const QString &text)
{
    const QString needle = FoldedText::foldNeedle(heard);
    // plainApply drops only variants that are empty before folding, so a needle that is empty
    // afterwards is caught here and the text goes back as it came.
    if (needle.isEmpty())
        return text;
    const FoldedText folded(text);
    // Positions from here on count folded clusters, not QChars, so they fit folded and must not be
    // used to index text.
    const qsizetype n = folded.size();
    QString result;
    qsizetype position = 0;
    while (true) {
        const FoldedText::Occurrence hit = folded.find(needle, position);
        if (!hit.found())
            return result + folded.joined(position, n);
        result += folded.joined(position, hit.first);
        // A hit is replaced only when it stands as a whole word; the start and the end of the text
        // count as no neighbour. The neighbours are those of the text as this pass found it, not
        // of the result built so far.
        const bool wordBefore = hit.first > 0 && Graphemes::isWordCharacter(folded.clusters()[hit.first - 1]);
        const bool wordAfter = hit.end < n && Graphemes::isWordCharacter(folded.clusters()[hit.end]);
        result += (!wordBefore && !wordAfter) ? replacement : folded.joined(hit.first, hit.end);
        // Goes past the hit whether or not it was replaced, so hits do not overlap and a
        // replacement is not searched in the same pass. With "ab" in "abab", the hit at 0 has a
        // letter after it and the one at 2 a letter before it, so both stay.
        position = hit.end;
    }
}

// Flattens the rules into pairs of one heard form and its replacement, orders them over all rules
// together, then makes one whole pass over the text for each pair. A rule's own variants may thus
// be applied far apart, with other rules' variants in between.
QString plainApply(const QList<Rule> &rules, const QString &text)
{
    QList<std::pair<QString, QString>> pairs;
    for (const Rule &rule : rules) {
        for (const QString &variant : rule.variants) {
            if (!variant.isEmpty())
                pairs.append({variant, rule.replacement});
        }
    }
    // Longest heard form first, so "ny times" is tried before "ny" can break it up. The sort must
    // be stable: forms of equal length keep the order of the rules, which can change the result.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) {
        return Graphemes::count(a.first) > Graphemes::count(b.first);
    });
    QString result = text;
    // Each pass works on the result of the one before, so a replacement can complete a heard form
    // that comes later in the order.
    for (const auto &[heard, replacement] : pairs)
        result = plainReplace(heard, replacement, result);
    return result;
}

// Pieces that fold, join or split characters in every way that matters.
const QStringList everyKind = {u"a"_qs, u"b"_qs, u"A"_qs, u"é"_qs, u"e\u0301"_qs, u"\u0301"_qs,
                               u"e"_qs, u" "_qs, u"'"_qs, u"-"_qs, u"1"_qs, u"🇫"_qs, u"\u200d"_qs,
                               u"👍"_qs, u"\r"_qs, u"\n"_qs, u"ß"_qs, u"ss"_qs, u"ﬁ"_qs};
// Few pieces, so that heard forms overlap, touch and recur.
const QStringList fewKinds = {u"a"_qs, u"A"_qs, u"b"_qs, u" "_qs};

// The count is of pieces, not of characters: "e" followed by U+0301 is two pieces but one
// character. The alphabet must not be empty.
QString randomText(QRandomGenerator &random, const QStringList &alphabet, int pieces)
{
    QString text;
    for (int i = 0; i < pieces; ++i)
        text += alphabet[random.bounded(alphabet.size())];
    return text;
}

} // namespace

class TestTranscriptRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fillersAreRemoved_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::addRow("leading filler and comma") << u"Um, I think so."_qs << u"I think so."_qs;
        // The capital of a removed leading filler passes to the next word; in the row below, the
        // filler is lower-case and so the text stays lower-case.
        QTest::addRow("capital comes back") << u"Uh we should go"_qs << u"We should go"_qs;
        QTest::addRow("lower-case input stays lower") << u"uh, we should go"_qs << u"we should go"_qs;
        QTest::addRow("hmm") << u"Hmm, ok."_qs << u"Ok."_qs;
        QTest::addRow("filler before the full stop") << u"Hello, um."_qs << u"Hello."_qs;
        QTest::addRow("filler at sentence end") << u"I said um. Then"_qs << u"I said. Then"_qs;
        // Only one of the two commas around the filler stays.
        QTest::addRow("between commas") << u"Yes, um, no"_qs << u"Yes, no"_qs;
        QTest::addRow("only a filler") << u"Um"_qs << QString();
        QTest::addRow("filler and mark") << u"Um."_qs << u"."_qs;
        QTest::addRow("repairs without fillers") << u"Hello  world , ok "_qs << u"Hello world, ok"_qs;
        QTest::addRow("err is a word") << u"to err is human"_qs << u"to err is human"_qs;
        QTest::addRow("umbrella") << u"my umbrella"_qs << u"my umbrella"_qs;
        // A hyphen ties the filler to its neighbour, so "uh" and "ah" are kept here. An apostrophe
        // and a digit do the same in the rows below.
        QTest::addRow("uh-oh") << u"uh-oh"_qs << u"uh-oh"_qs;
        QTest::addRow("ah-ha") << u"ah-ha"_qs << u"ah-ha"_qs;
        QTest::addRow("apostrophe") << u"hm's"_qs << u"hm's"_qs;
        QTest::addRow("digit") << u"ahh2"_qs << u"ahh2"_qs;
        // The break after a leading filler goes with it, while in the last row the break before
        // the filler stays and "hi" gets no capital, though "Um" had one.
        QTest::addRow("line break after filler") << u"Um\nhello"_qs << u"Hello"_qs;
        QTest::addRow("tab survives") << u"a\tb  c"_qs << u"a\tb c"_qs;
        QTest::addRow("long shapes") << u"Ummm so uhhm, erm aah yes"_qs << u"So yes"_qs;
        QTest::addRow("non-Latin letters are neighbours") << u"уммм um привет"_qs << u"уммм привет"_qs;
        QTest::addRow("accented neighbour") << u"éum um café"_qs << u"éum café"_qs;
        QTest::addRow("no-break space trimmed") << u"\u00a0Hello\u00a0"_qs << u"Hello"_qs;
        // The capital of ß is the two letters SS, so the text grows by one and only the first ß
        // changes.
        QTest::addRow("capital of a longer mapping") << u"Um ßtraße"_qs << u"SStraße"_qs;
        QTest::addRow("line breaks at the ends stay") << u"\nUm hi\n"_qs << u"\nhi\n"_qs;
    }

    void fillersAreRemoved()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Fillers::remove(text), expected);
    }

    void fillerSwitchDefaultsToOn_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("expected");
        // A null string stands for "nothing stored" and makes the test remove the key.
        QTest::addRow("absent") << QString() << true;
        QTest::addRow("not a boolean") << u"sometimes"_qs << true;
        QTest::addRow("false") << u"false"_qs << false;
        QTest::addRow("true") << u"true"_qs << true;
    }

    void fillerSwitchDefaultsToOn()
    {
        QFETCH(QString, stored);
        QFETCH(bool, expected);
        const QString key = QString::fromLatin1(Fillers::enabledKey);
        // The rows share one store, so the key has to be removed outright; otherwise a value from
        // an earlier run of the test would be read.
        if (stored.isNull())
            Defaults::shared().remove(key);
        else
            Defaults::shared().setString(key, stored);
        QCOMPARE(Fillers::enabled(), expected);
    }

    void fillerSwitchIsStored()
    {
        // Off is tried first because on is also the default: a setter that stored nothing would
        // pass if only on were checked.
        Fillers::setEnabled(false);
        // The key is spelled out rather than taken from Fillers::enabledKey, so renaming the
        // constant's value, which would lose a user's stored choice, fails here.
        QCOMPARE(Defaults::shared().boolValue(u"removeFillers"_qs), std::optional<bool>(false));
        QVERIFY(!Fillers::enabled());
        Fillers::setEnabled(true);
        QVERIFY(Fillers::enabled());
    }

    void exactFixesApply_data()
    {
        QTest::addColumn<QList<Rule>>("rules");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const auto rule = [](QStringList variants, QString replacement) {
            return Rule{std::move(variants), std::move(replacement)};
        };
        const QList<Rule> newYork{rule({u"new york"_qs}, u"New York"_qs)};
        QTest::addRow("case ignored") << newYork << u"i live in NEW YORK city"_qs << u"i live in New York city"_qs;
        QTest::addRow("joined word untouched") << newYork << u"newyorker"_qs << u"newyorker"_qs;
        QTest::addRow("longer word untouched") << newYork << u"new yorker"_qs << u"new yorker"_qs;
        const QList<Rule> bob{rule({u"bob"_qs}, u"Robert"_qs)};
        // Unlike for fillers, where "hm's" is left alone, an apostrophe does not count as part of
        // the word here.
        QTest::addRow("apostrophe ends a word") << bob << u"bob's car"_qs << u"Robert's car"_qs;
        QTest::addRow("prefix untouched") << bob << u"bobby"_qs << u"bobby"_qs;
        const QList<Rule> cafe{rule({u"cafe"_qs}, u"Café Noir"_qs)};
        QTest::addRow("accents ignored") << cafe << u"the café and the CAFÉ"_qs << u"the Café Noir and the Café Noir"_qs;
        QTest::addRow("decomposed accent") << cafe << u"cafe\u0301 au lait"_qs << u"Café Noir au lait"_qs;
        QTest::addRow("precomposed and decomposed alike")
            << QList<Rule>{rule({u"e"_qs}, u"X"_qs)} << u"e\u0301 e"_qs << u"X X"_qs;
        const QList<Rule> two{rule({u"2"_qs}, u"two"_qs)};
        QTest::addRow("digits are word characters") << two << u"12"_qs << u"12"_qs;
        QTest::addRow("digit alone") << two << u"2 cats"_qs << u"two cats"_qs;
        QTest::addRow("longest first")
            << QList<Rule>{rule({u"ny"_qs}, u"NY"_qs), rule({u"ny times"_qs}, u"New York Times"_qs)}
            << u"read the ny times"_qs << u"read the New York Times"_qs;
        const QList<Rule> ab{rule({u"ab"_qs}, u"X"_qs)};
        QTest::addRow("overlapping occurrences") << ab << u"abab"_qs << u"abab"_qs;
        QTest::addRow("two words") << ab << u"ab ab"_qs << u"X X"_qs;
        QTest::addRow("empty heard form ignored") << QList<Rule>{rule({QString()}, u"X"_qs)} << u"a b"_qs << u"a b"_qs;
        QTest::addRow("no rules") << QList<Rule>{} << u"a b"_qs << u"a b"_qs;
        QTest::addRow("several variants")
            << QList<Rule>{rule({u"teh"_qs, u"hte"_qs}, u"the"_qs)} << u"teh cat, hte dog"_qs << u"the cat, the dog"_qs;
        QTest::addRow("replacement not searched again")
            << QList<Rule>{rule({u"a"_qs}, u"a a"_qs)} << u"a"_qs << u"a a"_qs;
        QTest::addRow("later rule sees earlier replacement")
            << QList<Rule>{rule({u"kay"_qs}, u"ok"_qs), rule({u"ok"_qs}, u"OK"_qs)} << u"kay"_qs << u"OK"_qs;
        // The two six-letter forms go first and give "a   b", which the third, five characters
        // long, then finds. It is nowhere in the original text, so a search of that text alone
        // would miss it.
        QTest::addRow("replacements far apart make a later heard form")
            << QList<Rule>{rule({u"xxxxxx"_qs}, u"a"_qs), rule({u"yyyyyy"_qs}, u"b"_qs), rule({u"a   b"_qs}, u"C"_qs)}
            << u"xxxxxx   yyyyyy"_qs << u"C"_qs;
        QTest::addRow("one heard form's replacements make a later one")
            << QList<Rule>{rule({u"xxxxx"_qs}, u"a"_qs), rule({u"a  a"_qs}, u"Q"_qs)} << u"xxxxx  xxxxx"_qs << u"Q"_qs;
        QTest::addRow("non-Latin neighbours")
            << QList<Rule>{rule({u"мир"_qs}, u"World"_qs)} << u"мир мирный"_qs << u"World мирный"_qs;
        QTest::addRow("emoji neighbours are not words")
            << QList<Rule>{rule({u"yo"_qs}, u"hey"_qs)} << u"👋yo👋"_qs << u"👋hey👋"_qs;
        QTest::addRow("underscore is not a word character")
            << QList<Rule>{rule({u"id"_qs}, u"ID"_qs)} << u"user_id"_qs << u"user_ID"_qs;
    }

    void exactFixesApply()
    {
        QFETCH(QList<Rule>, rules);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ExactFixes::apply(rules, text), expected);
    }

    // Folding once and looking only for the heard forms that occur gives what folding again for
    // every heard form gives, also where a replacement makes a later heard form appear, joins
    // characters with its neighbours or removes text.
    void exactFixesMatchThePlainWay_data()
    {
        QTest::addColumn<QStringList>("alphabet");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<int>("mostRules");
        QTest::addColumn<int>("longestText");
        QTest::addRow("few rules, short texts") << everyKind << 3000 << 5 << 24;
        QTest::addRow("many rules, long texts") << everyKind << 400 << 16 << 120;
        // With case ignored, "a" and "A" are the same letter, so different rules often get equal
        // heard forms and their order decides.
        QTest::addRow("few letters, many rules") << fewKinds << 2000 << 12 << 60;
    }

    void exactFixesMatchThePlainWay()
    {
        QFETCH(QStringList, alphabet);
        QFETCH(int, rounds);
        QFETCH(int, mostRules);
        QFETCH(int, longestText);
        // The fixed seed gives the same rules and texts on every run, so a failure can be
        // repeated. One more or one fewer draw changes all the cases after it.
        QRandomGenerator random(16);
        for (int round = 0; round < rounds; ++round) {
            QList<Rule> rules;
            // The upper bound of bounded is exclusive: this gives 1 to mostRules rules, and below
            // 1 or 2 variants, each of 1 to 3 pieces.
            const int count = random.bounded(1, mostRules + 1);
            for (int i = 0; i < count; ++i) {
                QStringList variants;
                // Trimming can leave nothing of a variant made of blanks, so empty heard forms are
                // tried too.
                for (int v = random.bounded(1, 3); v > 0; --v)
                    variants.append(randomText(random, alphabet, random.bounded(1, 4)).trimmed());
                // A replacement may have no pieces, which removes the heard form and brings its
                // neighbours together.
                rules.append({variants, randomText(random, alphabet, random.bounded(0, 4))});
            }
            const QString text = randomText(random, alphabet, random.bounded(0, longestText));
            const QString expected = plainApply(rules, text);
            const QString actual = ExactFixes::apply(rules, text);
            // Printed before the comparison, because QCOMPARE ends the test at the first
            // difference and shows only the two results, not the rules and text that led to them.
            if (actual != expected) {
                QStringList shown;
                for (const Rule &rule : rules)
                    shown.append(rule.variants.join(u'|') + u" → "_qs + rule.replacement);
                qWarning().noquote() << "rules" << shown << "text" << text;
            }
            QCOMPARE(actual, expected);
        }
    }
};

WENDLOW_TEST_MAIN(TestTranscriptRules)
#include "tst_TranscriptRules.moc"
