/*
 * Runs sample texts through splitting, encoding and decoding, and compares the ids with an outside
 * reference and the pieces with a regular expression. Named and seeded random texts feed both
 * comparisons, so they must come out the same on each call. One large tokenizer is loaded before
 * the tests and shared through m_qwen; tests that use it go through REQUIRE_QWEN() first, because
 * its file may be absent. The refusal tests instead edit a fresh copy of a small JSON tree and
 * expect a message about that edit. QtTest pairs a function ending in _data with the test of the
 * same name and runs that test once per row.
 */
#include "LanguageModel/ByteLevel.h"
#include "LanguageModel/PreTokenizer.h"
#include "LanguageModel/Tokenizer.h"
#include "LanguageModel/TokenizerConfig.h"
#include "TestEnvironment.h"
#include "TokenizerReference.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using JsonEdit = std::function<void(QJsonObject &)>;
// Lets QtTest store an edit in a table column: addColumn() and QFETCH accept a type only if the
// meta-type system knows it.
Q_DECLARE_METATYPE(JsonEdit)

// The tokenizer against the real Qwen3 tokenizer.json, with the ids of @huggingface/tokenizers
// (run by node) as the reference, and its loader against a tiny tokenizer of the same layout.
class TestTokenizer : public QObject
{
    Q_OBJECT

private:
    // Filled once by initTestCase() and only read afterwards. It stays null when the tokenizer
    // file is not there, so a test must pass REQUIRE_QWEN() before it dereferences this.
    std::unique_ptr<Tokenizer> m_qwen;

    static QJsonArray toJson(const QList<int> &ids)
    {
        QJsonArray array;
        for (const int id : ids)
            array.append(id);
        return array;
    }

