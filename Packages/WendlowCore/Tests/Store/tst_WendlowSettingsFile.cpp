/*
 * Checks the settings format from both ends: bytes and paths go in through File::read and
 * File::readFile, and a filled-in File goes out through encoded and writeTo. Small builders start
 * from a minimal valid object and change one part, so that a table row is judged by that part
 * alone. Each slot with a matching _data function runs once per row of the table that function
 * fills. The store takes part only where vocabulary is gathered from a context before an export.
 * No state is shared between slots; those that touch the disk work in their own temporary folder.
 */
#include "Store/ExactFix.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Store/NameTerm.h"
#include "Store/SoundChoice.h"
#include "Store/WendlowSettingsFile.h"
#include "Store/WendlowStore.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/types.h>

using File = WendlowSettingsFile;
using ReadError = WendlowSettingsFile::ReadError;
// Lets the optional error serve as a column type in the tables of read and hostileFiles. The macro
// specialises a template of the global namespace, so it has to stay outside the unnamed one below.
Q_DECLARE_METATYPE(std::optional<WendlowSettingsFile::ReadError>)

namespace {

// QJsonObject keeps its keys sorted and the compact form adds no blanks, so the same object gives
// the same bytes each time.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Both keys are needed: the rows "no format" and "no version" drop one each and expect
// notASettingsFile.
QJsonObject minimal()
{
    return QJsonObject{{"format", "wendlow-settings"}, {"version", 1}};
}

// Takes the object by value, so the caller's copy stays as it was. Inserting a key that is there
// already replaces its value: with(minimal(), "version", 2) holds one version, not two.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

// Repeats one hint and one fix as often as asked. The limits count entries, not distinct ones, so
// 1001 equal fixes weigh as much as 1001 different ones.
QJsonObject vocabulary(int hints, int fixes, const QString &hint = QStringLiteral("Acme"))
{
    QJsonArray hintList, fixList;
    for (int i = 0; i < hints; ++i)
        hintList.append(hint);
    for (int i = 0; i < fixes; ++i)
        fixList.append(QJsonObject{{"heard", "teh"}, {"written", "the"}});
    return with(minimal(), "vocabulary", QJsonObject{{"hints", hintList}, {"fixes", fixList}});
}

// Keeps the shared part of the hotkey constant, so that rows built with it differ only in the
// macos object.
QJsonObject hotkeyWith(const QJsonObject &macos)
{
    return with(minimal(), "hotkey",
                QJsonObject{{"mode", "doubleTap"}, {"label", "Left Alt"}, {"kind", "modifier"}, {"key", "left-alt"},
                            {"modifiers", QJsonArray{}}, {"macos", macos}});
}

// A file of exactly the given size: a valid file padded with blanks.
QByteArray paddedTo(qsizetype size)
{
    QByteArray bytes = json(minimal());
    // The minimal file is 41 bytes long, so a size of 1000000 adds 999959 blanks, which JSON
    // allows after the closing brace. A size below 41 adds nothing and leaves the file longer than
    // asked.
    bytes.append(QByteArray(size - bytes.size(), ' '));
    return bytes;
}

} // namespace

class TestWendlowSettingsFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pins the exact wording, including the typographic apostrophe, because these texts are shown
    // to people as they stand.
    void messages()
    {
        QCOMPARE(File::message(ReadError::notASettingsFile), QStringLiteral("That file isn’t a Wendlow settings file."));
        QCOMPARE(File::message(ReadError::tooNew),
                 QStringLiteral("This file came from a newer Wendlow. Update Wendlow, then try again."));
        QCOMPARE(File::message(ReadError::tooLarge), QStringLiteral("That file is too large to be a Wendlow settings file."));
    }

    // Each row pairs the bytes with the error that read must report, an empty optional meaning
    // that the file is accepted. Limits are tested on both sides where it matters, as with 1000000
    // and 1000001 bytes.
    void read_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<ReadError>>("error");
        // Named values of the column's own type: streaming a bare ReadError would not match the
        // std::optional column, and Qt Test stops on a type mismatch.
        const std::optional<ReadError> ok;
        const std::optional<ReadError> notSettings = ReadError::notASettingsFile;
        const std::optional<ReadError> tooNew = ReadError::tooNew;
        const std::optional<ReadError> tooLarge = ReadError::tooLarge;
        QTest::addRow("format and version only") << json(minimal()) << ok;
        QTest::addRow("exactly 1000000 bytes") << paddedTo(1000000) << ok;
        QTest::addRow("1000001 bytes") << paddedTo(1000001) << tooLarge;
        QTest::addRow("no format") << json(QJsonObject{{"version", 1}}) << notSettings;
        QTest::addRow("format in other case") << json(with(minimal(), "format", "Wendlow-Settings")) << notSettings;
        QTest::addRow("format not a text") << json(with(minimal(), "format", 1)) << notSettings;
        QTest::addRow("no version") << json(QJsonObject{{"format", "wendlow-settings"}}) << notSettings;
        QTest::addRow("null version") << json(with(minimal(), "version", QJsonValue::Null)) << notSettings;
        QTest::addRow("fractional version") << json(with(minimal(), "version", 1.5)) << notSettings;
        QTest::addRow("version as text") << json(with(minimal(), "version", "1")) << notSettings;
        QTest::addRow("version 2") << json(with(minimal(), "version", 2)) << tooNew;
        // Only versions above 1 count as too new, so a lower whole number is still read.
        QTest::addRow("version 0") << json(with(minimal(), "version", 0)) << ok;
        // 2^53 + 1 is the first whole number a double cannot hold exactly. It is written as raw
        // text so that the digits reach the reader unrounded, and it must count as malformed, not
        // as a newer version.
        QTest::addRow("version above 2^53") << QByteArray(R"({"format":"wendlow-settings","version":9007199254740993})") << notSettings;
        QTest::addRow("array") << QByteArray("[1, 2]") << notSettings;
        QTest::addRow("text file") << QByteArray("hotkey = left alt\n") << notSettings;
        QTest::addRow("empty") << QByteArray() << notSettings;
        // A date in an unexpected form or of the wrong type does not refuse the file, unlike a
        // hint or key code of the wrong type further down.
        QTest::addRow("fractional-second date is absent") << json(with(minimal(), "exportedAt", "2026-12-15T03:04:05.250Z")) << ok;
        QTest::addRow("date as number is absent") << json(with(minimal(), "exportedAt", 12)) << ok;
        QTest::addRow("4000 hints, 1000 fixes") << json(vocabulary(4000, 1000)) << ok;
        QTest::addRow("4000 hints, 1001 fixes") << json(vocabulary(4000, 1001)) << tooLarge;
        QTest::addRow("hint of 2001 characters") << json(vocabulary(1, 0, QString(2001, 'a'))) << tooLarge;
        // A letter with a combining accent is two UTF-16 units, so this hint has 4000 units and
        // still passes, while 2001 plain letters fail. The limit of 2000 counts characters as a
        // reader sees them.
        QTest::addRow("hint of 2000 multi-unit characters")
            << json(vocabulary(1, 0, QStringLiteral("e\u0301").repeated(2000))) << ok;
        QTest::addRow("hint of 2000 emoji") << json(vocabulary(1, 0, QStringLiteral("\U0001F600").repeated(2000))) << ok;
        QTest::addRow("hint of 2000 characters of four points each")
            << json(vocabulary(1, 0, QStringLiteral("e\u0301\u0302\u0303").repeated(2000))) << ok;
        // One visible character, but 100001 code points, so the character limit alone would let it
        // through. At two bytes a mark the file stays near 200 KB, so it is not the file size that
        // refuses it.
        QTest::addRow("one letter with 100 000 marks")
            << json(vocabulary(1, 0, QStringLiteral("e") + QStringLiteral("\u0301").repeated(100000))) << tooLarge;
        // One letter and 8000 marks make 8001 code points, while the hint of 2000 characters with
        // four points each makes 8000 and passes.
        QTest::addRow("heard text of 8001 points in few characters")
            << json(with(minimal(), "vocabulary", QJsonObject{{"fixes", QJsonArray{QJsonObject{
                   {"heard", QStringLiteral("a") + QStringLiteral("\u0300").repeated(8000)}, {"written", "b"}}}}}))
            << tooLarge;
        QTest::addRow("written text too long")
            << json(with(minimal(), "vocabulary", QJsonObject{{"fixes", QJsonArray{QJsonObject{{"heard", "a"}, {"written", QString(2001, 'b')}}}}}))
            << tooLarge;
        // One incomplete fix refuses the whole file; it is not skipped.
        QTest::addRow("fix without written")
            << json(with(minimal(), "vocabulary", QJsonObject{{"fixes", QJsonArray{QJsonObject{{"heard", "a"}}}}})) << notSettings;
        QTest::addRow("hint not a text")
            << json(with(minimal(), "vocabulary", QJsonObject{{"hints", QJsonArray{1}}})) << notSettings;
        QTest::addRow("negative key code")
            << json(hotkeyWith(QJsonObject{{"kind", "modifierOnly"}, {"keyCode", -1}, {"modifierFlags", 0}})) << notSettings;
        // The key code is held in 16 bits, so 65536 would wrap to 0 and name another key if it
        // were converted without a range check.
        QTest::addRow("key code above 16 bits")
            << json(hotkeyWith(QJsonObject{{"kind", "modifierOnly"}, {"keyCode", 65536}, {"modifierFlags", 0}})) << notSettings;
        QTest::addRow("fractional key code")
            << json(hotkeyWith(QJsonObject{{"kind", "modifierOnly"}, {"keyCode", 58.5}, {"modifierFlags", 0}})) << notSettings;
        QTest::addRow("negative flags")
            << json(hotkeyWith(QJsonObject{{"kind", "modifierOnly"}, {"keyCode", 58}, {"modifierFlags", -524288}})) << notSettings;
        // 2^64 - 1 would fit the unsigned 64-bit field, yet it is refused because whole numbers
        // beyond 2^53 are not exact in every JSON reader.
        QTest::addRow("flags above 2^53")
            << QByteArray(R"({"format":"wendlow-settings","version":1,"hotkey":{"mode":"tap","label":"x","kind":"modifier","key":"fn",)"
                          R"("macos":{"kind":"modifierOnly","keyCode":63,"modifierFlags":18446744073709551615}}})")
            << notSettings;
        QTest::addRow("bool as number") << json(with(minimal(), "floatingButton", 1)) << notSettings;
        // Null stands for a missing key only where the key is optional; the row "null version"
        // shows that a required one may not be null.
        QTest::addRow("null optional is absent") << json(with(minimal(), "speechModel", QJsonValue::Null)) << ok;
        QTest::addRow("unknown keys ignored") << json(with(minimal(), "colour", "teal")) << ok;
        // 100000 bytes are well below the size limit, so the nesting itself has to be refused
        // without exhausting the stack.
        QTest::addRow("too deep") << QByteArray(100000, '[') << notSettings;
        // The C++ escape puts a real tab byte into the JSON text, which JSON forbids inside a
        // string. The row with the doubled backslash sends the two characters of an escape
        // instead, and that is valid.
        QTest::addRow("raw tab inside a text")
            << QByteArray("{\"format\":\"wendlow-settings\",\"version\":1,\"speechModel\":\"a\tb\"}") << notSettings;
        // The literal macro takes its length from the array. Building a QByteArray from a plain
        // char pointer would stop at the NUL, and the row would test a truncated file instead.
        QTest::addRow("raw NUL inside a text")
            << QByteArrayLiteral("{\"format\":\"wendlow-settings\",\"version\":1,\"speechModel\":\"a\0b\"}") << notSettings;
        QTest::addRow("raw line break inside a key")
            << QByteArray("{\"format\":\"wendlow-settings\",\"version\":1,\"col\nour\":1}") << notSettings;
        QTest::addRow("escaped tab and quote inside a text")
            << QByteArray("{\"format\":\"wendlow-settings\",\"version\":1,\"colour\":\"a\\t\\\"b\\\\\"}") << ok;
        // The same control bytes are legal between values, so a check for them has to know whether
        // it is inside a string.
        QTest::addRow("line breaks and tabs between values")
            << QByteArray("{\n\t\"format\": \"wendlow-settings\",\r\n\t\"version\": 1\n}") << ok;
    }

    void read()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<ReadError>, error);
        const File::ReadResult result = File::read(bytes);
        QCOMPARE(result.error, error);
        // A read of bytes gives exactly one of the two: a file without an error, or an error
        // without a file.
        QCOMPARE(result.file.has_value(), !error.has_value());
    }

    // Missing keys leave their fields empty instead of filling in defaults. Calling value() throws
    // if the read failed, which fails the test before the fields are looked at.
    void minimalFileHasNoSettings()
    {
        const auto file = File::read(json(minimal())).file.value();
        QVERIFY(!file.exportedAt && !file.exportedFrom && !file.hotkey && !file.vocabulary && !file.cleanup);
        QVERIFY(!file.speechModel && !file.sounds && !file.floatingButton && !file.keepHistory && !file.appearance);
    }

    void macFilesReadTheSame()
    {
        // Indented, with blanks before the colons and hotkey keys in another order than sorted, so
        // the reader may not depend on the layout this program writes.
        const QByteArray mac = R"({
          "appearance" : "dark", "cleanup" : { "enabled" : false, "removeFillers" : true },
          "exportedAt" : "2026-03-01T10:20:30+01:00",
          "exportedFrom" : { "app" : "Wendlow", "appVersion" : "1.4", "platform" : "macos" },
          "floatingButton" : true, "format" : "wendlow-settings",
          "hotkey" : { "key" : "F5", "kind" : "combo", "label" : "⌃⌥F5", "mode" : "hold",
                       "modifiers" : [ "ctrl", "alt" ],
                       "macos" : { "kind" : "key", "keyCode" : 96, "modifierFlags" : 786432 } },
          "keepHistory" : "7days", "sounds" : { "stop" : "pop" }, "speechModel" : "parakeet-v2",
          "version" : 1, "vocabulary" : { "fixes" : [ { "heard" : "teh, hte", "written" : "the" } ], "hints" : [ "Acme" ] }
        })";
        const auto file = File::read(mac).file.value();
        // 10:20:30 at one hour ahead of UTC is 09:20:30Z. QDateTime compares the moment, not the
        // offset it was written with.
        QCOMPARE(file.exportedAt, QDateTime::fromString(QStringLiteral("2026-03-01T09:20:30Z"), Qt::ISODate));
        QCOMPARE(file.exportedFrom->platform, QStringLiteral("macos"));
        QCOMPARE(file.hotkey->macos->keyCode, uint16_t(96));
        QCOMPARE(file.hotkey->macos->modifierFlags, uint64_t(786432));
        QCOMPARE(file.hotkey->modifiers, std::optional<QStringList>({"ctrl", "alt"}));
        QCOMPARE(file.cleanup->removeFillers, std::optional<bool>(true));
        QCOMPARE(file.sounds->start, std::nullopt);
        QCOMPARE(file.sounds->stop, std::optional<QString>("pop"));
        QCOMPARE(file.vocabulary->fixes->first().heard, QStringLiteral("teh, hte"));
        // A file without a start tone means both tones off.
        QCOMPARE(SoundChoice::resolve(file.sounds->start, file.sounds->stop, true),
                 (std::pair<SoundChoice::Tone, SoundChoice::Tone>{std::nullopt, std::nullopt}));
    }

    // With false as the third argument the stop tone follows the start tone, so chime and pop
    // become chime and chime. Without a start tone there is no stop tone either, even if one is
    // chosen.
    void soundChoice()
    {
        const SoundChoice::Tone chime = QStringLiteral("chime"), pop = QStringLiteral("pop");
        QCOMPARE(SoundChoice::resolve(chime, pop, true), std::make_pair(chime, pop));
        QCOMPARE(SoundChoice::resolve(chime, pop, false), std::make_pair(chime, chime));
        QCOMPARE(SoundChoice::stopToPlay(std::nullopt, pop), std::nullopt);
        QCOMPARE(SoundChoice::stopToPlay(chime, pop), pop);
    }

    // Takes the full path: records in a store become the vocabulary, the file is written, its
    // bytes are inspected, and reading the path gives an equal File back except for the fraction
    // of a second.
    void exportThenImport()
    {
        auto container = WendlowStore::container(true);
        ModelContext &context = container->mainContext();
        const QDateTime earlier = QDateTime::currentDateTimeUtc().addDays(-2);
        // The terms go in unsorted. The export sorts numbers by value, so "Item 9" comes before
        // "Item 10", which a plain text comparison would turn round.
        context.insert(new NameTerm(QStringLiteral("zed")));
        context.insert(new NameTerm(QStringLiteral("Item 10")));
        context.insert(new NameTerm(QStringLiteral("Acme")));
        context.insert(new NameTerm(QStringLiteral("Item 9")));
        context.insert(new ExactFix(QStringLiteral("later"), QStringLiteral("b")));
        // Inserted last but dated two days back, so keeping the order of insertion would put it in
        // the wrong place.
        context.insert(new ExactFix(QStringLiteral("first"), QStringLiteral("a"), earlier));

        File file;
        file.exportedAt = QDateTime::fromString(QStringLiteral("2026-12-15T03:04:05.678Z"), Qt::ISODateWithMs);
        file.exportedFrom = File::thisProgram(QStringLiteral("0.1.0"));
        file.hotkey = File::Hotkey{"doubleTap", "Left Alt", "modifier", "left-alt", QStringList{},
                                   File::MacHotkey{"modifierOnly", 58, 524288}};
        file.vocabulary = File::vocabularyFrom(context);
        file.cleanup = File::Cleanup{false, true};
        file.speechModel = QStringLiteral("parakeet-v3");
        // The missing stop tone has to be left out of the JSON altogether, neither written as null
        // nor as an empty text.
        file.sounds = File::Sounds{QStringLiteral("chime"), std::nullopt};
        file.floatingButton = true;
        file.keepHistory = QStringLiteral("30days");
        file.appearance = QStringLiteral("system");

        QCOMPARE(*file.vocabulary->hints, (QStringList{"Acme", "Item 9", "Item 10", "zed"}));
        QCOMPARE(file.vocabulary->fixes->first().heard, QStringLiteral("first"));

        QTemporaryDir dir;
        const QString path = dir.filePath(File::suggestedFileName);
        QVERIFY(file.writeTo(path));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        QVERIFY(bytes.contains("\"exportedAt\": \"2026-12-15T03:04:05Z\""));
        QVERIFY(bytes.contains("\"platform\": \"linux\""));
        QVERIFY(bytes.contains("\n    \"cleanup\""));
        const QStringList order{"appearance", "cleanup", "exportedAt", "exportedFrom", "floatingButton", "format",
                                "hotkey", "keepHistory", "sounds", "speechModel", "version", "vocabulary"};
        qsizetype last = -1;
        // A line break and exactly four blanks match top-level keys only, as nested keys are
        // indented further. A missing key gives -1, which is never above last, so it fails here
        // too, even for the first key.
        for (const QString &key : order) {
            const qsizetype at = bytes.indexOf("\n    \"" + key.toUtf8() + "\"");
            QVERIFY2(at > last, qPrintable(key));
            last = at;
        }
        QVERIFY(!bytes.contains("null"));
        QVERIFY(!bytes.contains("\"stop\""));

        const File::ReadResult result = File::readFile(path);
        QVERIFY(result.file);
        File expected = file;
        // The format keeps whole seconds, so 05.678 is cut to 05 and comes back without the
        // fraction.
        expected.exportedAt = QDateTime::fromString(QStringLiteral("2026-12-15T03:04:05Z"), Qt::ISODate);
        QCOMPARE(*result.file, expected);
    }

    // A write that cannot happen says why, and leaves nothing behind.
    void aFailedWriteSaysWhy_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addRow("inside a regular file") << "file";
        QTest::addRow("into a missing folder") << "missing";
    }

    void aFailedWriteSaysWhy()
    {
        QFETCH(QString, where);
        QTemporaryDir dir;
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // Either a regular file stands where a folder is needed, or the folder is not there.
        // Neither relies on permission bits, which would not stop a run as root.
        const QString folder = where == "file" ? plain.fileName() : dir.filePath(QStringLiteral("gone"));
        QString error;
        QVERIFY(!File().writeTo(folder + QStringLiteral("/settings.json"), &error));
        QVERIFY(!error.isEmpty());
        // "Unknown error" is what Qt answers when no reason was recorded, so it would mean that
        // the cause got lost on the way.
        QVERIFY2(error != QStringLiteral("Unknown error"), qPrintable(error));
        // Only the file made above may remain: no half-written temporary file, and no folder
        // created for the write.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("plain")});
    }

    void emptyStoreExportsEmptyLists()
    {
        auto container = WendlowStore::container(true);
        File file;
        file.vocabulary = File::vocabularyFrom(container->mainContext());
        file.hotkey = File::Hotkey{"tap", "Mouse Button 4", "mouse", "button-4", QStringList{},
                                   File::MacHotkey{"mouseButton", 4, 0}};
        const QJsonObject object = QJsonDocument::fromJson(file.encoded()).object();
        QCOMPARE(object["vocabulary"].toObject()["hints"].toArray().size(), 0);
        // isArray holds only if the key was written, so an empty list must appear as [] and not be
        // dropped like an unset field.
        QVERIFY(object["vocabulary"].toObject()["fixes"].isArray());
        QVERIFY(object["hotkey"].toObject()["modifiers"].isArray());
    }

    // The column opened is false only for the missing path, where readFile gives neither a file
    // nor an error. In the other rows exactly one of them is set.
    void hostileFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<std::optional<ReadError>>("error");
        QTest::addColumn<bool>("opened");
        QTest::addRow("fifo") << "fifo" << std::optional<ReadError>(ReadError::notASettingsFile) << true;
        QTest::addRow("device") << "device" << std::optional<ReadError>(ReadError::notASettingsFile) << true;
        QTest::addRow("folder") << "folder" << std::optional<ReadError>(ReadError::notASettingsFile) << true;
        QTest::addRow("sparse huge file") << "huge" << std::optional<ReadError>(ReadError::tooLarge) << true;
        QTest::addRow("symbolic link to a good file") << "link" << std::optional<ReadError>() << true;
        QTest::addRow("missing") << "missing" << std::optional<ReadError>() << false;
    }

    void hostileFiles()
    {
        QFETCH(QString, kind);
        QFETCH(std::optional<ReadError>, error);
        QFETCH(bool, opened);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("settings.json"));
        if (kind == "fifo") {
            // Nobody writes to this pipe, so a plain blocking open for reading would wait for ever
            // and hang the test.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "device") {
            // This device never reports an end, so reading until the end would never finish.
            path = QStringLiteral("/dev/zero");
        } else if (kind == "folder") {
            path = dir.path();
        } else if (kind == "huge") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Growing the file sets its length to 1 TiB without storing data. The reader has to
            // refuse it without taking it all in. The cast matters, since shifting a 32-bit int by
            // 40 is undefined.
            QVERIFY(file.resize(qint64(1) << 40));
        } else if (kind == "link") {
            QFile good(dir.filePath(QStringLiteral("good.json")));
            QVERIFY(good.open(QIODevice::WriteOnly));
            good.write(json(minimal()));
            good.close();
            QVERIFY(QFile::link(good.fileName(), path));
        }
        const File::ReadResult result = File::readFile(path);
        QCOMPARE(result.error, error);
        QCOMPARE(result.file.has_value() || result.error.has_value(), opened);
    }
};

WENDLOW_TEST_MAIN(TestWendlowSettingsFile)
#include "tst_WendlowSettingsFile.moc"