    // Parses the file anew on each call, so a test can change the object it gets without affecting
    // the next row. A missing file aborts the whole run through qFatal(), since a helper that
    // returns a value cannot use QVERIFY.
    static QJsonObject tinyJson()
    {
        QFile file(QStringLiteral(WENDLOW_TEST_DATA "/tokenizer-tiny.json"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("tokenizer-tiny.json is missing");
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    static QByteArray toBytes(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

    // Texts drawn with a fixed seed from characters that the split pattern treats apart:
    // letters of several scripts, digits and other numbers, every kind of blank and line break,
    // apostrophes and contraction letters, punctuation, combining marks, emoji.
    static QString randomText(quint32 seed)
    {
        // Entries of several characters keep together what single draws would hardly ever build:
        // "\r\n" as one line break, "re" and "ve" for contractions, and "<|im_end|>", whose inner
        // letters are not all in the list. Lone marks such as U+0308 may land after a letter,
        // after a blank or at the very start.
        static const QList<QString> pool = {
            QStringLiteral("a"), QStringLiteral("Z"), QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("re"),
            QStringLiteral("ve"), QStringLiteral("LL"), QStringLiteral("d"), QStringLiteral("M"), QStringLiteral("'"),
            QStringLiteral("’"), QStringLiteral("é"), QStringLiteral("e\u0301"), QStringLiteral("\u0308"),
            QStringLiteral("ß"), QStringLiteral("Ж"), QStringLiteral("λ"), QStringLiteral("ש"), QStringLiteral("م"),
            QStringLiteral("中"), QStringLiteral("文"), QStringLiteral("か"), QStringLiteral("한"), QStringLiteral("क"),
            QStringLiteral("\u093F"), QStringLiteral("0"), QStringLiteral("7"), QStringLiteral("٣"), QStringLiteral("½"),
            QStringLiteral("Ⅻ"), QStringLiteral("²"), QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("  "),
            QStringLiteral("\t"), QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r"),
            QStringLiteral("\u00A0"), QStringLiteral("\u2009"), QStringLiteral("\u3000"), QStringLiteral("\u0085"),
            QStringLiteral("\u000B"), QStringLiteral("\u200B"), QStringLiteral("."), QStringLiteral(","),
            QStringLiteral("!?"), QStringLiteral("-"), QStringLiteral("\""), QStringLiteral("("), QStringLiteral("…"),
            QStringLiteral("<"), QStringLiteral("|>"), QStringLiteral("<|im_end|>"), QStringLiteral("$"),
            QStringLiteral("👍"), QStringLiteral("🏽"), QStringLiteral("\u200D"), QStringLiteral("\uFE0F"),
            QStringLiteral("\u0001"),
        };
        // The seed alone decides the text. encodesLikeTheReference() depends on this: it builds
        // the list several times and matches answers to texts by position and name.
        QRandomGenerator random(seed);
        QString text;
        // bounded(40) gives 0 to 39, so a text has 1 to 40 parts and is never empty; the empty
        // text has its own named row.
        const int parts = 1 + int(random.bounded(40));
        for (int i = 0; i < parts; ++i)
            text += pool.at(random.bounded(int(pool.size())));
        return text;
    }

    // A text for every kind of input the pre-tokenizer and the byte-level BPE treat apart.
    static QList<std::pair<QByteArray, QString>> texts()
    {
        QList<std::pair<QByteArray, QString>> all;
        for (const auto &[name, text] : namedTexts())
            all.append({QByteArray(name), text});
        // The seed is part of the name, as in "random 17", so a failing row tells which text to
        // rebuild. These seeds stay below the range that splitsLikeThePattern() adds, which starts
        // at 1000.
        for (quint32 seed = 1; seed <= 150; ++seed)
            all.append({"random " + QByteArray::number(seed), randomText(seed)});
        return all;
    }

    // The names serve as row tags and as keys of the table of expected ids, so they must differ
    // from one another: a second text under the same name would overwrite the ids of the first.
    static QList<std::pair<const char *, QString>> namedTexts()
    {
        // With no blank or change of character class inside, these 700 letters put a long input
        // through the merging, unlike the short words of the other rows.
        QString longWord(700, QLatin1Char('a'));
        QString spaces(40, QLatin1Char(' '));
        return {
            {"empty", QString()},
            {"one space", QStringLiteral(" ")},
            {"plain sentence", QStringLiteral("I think we should meet tomorrow at noon.")},
            {"digits", QStringLiteral("Call 555-1234 at 10:30, pay 1,000.50 dollars in 2025 (007).")},
            {"crlf", QStringLiteral("line one\r\nline two\r\n\r\n  indented\n\ttab\r end\r")},
            {"newlines only", QStringLiteral("\n\n\n")},
            {"blank runs", QStringLiteral("  two leading,   three inside   \n\n   and trailing   ")},
            {"trailing blanks", QStringLiteral("end   ")},
            {"accents nfd", QStringLiteral("Cafe\u0301 cre\u0300me bru\u0302le\u0301e, A\u030Angstro\u0308m")},
            {"accents nfc", QStringLiteral("Café, naïve, Zürich, São Paulo, Øresund, Łódź")},
            {"combining marks that do not compose", QStringLiteral("q\u0301\u0301 x\u0308 \u0301alone")},
            {"emoji", QStringLiteral("Thanks 👍🏽 see you 👨‍👩‍👧 soon 🎉🎉! ❤️")},
            {"special tokens", QStringLiteral("<|im_start|>user\nhi<|im_end|>\n<|endoftext|><think>x</think>")},
            {"special token pieces", QStringLiteral("<|im_end|><|im_end|> <|im_start <|im_end| |>")},
            {"contractions", QStringLiteral("I'm sure you'll see they've said it's Bob's, we'd GO 'RE 'Ll 'D")},
            {"long s", QStringLiteral("it'ſ 'ſa")},
            {"typographic apostrophe", QStringLiteral("It’s the user’s “quote” … done")},
            {"unicode spaces", QStringLiteral("a\u00A0b\u2003c\u3000d\u0085e\u2028f \u200B g\uFEFFh\u180Ei")},
            {"blank before break", QStringLiteral("a \u00A0\n b\t\n\tc")},
            {"punctuation runs", QStringLiteral("Wait... what?!? (yes) [no] {maybe} -- 'quoted' \"double\" ...\n\n")},
            {"control characters", QStringLiteral("\u0001\u007F bell\u0007 nul")},
            {"chinese", QStringLiteral("你好，世界。今天天气很好！")},
            {"japanese", QStringLiteral("こんにちは、カタカナとひらがな。漢字も")},
            {"korean", QStringLiteral("안녕하세요 세계")},
            {"arabic", QStringLiteral("مرحبا بالعالم ١٢٣")},
            {"hebrew", QStringLiteral("שלום עולם")},
            {"russian", QStringLiteral("Привет, мир! Ёлка")},
            {"greek", QStringLiteral("Καλημέρα κόσμε")},
            {"devanagari", QStringLiteral("नमस्ते दुनिया")},
            {"thai", QStringLiteral("สวัสดีชาวโลก")},
            {"other numbers", QStringLiteral("①②③ ½ Ⅻ x² ٣ ৩")},
            {"math", QStringLiteral("∑ ∫ ≤ ≥ ≠ → x+y=z")},
            {"long word", longWord},
            {"long blank run", QStringLiteral("a") + spaces + QStringLiteral("b") + spaces},
            {"code", QStringLiteral("for (int i = 0; i < n; ++i) {\n    x[i] += 1;\n}\n")},
        };
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Returning here still counts as a pass, so the tests that need no large tokenizer go on.
        // A failed check in this function would instead make QtTest skip all the tests of the
        // class.
        if (!QFile::exists(TokenizerReference::tokenizerJson()))
            return;
        QString error;
        m_qwen = Tokenizer::load(TokenizerReference::tokenizerJson(), &error);
        QVERIFY2(m_qwen, qPrintable(error));
    }

    // Makes one row per text. The row's tag is the text's name, which the test reads back to find
    // the expected ids.
    void encodesLikeTheReference_data()
    {
        QTest::addColumn<QString>("text");
        for (const auto &[name, text] : texts())
            QTest::newRow(name.constData()) << text;
    }

    // Checks one text four ways: the ids equal the reference's, the second argument of encode()
    // changes nothing for this tokenizer, the ids decode to the normalized text, and each id has a
    // token.
    void encodesLikeTheReference()
    {
        REQUIRE_QWEN();
        QFETCH(QString, text);
        // Kept across rows, so the first row asks the reference about all the texts in one call
        // and the later rows only look up their ids.
        static QHash<QString, QList<int>> expected;
        if (expected.isEmpty()) {
            QJsonArray requests;
            for (const auto &[name, t] : texts())
                requests.append(QJsonObject{{QStringLiteral("encode"), t}});
            const QJsonArray answers = TokenizerReference::ask(requests);
            // Answer i belongs to text i, because the requests were added in the order of texts().
            // That list is built again here and must be identical, or ids would be stored under
            // the wrong name.
            for (qsizetype i = 0; i < answers.size(); ++i)
                expected.insert(QString::fromLatin1(texts().at(i).first), TokenizerReference::toIds(answers.at(i).toArray()));
            // Stops the row when the reference gave no answers. The table is then still empty, so
            // the next row asks again.
            QVERIFY(!expected.isEmpty());
        }
        const QList<int> ids = m_qwen->encode(text);
        // A name without an answer yields an empty list, so a missing answer shows up as a
        // mismatch for any text that encodes to at least one id.
        QCOMPARE(ids, expected.value(QString::fromLatin1(QTest::currentDataTag())));
        QCOMPARE(m_qwen->encode(text, true), ids);
        // Decoding gives back the NFC form and not always the input: "Cafe" followed by U+0301 is
        // five characters going in and comes out as the four of "Café".
        QCOMPARE(m_qwen->decode(ids), text.normalized(QString::NormalizationForm_C));
        for (const int id : ids)
            QVERIFY(m_qwen->hasToken(id));
    }

    // The hand-written scanner against PCRE2 running the pattern itself, with Unicode properties.
    void splitsLikeThePattern()
    {
        // The option makes classes such as \s and \d follow Unicode. Without it they would match
        // ASCII characters alone, and texts with U+3000 or Arabic digits would be split by other
        // rules.
        const QRegularExpression pattern(QString::fromLatin1(PreTokenizer::pattern),
                                         QRegularExpression::UseUnicodePropertiesOption);
        QVERIFY(pattern.isValid());
        QStringList all;
        for (const auto &[name, text] : texts())
            all.append(text);
        // Adds 2000 random texts to the 150 of texts(). This is affordable here because the
        // comparison runs in the process and asks nothing of the outside reference.
        for (quint32 seed = 1000; seed < 3000; ++seed)
            all.append(randomText(seed));
        for (const QString &text : all) {
            // Both sides get the NFC form, the same form that encodesLikeTheReference() expects
            // back from decoding. A combining mark that composes with its letter is thus not split
            // as a character of its own.
            const QString normalized = text.normalized(QString::NormalizationForm_C);
            // The pieces are compared as UTF-8 bytes and not by position, since the expression
            // counts UTF-16 units and split() returns byte offsets: "é" is one unit but two bytes.
            QByteArrayList expected;
            for (auto it = pattern.globalMatch(normalized); it.hasNext();)
                expected.append(it.next().captured(0).toUtf8());
            const QByteArray utf8 = normalized.toUtf8();
            QByteArrayList pieces;
            // Each pair is a half-open byte range, so the length is end - begin and a piece
            // starting at 0 and ending at 3 holds bytes 0 to 2.
            for (const auto &[begin, end] : PreTokenizer::split(utf8))
                pieces.append(utf8.mid(begin, end - begin));
            QCOMPARE(pieces, expected);
        }
    }

    void decodesLikeTheReference_data()
    {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<bool>("skipSpecial");
        // The same ids serve both rows. tokenLookups() shows that 151645 is special and 151667 is
        // not, so skipping special tokens must drop the first and keep the second, although both
        // have ids above the ordinary vocabulary.
        const QList<int> chat = {151644, 872, 198, 6023, 151645, 198, 151667, 87, 151668, 151643};
        QTest::newRow("chat tokens kept") << chat << false;
        QTest::newRow("chat tokens skipped") << chat << true;
        // Byte tokens, written as -1000 - byte: 👍 without its last byte, then text; stray bytes.
        QTest::newRow("cut multibyte character") << QList<int>{-1000 - 0xF0, -1000 - 0x9F, -1000 - 0x91, 1879} << false;
        // Two continuation bytes without a lead byte, then an ordinary token, then a lead byte
        // with nothing after it: broken UTF-8 at the start and at the end of the output.
        QTest::newRow("stray continuation bytes") << QList<int>{-1000 - 0x8D, -1000 - 0x8D, 87, -1000 - 0xE2} << false;
    }

    // Replaces the byte placeholders with real ids, then lets the reference and the tokenizer
    // decode the same list, so both see exactly the same input.
    void decodesLikeTheReference()
    {
        REQUIRE_QWEN();
        QFETCH(QList<int>, ids);
        QFETCH(bool, skipSpecial);
        for (int &id : ids) {
            // Turns a placeholder back into its byte: -1000 - 0xF0 is -1240, and -1000 - (-1240)
            // gives 240, which is 0xF0. The test includes -1000 itself, which stands for byte 0.
            // Real ids are not negative and pass through unchanged.
            if (id <= -1000)
                id = *m_qwen->tokenToId(QString::fromUcs4(&ByteLevel::byteToChar()[-1000 - id], 1));
        }
        const QJsonArray answer = TokenizerReference::ask(
            {QJsonObject{{QStringLiteral("decode"), toJson(ids)}, {QStringLiteral("skipSpecial"), skipSpecial}}});
        QCOMPARE(m_qwen->decode(ids, skipSpecial), answer.at(0).toString());
    }

    // Pins ids and lookups to literal values, so it needs the tokenizer file but no call to the
    // reference. A tokenizer file with another vocabulary would fail here first of all.
    void tokenLookups()
    {
        REQUIRE_QWEN();
        const Tokenizer &t = *m_qwen;
        QCOMPARE(t.endOfTextId(), 151643);
        QCOMPARE(t.tokenToId(QStringLiteral("<|im_start|>")), std::optional<int>(151644));
        QCOMPARE(t.tokenToId(QStringLiteral("<|im_end|>")), std::optional<int>(151645));
        // "Ġ" is how the byte-level alphabet writes a space, so the token named "Ġworld" decodes
        // to " world", as the "Hello world" check further down shows.
        QCOMPARE(t.tokenToId(QStringLiteral("Ġworld")), std::optional<int>(1879));
        QCOMPARE(t.tokenToId(QStringLiteral("not a token at all")), std::nullopt);
        QCOMPARE(t.idToToken(1879), std::optional<QString>(QStringLiteral("Ġworld")));
        QCOMPARE(t.idToToken(151668), std::optional<QString>(QStringLiteral("</think>")));
        QCOMPARE(t.unknownTokenId(), std::nullopt);
        QCOMPARE(t.beginningOfSequenceId(), std::nullopt);
        // The limit is one past the highest id: 151668 is the last token, so 151669 is the first
        // id without one.
        QCOMPARE(t.idLimit(), 151669);
        QVERIFY(t.hasToken(0) && t.hasToken(151642) && t.hasToken(151668));
        // Ids past the limit and negative ids must be answered with false and not read out of
        // range. 151935 is the last row of an output head with 151936 rows, the size used in
        // tst_RowBlocks, so a model could pick an id that has no token.
        QVERIFY(!t.hasToken(151669) && !t.hasToken(151935) && !t.hasToken(-1));
        QCOMPARE(t.idToToken(151669), std::nullopt);
        QVERIFY(t.isSpecial(151645) && !t.isSpecial(151667) && !t.isSpecial(1879));
        // Ids without a token decode to nothing.
        QCOMPARE(t.decode({9707, 151700, -5, 1879}), QStringLiteral("Hello world"));
        QCOMPARE(t.decode({}), QString());
        // A leading U+FEFF stays (TextDecoder in the node reference drops it; the Rust library keeps it).
        QCOMPARE(t.decode(t.encode(QStringLiteral("\uFEFFx"))), QStringLiteral("\uFEFFx"));
        // Ordinary encoding does not see added tokens.
        const QList<int> plain = t.encodeOrdinary(QStringLiteral("<|im_end|>"));
        // The marker is spelled out with ordinary tokens: its own id is absent, yet the text
        // decodes unchanged. Text that merely contains "<|im_end|>" therefore cannot end a turn
        // when encoded this way.
        QVERIFY(!plain.contains(151645));
        QCOMPARE(t.decode(plain), QStringLiteral("<|im_end|>"));
    }

    // The rows follow the usual rule for broken UTF-8: the longest run of bytes that could still
    // begin a valid character becomes one U+FFFD, and a byte that cannot continue it starts anew.
    void lossyUtf8MatchesTheStandardPractice_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("valid") << QByteArray("a\xC3\xA9\xF0\x9F\x91\x8D") << QStringLiteral("aé👍");
        // F0 9F 91 is a valid beginning of a four-byte character, so the three bytes give one
        // U+FFFD, and the "z" that breaks it off is kept. As "z" is not a hex digit, it also ends
        // the escape before it.
        QTest::newRow("truncated four-byte") << QByteArray("\xF0\x9F\x91z") << QStringLiteral("\uFFFDz");
        QTest::newRow("lone continuation") << QByteArray("\x80\x80") << QStringLiteral("\uFFFD\uFFFD");
        // C0 can never begin a character, so it is replaced alone, and AF is then a lone
        // continuation byte: two replacements.
        QTest::newRow("overlong") << QByteArray("\xC0\xAF") << QStringLiteral("\uFFFD\uFFFD");
        // After ED the next byte may be at most 9F, since higher ones would encode surrogates. A0
        // breaks the sequence at once, so each of the three bytes is replaced by itself.
        QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD");
        // After F4 the next byte may be at most 8F, the end of the Unicode range. 90 is too high,
        // so none of the four bytes joins another.
        QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD");
        // The end of the input cuts a sequence just as a wrong byte does: E2 82 is a valid
        // beginning and gives a single U+FFFD.
        QTest::newRow("cut at the end") << QByteArray("ok\xE2\x82") << QStringLiteral("ok\uFFFD");
    }

    void lossyUtf8MatchesTheStandardPractice()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(ByteLevel::decodeUtf8Lossy(bytes), text);
    }

    // Traces a small vocabulary by hand, so the merge order is checked even when the large
    // tokenizer file is absent, then repeats the encoding with the merges in their other notation.
    void tinyTokenizerMergesByRank()
    {
        QString error;
        const auto t = Tokenizer::fromJson(toBytes(tinyJson()), &error);
        QVERIFY2(t, qPrintable(error));
        // "hello" merges fully, " world" becomes " wor" + l + d; added tokens are found first.
        const QList<int> ids = t->encode(QStringLiteral("hello world<|im_end|><think>"));
        // Letters that no merge takes in keep the id of their byte here, so 'l' is 108 and 'd' is
        // 100. The two added tokens come out whole as 265 and 266.
        QCOMPARE(ids, (QList<int>{259, 262, 'l', 'd', 265, 266}));
        QCOMPARE(t->decode(ids), QStringLiteral("hello world<|im_end|><think>"));
        // Skipping drops "<|im_end|>" but keeps "<think>": an added token is not special merely
        // because it was added.
        QCOMPARE(t->decode(ids, true), QStringLiteral("hello world<think>"));
        // Merges written as "left right" strings read the same.
        QJsonObject json = tinyJson();
        QJsonObject model = json.value(QLatin1String("model")).toObject();
        QJsonArray merges;
        // One blank is enough to separate the two parts, because the byte-level alphabet writes a
        // space as "Ġ" and no part contains a plain blank.
        for (const QJsonValue &m : model.value(QLatin1String("merges")).toArray())
            merges.append(m.toArray().at(0).toString() + QLatin1Char(' ') + m.toArray().at(1).toString());
        // A nested JSON object is read out as a copy, so the changed model must be put back, here
        // and in the edits below, or the change would be lost.
        model.insert(QStringLiteral("merges"), merges);
        json.insert(QStringLiteral("model"), model);
        const auto strings = Tokenizer::fromJson(toBytes(json), &error);
        QVERIFY2(strings, qPrintable(error));
        QCOMPARE(strings->encode(QStringLiteral("hello world<|im_end|><think>")), ids);
    }

    // Pairs an edit of the tiny tokenizer with a part of the message it must cause. The edits are
    // stored as functions and run later, in the test, on a freshly read object.
    void refusesWhatItDoesNotImplement_data()
    {
        using Edit = JsonEdit;
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("reason");
        // Wraps a change to the "model" object: takes it out, applies f and puts it back. f is
        // captured by value because the returned edit runs after this helper has returned.
        auto inModel = [](std::function<void(QJsonObject &)> f) {
            return Edit([f](QJsonObject &json) {
                QJsonObject model = json.value(QLatin1String("model")).toObject();
                f(model);
                json.insert(QStringLiteral("model"), model);
            });
        };
        // Sets one field of the added token at the given index. The capture keeps only the pointer
        // of key, so it must be a string literal or something else that outlives the table.
        auto inAdded = [](int index, const char *key, QJsonValue value) {
            return Edit([=](QJsonObject &json) {
                QJsonArray added = json.value(QLatin1String("added_tokens")).toArray();
                QJsonObject a = added.at(index).toObject();
                a.insert(QLatin1String(key), value);
                added.replace(index, a);
                json.insert(QStringLiteral("added_tokens"), added);
            });
        };
        auto set = [](const char *key, QJsonValue value) {
            return Edit([=](QJsonObject &json) { json.insert(QLatin1String(key), value); });
        };
        QTest::newRow("WordPiece model") << inModel([](QJsonObject &m) { m.insert(QStringLiteral("type"), QStringLiteral("WordPiece")); })
                                         << "the model is not BPE";
        QTest::newRow("unknown token") << inModel([](QJsonObject &m) { m.insert(QStringLiteral("unk_token"), QStringLiteral("a")); })
                                       << "unknown token";
        QTest::newRow("byte fallback") << inModel([](QJsonObject &m) { m.insert(QStringLiteral("byte_fallback"), true); })
                                       << "byte fallback";
        QTest::newRow("dropout") << inModel([](QJsonObject &m) { m.insert(QStringLiteral("dropout"), 0.1); }) << "dropout";
        QTest::newRow("subword prefix") << inModel([](QJsonObject &m) { m.insert(QStringLiteral("continuing_subword_prefix"), QStringLiteral("##")); })
                                        << "affixes";
        // "x" and "y" are symbols of single bytes and so are in the vocabulary, but their merge
        // needs a token "xy" as its result, and there is none.
        QTest::newRow("merge outside the vocabulary")
            << inModel([](QJsonObject &m) {
                   QJsonArray merges = m.value(QLatin1String("merges")).toArray();
                   merges.append(QJsonArray{QStringLiteral("x"), QStringLiteral("y")});
                   m.insert(QStringLiteral("merges"), merges);
               })
            << "outside the vocabulary";
        QTest::newRow("merge of one part") << inModel([](QJsonObject &m) { m.insert(QStringLiteral("merges"), QJsonArray{QJsonArray{QStringLiteral("h")}}); })
                                           << "not a pair";
        // "Ā" is the byte-level symbol of byte 0. The merges are emptied too, so no merge can be
        // the cause of the refusal.
        QTest::newRow("missing byte symbol") << inModel([](QJsonObject &m) {
            QJsonObject vocab = m.value(QLatin1String("vocab")).toObject();
            vocab.remove(QStringLiteral("Ā"));
            m.insert(QStringLiteral("vocab"), vocab);
            m.insert(QStringLiteral("merges"), QJsonArray());
        }) << "symbol of byte 0";
        QTest::newRow("negative id") << inModel([](QJsonObject &m) {
            QJsonObject vocab = m.value(QLatin1String("vocab")).toObject();
            vocab.insert(QStringLiteral("zz"), -3);
            m.insert(QStringLiteral("vocab"), vocab);
        }) << "not a valid number";
        // JSON does not tell whole numbers from fractions, so the loader has to refuse 300.5
        // itself and not round it to an id.
        QTest::newRow("fractional id") << inModel([](QJsonObject &m) {
            QJsonObject vocab = m.value(QLatin1String("vocab")).toObject();
            vocab.insert(QStringLiteral("zz"), 300.5);
            m.insert(QStringLiteral("vocab"), vocab);
        }) << "not a valid number";
        // The tiny tokenizer's added tokens sit near id 265, so 4000000 would leave almost four
        // million ids without a token in between.
        QTest::newRow("far id") << inModel([](QJsonObject &m) {
            QJsonObject vocab = m.value(QLatin1String("vocab")).toObject();
            vocab.insert(QStringLiteral("zz"), 4000000);
            m.insert(QStringLiteral("vocab"), vocab);
        }) << "too large a gap";
        // Id 5 already belongs to a token of the vocabulary; with two tokens on it, looking up a
        // token by id would have no single answer.
        QTest::newRow("shared id") << inModel([](QJsonObject &m) {
            QJsonObject vocab = m.value(QLatin1String("vocab")).toObject();
            vocab.insert(QStringLiteral("zz"), 5);
            m.insert(QStringLiteral("vocab"), vocab);
        }) << "share one id";
        QTest::newRow("NFKC normalizer") << set("normalizer", QJsonObject{{QStringLiteral("type"), QStringLiteral("NFKC")}})
                                         << "normalizer";
        QTest::newRow("GPT-2 pre-tokenizer") << set("pre_tokenizer", QJsonObject{{QStringLiteral("type"), QStringLiteral("ByteLevel")}})
                                             << "pre-tokenizer";
        // The replacement is a valid expression, but the splitting is a scanner written by hand
        // for one pattern. Any other pattern has to be refused, or texts would be split by the
        // wrong rules without notice.
        QTest::newRow("other split pattern") << Edit([](QJsonObject &json) {
            QJsonObject pre = json.value(QLatin1String("pre_tokenizer")).toObject();
            QJsonArray steps = pre.value(QLatin1String("pretokenizers")).toArray();
            QJsonObject split = steps.at(0).toObject();
            split.insert(QStringLiteral("pattern"), QJsonObject{{QStringLiteral("Regex"), QStringLiteral("\\s+|\\S+")}});
            steps.replace(0, split);
            pre.insert(QStringLiteral("pretokenizers"), steps);
            json.insert(QStringLiteral("pre_tokenizer"), pre);
        }) << "split pattern";
        QTest::newRow("prefix space") << Edit([](QJsonObject &json) {
            QJsonObject pre = json.value(QLatin1String("pre_tokenizer")).toObject();
            QJsonArray steps = pre.value(QLatin1String("pretokenizers")).toArray();
            // The pre-tokenizer is a sequence: step 0 is the split edited in the row above, and
            // step 1 is the byte-level mapping changed here.
            QJsonObject byteLevel = steps.at(1).toObject();
            byteLevel.insert(QStringLiteral("add_prefix_space"), true);
            steps.replace(1, byteLevel);
            pre.insert(QStringLiteral("pretokenizers"), steps);
            json.insert(QStringLiteral("pre_tokenizer"), pre);
        }) << "byte-level pre-tokenizer";
        QTest::newRow("template post-processor")
            << set("post_processor", QJsonObject{{QStringLiteral("type"), QStringLiteral("TemplateProcessing")}}) << "post-processor";
        QTest::newRow("no decoder") << set("decoder", QJsonValue::Null) << "decoder";
        QTest::newRow("truncation") << set("truncation", QJsonObject{{QStringLiteral("max_length"), 8}}) << "truncation";
        QTest::newRow("stripping added token") << inAdded(1, "lstrip", true) << "strip";
        QTest::newRow("normalized added token") << inAdded(1, "normalized", true) << "normalization";
        QTest::newRow("empty added token") << inAdded(1, "content", QString()) << "no valid id or content";
        // Id 7 is already held by a vocabulary token, and an added token must not replace it.
        QTest::newRow("added token over a vocabulary token") << inAdded(1, "id", 7) << "takes the id";
        // Index 0 is the end-of-text token. Renaming it leaves the file well formed but without
        // the one token the loader insists on.
        QTest::newRow("no end-of-text token") << inAdded(0, "content", QStringLiteral("<|eot|>")) << "end-of-text";
    }

    void refusesWhatItDoesNotImplement()
    {
        using Edit = JsonEdit;
        QFETCH(Edit, edit);
        QFETCH(QString, reason);
        QJsonObject json = tinyJson();
        edit(json);
        QString error;
        QVERIFY(!Tokenizer::fromJson(toBytes(json), &error));
        // Checking the reason as well as the refusal makes sure that the intended check fired. An
        // edit that merely broke something else would also be refused, but with another message.
        QVERIFY2(error.startsWith(QLatin1String("tokenizer.json: ")) && error.contains(reason), qPrintable(error));
    }

    void readsTheTokenizerConfig_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("error"); // empty: accepted
        // An empty key means that the file is used unchanged; the test inserts nothing in that
        // case.
        QTest::newRow("as published") << QString() << QJsonValue() << QString();
        // The end-of-sequence token may be a plain string or an object with the text under
        // "content"; both forms must give the same token.
        QTest::newRow("eos as an object") << QStringLiteral("eos_token")
                                          << QJsonValue(QJsonObject{{QStringLiteral("content"), QStringLiteral("<|im_end|>")}})
                                          << QString();
        QTest::newRow("clean-up of spaces") << QStringLiteral("clean_up_tokenization_spaces") << QJsonValue(true)
                                            << QStringLiteral("clean_up_tokenization_spaces is not supported");
        QTest::newRow("bos added") << QStringLiteral("add_bos_token") << QJsonValue(true)
                                   << QStringLiteral("add_bos_token is not supported");
        QTest::newRow("split special tokens") << QStringLiteral("split_special_tokens") << QJsonValue(true)
                                              << QStringLiteral("split_special_tokens is not supported");
        QTest::newRow("bos token") << QStringLiteral("bos_token") << QJsonValue(QStringLiteral("<s>"))
                                   << QStringLiteral("a beginning-of-sequence token is not supported");
        QTest::newRow("unknown token") << QStringLiteral("unk_token") << QJsonValue(QStringLiteral("<unk>"))
                                       << QStringLiteral("an unknown token is not supported");
        QTest::newRow("no eos") << QStringLiteral("eos_token") << QJsonValue(QJsonValue::Null)
                                << QStringLiteral("the end-of-sequence token is missing");
    }

    // Changes at most one key of the real configuration and expects either the known tokens or one
    // exact message. It does not use m_qwen, but its file comes with the same reference data,
    // hence REQUIRE_QWEN().
    void readsTheTokenizerConfig()
    {
        REQUIRE_QWEN();
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, error);
        QFile file(TokenizerReference::tokenizerConfigJson());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        if (!key.isEmpty())
            json.insert(key, value);
        QString message;
        const std::optional<TokenizerConfig> config = TokenizerConfig::fromJson(QJsonDocument(json).toJson(), &message);
        if (error.isEmpty()) {
            QVERIFY2(config, qPrintable(message));
            QCOMPARE(config->eosToken, QStringLiteral("<|im_end|>"));
            QCOMPARE(config->bosToken, std::nullopt);
        } else {
            QVERIFY(!config);
            QCOMPARE(message, QStringLiteral("tokenizer_config.json: ") + error);
        }
    }

    void refusesBrokenFiles()
    {
        QString error;
        QTemporaryDir dir;
        // The temporary directory is still empty, so this path names a file that does not exist.
        QVERIFY(!Tokenizer::load(dir.filePath(QStringLiteral("tokenizer.json")), &error));
        QVERIFY2(error.contains(QLatin1String("cannot be read")), qPrintable(error));

        // Four ways not to be a tokenizer: no content, an object that is never closed, valid JSON
        // that is an array, and an object whose model is a number.
        for (const QByteArray &content : {QByteArray(), QByteArray("{"), QByteArray("[1, 2]"), QByteArray("{\"model\": 5}")}) {
            // Without this, a message left by the call before would satisfy the check below even
            // if this refusal gave none.
            error.clear();
            QVERIFY(!Tokenizer::fromJson(content, &error));
            QVERIFY(!error.isEmpty());
        }

        // A tokenizer.json cut short, as an interrupted copy leaves it.
        const QByteArray whole = toBytes(tinyJson());
        QFile cut(dir.filePath(QStringLiteral("cut.json")));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(whole.left(whole.size() / 2));
        // Closing writes out what is still buffered, so load() sees the full half of the file and
        // not an even shorter one.
        cut.close();
        error.clear();
        QVERIFY(!Tokenizer::load(cut.fileName(), &error));
        // Half of a JSON object does not parse, so the loader reports the whole file and does not
        // go on to complain about single missing parts.
        QCOMPARE(error, QStringLiteral("tokenizer.json: not a JSON object"));
    }
};

WENDLOW_TEST_MAIN(TestTokenizer)
#include "tst_Tokenizer.moc"
