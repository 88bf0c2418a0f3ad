/*
 * Checks export and import of the settings file end to end: it builds JSON files, runs them
 * through SettingsTransfer against a fresh fixture, and compares the message shown to the user
 * with what the defaults, the vocabulary store and the hotkey controller hold afterwards. The
 * table-driven tests keep their cases in a matching _data slot, and the largest table uses keys
 * starting with @ for state that does not live in the defaults. init() must clear the imported
 * keys before a row runs, because the defaults are shared by the whole process.
 */
#include "Settings/SettingsTransfer.h"
#include "SettingsFixture.h"
#include "SmallVolume.h"
#include "StickyFolder.h"
#include "Store/Defaults.h"
#include "Store/ExactFix.h"
#include "Store/ModelContainer.h"
#include "Store/ModelContext.h"
#include "Store/NameTerm.h"
#include "Store/Vocabulary.h"
#include "Surfaces/FilePanel.h"
#include "TestEnvironment.h"
#include "TextKit/Fillers.h"
#include "Utils/WholeFile.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using Transfer = SettingsTransfer::Outcome;
using Block = WendlowSettingsFile::Hotkey;
using Codes = WendlowSettingsFile::MacHotkey;
// QtTest stores the cells of a data table by metatype, so the two optional types are declared to
// serve as columns for addColumn and QFETCH.
Q_DECLARE_METATYPE(std::optional<Hotkey>)
Q_DECLARE_METATYPE(std::optional<qsizetype>)

QString qt_error_string(int errorCode);

namespace {

// Every key an import may write, cleared before each test.
const QStringList importedKeys{
    QStringLiteral("hotkey"),         QStringLiteral("hotkeyMode"),   QStringLiteral("soundStart"),
    QStringLiteral("soundStop"),      QStringLiteral("floatingButton"), QStringLiteral("keepHistory"),
    QStringLiteral("appearance"),     QStringLiteral("removeFillers"), QStringLiteral("speechModel")};

// Builds the smallest file an import accepts and lays the given fields over it.
QJsonObject settingsFile(const QJsonObject &fields = {})
{
    // The two header fields go in first, so a caller that passes its own "format" or "version"
    // replaces them: insert overwrites an existing key.
    QJsonObject file{{"format", "wendlow-settings"}, {"version", 1}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        file.insert(it.key(), it.value());
    return file;
}

// Builds the hotkey block of a file. The modifiers list is always empty, so a combination made
// here depends on the exact codes in the macos part.
QJsonObject macHotkey(const QString &mode, const QString &label, const QString &kind, const QString &key,
                      const QJsonObject &macos = {})
{
    QJsonObject block{{"mode", mode}, {"label", label}, {"kind", kind}, {"key", key}, {"modifiers", QJsonArray{}}};
    // The macos key is left out rather than written as an empty object, so the import has just the
    // portable kind and key to go by.
    if (!macos.isEmpty())
        block.insert("macos", macos);
    return block;
}

// Writes test input. A failed QVERIFY returns from this helper alone: the failure is recorded, but
// the calling test runs on.
void write(const QString &path, const QByteArray &bytes)
{
    // The destructor closes the file on return, which flushes it, so the caller can import the
    // path straight away.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Sets user defaults from a map: text and bools by their type.
void store(const QVariantMap &values)
{
    // Keys starting with @ describe vocabulary, hotkey or model state; apply() acts on those
    // itself, and storing them here would leave stray defaults behind.
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it.key().startsWith(QLatin1Char('@')))
            continue;
        // The variant's own type picks the setter: false is stored as a bool, while "7days" is
        // stored as text.
        if (it->typeId() == QMetaType::Bool)
            Defaults::shared().setBool(it.key(), it->toBool());
        else
            Defaults::shared().setString(it.key(), it->toString());
    }
}

// Reads a default back as the same kind of value as the expected one, so that the two variants can
// be compared directly.
QVariant stored(const QString &key, const QVariant &like)
{
    // Tested first because the value_or fallbacks below would make a missing key look like false
    // or an empty string. The invalid variant returned here matches a row that expects the key to
    // be absent.
    if (!Defaults::shared().contains(key))
        return QVariant();
    // When the expected value is the invalid variant, the type test fails and a key that does
    // exist comes back as text, which differs from invalid and so fails the comparison.
    if (like.typeId() == QMetaType::Bool)
        return QVariant(Defaults::shared().boolValue(key).value_or(false));
    return QVariant(Defaults::shared().string(key).value_or(QString()));
}

} // namespace

class SettingsTransferTest : public QObject
{
    Q_OBJECT

private:
    // Built anew by init() and dropped by cleanup(), so vocabulary and hotkeys do not carry over
    // from one row to the next.
    std::unique_ptr<SettingsFixture> m_fixture;
    // Holds the files of one row. cleanup() leaves it alone; the assignment in the next init()
    // destroys the old object and with it the folder.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Lists the stored names as text. A failed fetch gives an empty list, so an empty result alone
    // does not prove that the store could be read.
    QStringList terms()
    {
        QStringList list;
        for (const NameTerm *term : m_fixture->context().fetch<NameTerm>().value_or(QList<NameTerm *>()))
            list << term->term();
        // Sorting makes the comparison independent of fetch order. It goes by character code, with
        // capitals before small letters, so expected lists must be written that way: "Acme" comes
        // before "evil".
        list.sort();
        return list;
    }

    // Lists the stored fixes in the heard=written form that the "@fixes" entries of apply_data()
    // use, for example "teh=the".
    QStringList fixes()
    {
        QStringList list;
        for (const ExactFix *fix : m_fixture->context().fetch<ExactFix>().value_or(QList<ExactFix *>()))
            list << fix->wrong() + QLatin1Char('=') + fix->replacement();
        list.sort();
        return list;
    }

    // Takes the same way as a user's import: the JSON is written to disk and read back by
    // importFrom, so parsing and size limits are exercised too. The fixed name is overwritten if a
    // test calls this twice.
    Transfer importJson(const QJsonObject &file, Cleanup &cleanup)
    {
        const QString path = m_dir->filePath(QStringLiteral("in.wendlow.json"));
        write(path, QJsonDocument(file).toJson());
        return SettingsTransfer::importFrom(path, m_fixture->parts(cleanup));
    }

private Q_SLOTS:
    // QtTest calls this before every test function and again before each data row.
    void init()
    {
        // The keys go before the fixture is built, so whatever it reads of them while starting
        // finds no value from an earlier row.
        for (const QString &key : importedKeys)
            Defaults::shared().remove(key);
        m_fixture = std::make_unique<SettingsFixture>();
        m_dir = std::make_unique<QTemporaryDir>();
        FilePanel::clearNextAnswer();
    }

    // QtTest calls this after each row, failed ones included. By then the test function has
    // returned, so its local Cleanup object is gone before the fixture is.
    void cleanup()
    {
        // An answer that a failed test left unused would otherwise be taken by the next panel
        // opened.
        FilePanel::clearNextAnswer();
        m_fixture.reset();
    }

    // The counts are optional because counting can fail: an empty value means unknown, which must
    // read differently from zero.
    void importSummary_data()
    {
        QTest::addColumn<std::optional<qsizetype>>("hints");
        QTest::addColumn<std::optional<qsizetype>>("fixes");
        QTest::addColumn<bool>("hotkey");
        QTest::addColumn<QString>("summary");
        using N = std::optional<qsizetype>;
        QTest::newRow("nothing new, hotkey applied")
            << N(0) << N(0) << true
            << "Imported. Your vocabulary already had everything in the file. Your hotkey and other settings now match the file.";
        QTest::newRow("nothing new, hotkey kept")
            << N(0) << N(0) << false
            << "Imported. Your vocabulary already had everything in the file. Your other settings now match the file.";
        // Pins the singular wording; the rows around it pin the plural and show that a part with a
        // count of zero is left out.
        QTest::newRow("one of each") << N(1) << N(1) << true
                                     << "Imported. New: 1 name or term, 1 exact fix. Your hotkey and other settings now match the file.";
        QTest::newRow("many names, no fixes")
            << N(1200) << N(0) << false << "Imported. New: 1200 names and terms. Your other settings now match the file.";
        QTest::newRow("fixes only") << N(0) << N(2) << false
                                    << "Imported. New: 2 exact fixes. Your other settings now match the file.";
        // One unknown count is enough to drop the numbers altogether: the 3 known fixes are not
        // mentioned.
        QTest::newRow("a count that failed is unknown, never zero")
            << N() << N(3) << true
            << "Imported. Wendlow couldn’t count what’s new in your vocabulary. Your hotkey and other settings now match the file.";
    }

    void importSummary()
    {
        QFETCH(std::optional<qsizetype>, hints);
        QFETCH(std::optional<qsizetype>, fixes);
        QFETCH(bool, hotkey);
        QFETCH(QString, summary);
        QCOMPARE(SettingsTransfer::importSummary(hints, fixes, hotkey), summary);
    }

    // Block is filled by position: mode, label, portable kind, portable key, modifiers, then the
    // exact macOS kind, code and flags.
    void exportHotkey_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<Block>("block");
        // A lone modifier carries both its key code (54) and its flag (1048576), while the
        // portable name "right-super" serves a computer that cannot use the codes.
        QTest::newRow("one modifier key")
            << "rightCommand" << Block{"hold", "Right Super", "modifier", "right-super", QStringList{}, Codes{"modifierOnly", 54, 1048576}};
        QTest::newRow("Fn") << "function" << Block{"hold", "Fn", "modifier", "fn", QStringList{}, Codes{"modifierOnly", 63, 8388608}};
        // The flags are the sum of one bit per modifier: 262144 for control, 524288 for option,
        // 131072 for shift and 1048576 for command, together 1966080.
        QTest::newRow("a combination, modifiers in fixed order")
            << "combo" << Block{"hold", "Ctrl+Alt+Shift+Super+D", "combo", "D", QStringList{"ctrl", "alt", "shift", "super"},
                                Codes{"key", 2, 262144 + 524288 + 131072 + 1048576}};
        // The label counts buttons from one and the key from zero, so button number 3 is shown as
        // "Mouse button 4" but travels as "button-3".
        QTest::newRow("a mouse button") << "mouse"
                                        << Block{"hold", "Mouse button 4", "mouse", "button-3", QStringList{}, Codes{"mouseButton", 3, 0}};
    }

    void exportHotkey()
    {
        QFETCH(QString, which);
        QFETCH(Block, block);
        // An unrecognised name falls through to the mouse button. The combination names its
        // modifiers in another order than the expected list, which shows that the order in the
        // file is the exporter's own.
        const Hotkey hotkey = which == "rightCommand" ? Hotkey::modifier(ModifierKey::rightCommand)
            : which == "function"                     ? Hotkey::modifier(ModifierKey::function)
            : which == "combo" ? Hotkey::key(2, ModifierSet::command | ModifierSet::shift | ModifierSet::option | ModifierSet::control)
                               : Hotkey::mouseButton(3);
        QCOMPARE(SettingsTransfer::exportHotkey(hotkey, HotkeyMode::hold), block);
        // Reading the expected block back must give the hotkey it came from, so each row checks
        // both directions and the two mappings cannot drift apart.
        QCOMPARE(SettingsTransfer::importHotkey(block), std::optional<Hotkey>(hotkey));
    }

    // Keeps two results apart: what the block is read as, and whether that hotkey may be used. A
    // hotkey can be read correctly and still be refused.
    void importHotkey_data()
    {
        QTest::addColumn<Block>("block");
        QTest::addColumn<std::optional<Hotkey>>("hotkey");
        QTest::addColumn<bool>("allowed");
        using H = std::optional<Hotkey>;
        // Leaves out the exact codes, as in a file whose hotkey block has no macos part.
        const auto portableOnly = [](const QString &kind, const QString &key) {
            return Block{"tap", "label", kind, key, QStringList{}, std::nullopt};
        };
        // The portable fields default to left-alt, which no exact code in these rows stands for. A
        // result of Left Option therefore shows that the portable fields were used, and any other
        // result shows that they were not.
        const auto exact = [](const QString &kind, quint16 code, quint64 flags, const QString &portableKind = "modifier",
                              const QString &portableKey = "left-alt") {
            return Block{"tap", "label", portableKind, portableKey, QStringList{}, Codes{kind, code, flags}};
        };
        QTest::newRow("modifier through its portable name") << portableOnly("modifier", "right-ctrl")
                                                            << H(Hotkey::modifier(ModifierKey::rightControl)) << true;
        // Names are compared with case: "Right-Ctrl" is not taken for "right-ctrl".
        QTest::newRow("portable names are exact") << portableOnly("modifier", "Right-Ctrl") << H() << false;
        QTest::newRow("mouse through its portable key") << portableOnly("mouse", "button-3") << H(Hotkey::mouseButton(3)) << true;
        // The part after "button-" is read as a number, and a leading plus sign is accepted, so
        // "+4" gives button 4.
        QTest::newRow("mouse key with a sign") << portableOnly("mouse", "button-+4") << H(Hotkey::mouseButton(4)) << true;
        QTest::newRow("mouse key without a number") << portableOnly("mouse", "button-") << H() << false;
        QTest::newRow("mouse key with words") << portableOnly("mouse", "button-x") << H() << false;
        // A portable "D" does not say which key code to use, so without the exact part no hotkey
        // is read.
        QTest::newRow("a combination only travels exactly") << portableOnly("combo", "D") << H() << false;
        // A known exact kind settles the matter even when its code fails. Code 57 gives no hotkey,
        // although the portable left-alt beside it would have been readable.
        QTest::newRow("Caps Lock is no modifier, portable fields not tried") << exact("modifierOnly", 57, 0) << H() << false;
        // Code 61 gives Right Option while the portable fields say left-alt, so the exact part is
        // preferred where both can be read.
        QTest::newRow("the exact description wins") << exact("modifierOnly", 61, 524288)
                                                     << H(Hotkey::modifier(ModifierKey::rightOption)) << true;
        // Unlike a known kind with a bad code, a kind the importer does not know makes it use the
        // portable fields, here giving Left Option.
        QTest::newRow("an unknown exact kind falls back") << exact("pedal", 9, 0)
                                                          << H(Hotkey::modifier(ModifierKey::leftOption)) << true;
        // Reading does not check the range; isAllowed() does. Of the buttons tried, 1 and 32 are
        // refused and 31 is accepted, which puts the upper limit at 31.
        QTest::newRow("mouse button 1 is read, not allowed") << exact("mouseButton", 1, 0) << H(Hotkey::mouseButton(1)) << false;
        QTest::newRow("mouse button 32 is read, not allowed") << exact("mouseButton", 32, 0) << H(Hotkey::mouseButton(32)) << false;
        QTest::newRow("mouse button 31 is allowed") << exact("mouseButton", 31, 0) << H(Hotkey::mouseButton(31)) << true;
        // Code 53 is Escape. Alone it is refused as a hotkey, while the next row adds control
        // (262144) and is allowed.
        QTest::newRow("bare Escape refused") << exact("key", 53, 0) << H(Hotkey::key(53)) << false;
        QTest::newRow("Escape with a modifier") << exact("key", 53, 262144) << H(Hotkey::key(53, ModifierSet::control)) << true;
        // Of the sum 8716288, the import keeps the control bit 262144 and drops 8388608 and 65536,
        // so flags that accompany a key press do not make a different hotkey.
        QTest::newRow("other flag bits are ignored")
            << exact("key", 2, 262144 + 8388608 + 65536) << H(Hotkey::key(2, ModifierSet::control)) << true;
        // The code survives reading, and again it is isAllowed() that turns the hotkey down.
        QTest::newRow("a key code of 128 and up") << exact("key", 200, 262144) << H(Hotkey::key(200, ModifierSet::control)) << false;
    }

    void importHotkey()
    {
        QFETCH(Block, block);
        QFETCH(std::optional<Hotkey>, hotkey);
        QFETCH(bool, allowed);
        const auto read = SettingsTransfer::importHotkey(block);
        QCOMPARE(read, hotkey);
        // A block that could not be read counts as not allowed, so rows with an empty hotkey must
        // have false in the last column. The check on read also keeps an empty optional from being
        // dereferenced.
        QCOMPARE(read && read->isAllowed(), allowed);
    }

    // The label comes from the file and is put in front of the user, so these rows fix which
    // characters may remain and how long it may get.
    void shownLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        const QString eighty(80, QLatin1Char('x'));
        QTest::newRow("plain") << "Right Super" << "Right Super";
        QTest::newRow("markup stays literal") << "<b>Left</b> &amp;" << "<b>Left</b> &amp;";
        // The line feed, tab, bell and escape characters disappear without a space in their place,
        // while the printable rest of the escape sequence, "[31m", stays.
        QTest::newRow("control characters removed") << QString::fromUtf8("Left\nAlt\t\x07\x1b[31m") << "LeftAlt[31m";
        // Removes the characters that change text direction, which could make a name read
        // differently from its real order; the ordinary space between the words stays.
        QTest::newRow("direction overrides removed") << QString::fromUtf8("\u202Egnp.exe\u202C \u2066x\u2069\u200F") << "gnp.exe x";
        QTest::newRow("eighty characters kept") << eighty << eighty;
        // The limit of 80 includes the ellipsis, so 81 characters become 79 and the mark.
        QTest::newRow("eighty-one cut with an ellipsis") << eighty + "y" << QString(79, QLatin1Char('x')) + "…";
        // The first letter carries two combining accents, so the string has 82 code units but 80
        // visible characters, and it must come through uncut.
        QTest::newRow("a letter with its marks is one character")
            << QString(80, QChar(0x65)).replace(0, 1, QString::fromUtf8("e\u0301\u0301")) << QString(80, QChar(0x65)).replace(0, 1, QString::fromUtf8("e\u0301\u0301"));
        // The markup counts like any other text: 3 characters of "<b>", 76 letters and the
        // ellipsis make 80.
        QTest::newRow("a megabyte of markup") << QStringLiteral("<b>") + QString(999000, QLatin1Char('z'))
                                              << QStringLiteral("<b>") + QString(76, QLatin1Char('z')) + "…";
    }

    void shownLabel()
    {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QCOMPARE(SettingsTransfer::shownLabel(label), shown);
    }

    // Each row: a file (beside format and version), the settings and vocabulary before, what the
    // message says, and what is stored after.
    void apply_data()
    {
        // In "before", the special keys are @terms, @fixes, @mode, @record and @uninstall; in
        // "after" they are @terms, @fixes, @hotkey and @warning. Other keys are names of defaults.
        // A new special key also needs a branch in apply(), or it goes unused in "before" and is
        // looked up as a default in "after".
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QVariantMap>("before");
        QTest::addColumn<QString>("cleanupState");
        QTest::addColumn<QStringList>("message");
        QTest::addColumn<QVariantMap>("after");
        // The id of the history lifetime the import hands back for confirmation; empty when there
        // is nothing to ask.
        QTest::addColumn<QString>("pending");

        const QString nothingNewKept = "Imported. Your vocabulary already had everything in the file. Your other settings now match the file.";
        const QString nothingNewApplied =
            "Imported. Your vocabulary already had everything in the file. Your hotkey and other settings now match the file.";
        // An invalid variant, used in "after" to say that the key must not be stored.
        const QVariant absent;

        // A field missing from the file leaves the setting as it is: stored values stay, and unset
        // ones do not get a default written for them.
        QTest::newRow("only format and version changes nothing")
            << QJsonObject{} << QVariantMap{{"soundStart", "pop"}, {"keepHistory", "7days"}} << "" << QStringList{nothingNewKept}
            << QVariantMap{{"soundStart", "pop"}, {"soundStop", absent}, {"keepHistory", "7days"}, {"hotkeyMode", absent},
                           {"appearance", absent}, {"floatingButton", absent}}
            << "";
        // Both spellings in the file match the stored "ACME" when case is ignored, and the
        // spelling the user already had is kept.
        QTest::newRow("a name differing only in case is not added again")
            << QJsonObject{{"vocabulary", QJsonObject{{"hints", QJsonArray{"acme", "Acme"}}}}}
            << QVariantMap{{"@terms", QStringList{"ACME"}}} << "" << QStringList{nothingNewKept}
            << QVariantMap{{"@terms", QStringList{"ACME"}}} << "";
        // Commas divide a hint into separate names, and the empty part between ",," is dropped,
        // giving three. The commas in a heard form do not divide it: the two variants stay in one
        // fix and count as one.
        QTest::newRow("a hint with commas adds each part")
            << QJsonObject{{"vocabulary", QJsonObject{{"hints", QJsonArray{"Anna, Bob,, Cleo"}},
                                                      {"fixes", QJsonArray{QJsonObject{{"heard", "wend low, when low"}, {"written", "Wendlow"}}}}}}}
            << QVariantMap{} << ""
            << QStringList{"Imported. New: 3 names and terms, 1 exact fix. Your other settings now match the file."}
            << QVariantMap{{"@terms", QStringList{"Anna", "Bob", "Cleo"}}, {"@fixes", QStringList{"wend low, when low=Wendlow"}}}
            << "";
        // "Teh" matches the stored "teh" without regard to case, so the user's own replacement
        // "the" is kept instead of "THE", and just "adn" counts as new.
        QTest::newRow("a fix whose heard form exists is not added")
            << QJsonObject{{"vocabulary", QJsonObject{{"fixes", QJsonArray{QJsonObject{{"heard", "Teh"}, {"written", "THE"}},
                                                                          QJsonObject{{"heard", "adn"}, {"written", "and"}}}}}}}
            << QVariantMap{{"@fixes", QStringList{"teh=the"}}} << ""
            << QStringList{"Imported. New: 1 exact fix. Your other settings now match the file."}
            << QVariantMap{{"@fixes", QStringList{"adn=and", "teh=the"}}} << "";
        // Hotkey and mode are taken separately. The combination cannot be read without its codes,
        // so the hotkey stays at Left Alt, yet tapOrHold is stored, and the summary leaves out the
        // word "hotkey".
        QTest::newRow("a combination without its exact description keeps the hotkey, takes the mode")
            << QJsonObject{{"hotkey", QJsonObject{{"mode", "tapOrHold"}, {"label", "Ctrl+Alt+D"}, {"kind", "combo"}, {"key", "D"},
                                                  {"modifiers", QJsonArray{"ctrl", "alt"}}}}}
            << QVariantMap{} << ""
            << QStringList{nothingNewKept,
                           "Your hotkey (Ctrl+Alt+D) has no match on this computer, so it wasn’t changed. Set it in Settings > Hotkey."}
            << QVariantMap{{"@hotkey", "Left Alt"}, {"hotkeyMode", "tapOrHold"}} << "";
        // The reverse case: the hotkey is applied while the stored mode "hold" survives the
        // unreadable one, and no note is added for it.
        QTest::newRow("an unknown mode keeps the mode, takes the hotkey")
            << QJsonObject{{"hotkey", macHotkey("pressTwice", "Mouse button 4", "mouse", "button-3")}}
            << QVariantMap{{"@mode", "hold"}} << "" << QStringList{nothingNewApplied}
            << QVariantMap{{"@hotkey", "Mouse button 4"}, {"hotkeyMode", "hold"}} << "";
        // The label goes through the same cleaning as shownLabel(): the direction mark is removed,
        // and "<b>" plus 76 letters plus the ellipsis make 80 characters. Button 1 is read but not
        // allowed, which is what brings the label into the message.
        QTest::newRow("a label of nearly a megabyte is shown bounded and literal")
            << QJsonObject{{"hotkey", macHotkey("tap", QStringLiteral("<b>\u202E") + QString(990000, 'k'), "mouse", "button-1")}}
            << QVariantMap{} << ""
            << QStringList{nothingNewKept, "Your hotkey (<b>" + QString(76, 'k')
                                               + "…) has no match on this computer, so it wasn’t changed. Set it in Settings > Hotkey."}
            << QVariantMap{{"@hotkey", "Left Alt"}, {"hotkeyMode", "tap"}} << "";
        // An empty sounds object is an instruction, unlike a missing one: it stands for tones
        // switched off, so both stored tones are replaced by "off".
        QTest::newRow("tones off on the other computer turn both off")
            << QJsonObject{{"sounds", QJsonObject{}}} << QVariantMap{{"soundStart", "pop"}, {"soundStop", "bell"}} << ""
            << QStringList{nothingNewKept} << QVariantMap{{"soundStart", "off"}, {"soundStop", "off"}} << "";
        QTest::newRow("different tones stay different")
            << QJsonObject{{"sounds", QJsonObject{{"start", "pop"}, {"stop", "bell"}}}} << QVariantMap{} << ""
            << QStringList{nothingNewKept} << QVariantMap{{"soundStart", "pop"}, {"soundStop", "bell"}} << "";
        // The two tones are not treated alike. An unknown stop tone silences the stop tone alone,
        // while in the next row an unknown start tone silences both, even though "bell" is valid.
        QTest::newRow("an unknown stop tone turns the stop tone off")
            << QJsonObject{{"sounds", QJsonObject{{"start", "pop"}, {"stop", "gong"}}}} << QVariantMap{} << ""
            << QStringList{nothingNewKept} << QVariantMap{{"soundStart", "pop"}, {"soundStop", "off"}} << "";
        QTest::newRow("an unknown start tone turns both off")
            << QJsonObject{{"sounds", QJsonObject{{"start", "Chime"}, {"stop", "bell"}}}} << QVariantMap{} << ""
            << QStringList{nothingNewKept} << QVariantMap{{"soundStart", "off"}, {"soundStop", "off"}} << "";
        // Shortening the lifetime deletes dictations, so the import leaves "forever" in place and
        // returns "off" as pending, to be confirmed first.
        QTest::newRow("a shorter lifetime waits for the question")
            << QJsonObject{{"keepHistory", "off"}} << QVariantMap{{"keepHistory", "forever"}} << ""
            << QStringList{nothingNewKept,
                           "The file keeps history for less time (Off), which deletes older dictations here, so Wendlow asks first."}
            << QVariantMap{{"keepHistory", "forever"}} << "off";
        // Going from 7 days to forever deletes nothing, so it is stored without a question.
        QTest::newRow("a longer lifetime is stored at once")
            << QJsonObject{{"keepHistory", "forever"}} << QVariantMap{{"keepHistory", "7days"}} << "" << QStringList{nothingNewKept}
            << QVariantMap{{"keepHistory", "forever"}} << "";
        QTest::newRow("an unknown lifetime is ignored")
            << QJsonObject{{"keepHistory", "2days"}} << QVariantMap{{"keepHistory", "7days"}} << "" << QStringList{nothingNewKept}
            << QVariantMap{{"keepHistory", "7days"}} << "";
        QTest::newRow("appearance and floating button")
            << QJsonObject{{"appearance", "dark"}, {"floatingButton", false}} << QVariantMap{} << "" << QStringList{nothingNewKept}
            << QVariantMap{{"appearance", "dark"}, {"floatingButton", false}} << "";
        // The value is compared with case, so "Dark" is unknown and the stored "light" stays, with
        // no note.
        QTest::newRow("an unknown appearance is ignored")
            << QJsonObject{{"appearance", "Dark"}} << QVariantMap{{"appearance", "light"}} << "" << QStringList{nothingNewKept}
            << QVariantMap{{"appearance", "light"}} << "";
        // The enabled flag leads to a note when cleanup is not usable here; removeFillers is an
        // ordinary setting and is stored in any case.
        QTest::newRow("cleanup on and installed here: no note")
            << QJsonObject{{"cleanup", QJsonObject{{"enabled", true}, {"removeFillers", false}}}} << QVariantMap{} << "installed"
            << QStringList{nothingNewKept} << QVariantMap{{"removeFillers", false}} << "";
        // The file says nothing about removeFillers, so the stored false must remain although the
        // cleanup object itself is present.
        QTest::newRow("cleanup on, not installed here")
            << QJsonObject{{"cleanup", QJsonObject{{"enabled", true}}}} << QVariantMap{{"removeFillers", false}} << ""
            << QStringList{nothingNewKept, SettingsTransfer::cleanupNotInstalledText()} << QVariantMap{{"removeFillers", false}} << "";
        QTest::newRow("cleanup on, this computer cannot run it")
            << QJsonObject{{"cleanup", QJsonObject{{"enabled", true}}}} << QVariantMap{} << "unavailable"
            << QStringList{nothingNewKept, SettingsTransfer::cleanupCannotRunText()} << QVariantMap{} << "";
        // The fixture treats this model as downloaded unless "@uninstall" removes it, so the
        // choice can be stored straight away.
        QTest::newRow("a downloaded speech model is chosen")
            << QJsonObject{{"speechModel", "parakeet-v2"}} << QVariantMap{} << "" << QStringList{nothingNewKept}
            << QVariantMap{{"speechModel", "parakeet-v2"}} << "";
        // The speechModel key must stay unset: storing a model that is not on the computer would
        // change the user's choice to one that cannot be used yet.
        QTest::newRow("a missing speech model is named, the choice stays")
            << QJsonObject{{"speechModel", "parakeet-v2"}} << QVariantMap{{"@uninstall", "parakeet-v2"}} << ""
            << QStringList{nothingNewKept, "The other computer uses Parakeet V2. Download it in Settings > Speech recognition to match."}
            << QVariantMap{{"speechModel", absent}} << "";
        // Hidden characters are removed before storing. In the written side the escape character
        // goes, the CR LF pair becomes a single line feed, and the tab stays.
        QTest::newRow("hidden characters leave names and fixes")
            << QJsonObject{{"vocabulary", QJsonObject{{"hints", QJsonArray{QStringLiteral("\u202Eevil"), QStringLiteral("Ac\x07me\u2066")}},
                                                      {"fixes", QJsonArray{QJsonObject{{"heard", QStringLiteral("t\u200Feh")},
                                                                                       {"written", QStringLiteral("the\x1b[31m\r\nnext\tline")}}}}}}}
            << QVariantMap{} << ""
            << QStringList{"Imported. New: 2 names and terms, 1 exact fix. Your other settings now match the file."}
            << QVariantMap{{"@terms", QStringList{"Acme", "evil"}}, {"@fixes", QStringList{"teh=the[31m\nnext\tline"}}} << "";
        // In names and heard forms a tab counts as a space: "\tBolt\t" is then trimmed to "Bolt",
        // and "Cl\teo" becomes "Cl eo". The written side is text to insert, so its tab is kept.
        QTest::newRow("a tab inside a name or heard form becomes a space, the written side keeps it")
            << QJsonObject{{"vocabulary", QJsonObject{{"hints", QJsonArray{"Ac\tme", "\tBolt\t, Cl\teo"}},
                                                      {"fixes", QJsonArray{QJsonObject{{"heard", "wend\tlow, when\tlow"},
                                                                                       {"written", "Wend\tlow"}}}}}}}
            << QVariantMap{} << ""
            << QStringList{"Imported. New: 3 names and terms, 1 exact fix. Your other settings now match the file."}
            << QVariantMap{{"@terms", QStringList{"Ac me", "Bolt", "Cl eo"}}, {"@fixes", QStringList{"wend low, when low=Wend\tlow"}}}
            << "";
        // Tabs are turned into spaces before the search for duplicates. "ac\tME" becomes "ac ME",
        // which matches "Ac me" when case is ignored; comparing first would have stored a second
        // copy.
        QTest::newRow("a tab instead of a space is no new name or heard form")
            << QJsonObject{{"vocabulary", QJsonObject{{"hints", QJsonArray{"ac\tME"}},
                                                      {"fixes", QJsonArray{QJsonObject{{"heard", "Wend\tLow"}, {"written", "x"}}}}}}}
            << QVariantMap{{"@terms", QStringList{"Ac me"}}, {"@fixes", QStringList{"wend low=Wendlow"}}} << ""
            << QStringList{nothingNewKept}
            << QVariantMap{{"@terms", QStringList{"Ac me"}}, {"@fixes", QStringList{"wend low=Wendlow"}}} << "";
        // Covers eight forms of line break: LF, U+2028, CR LF, CR, U+2029, U+0085, form feed and
        // vertical tab. The CR LF pair must give one space, not two.
        QTest::newRow("a line break inside a name or heard form becomes a space, the written side keeps it")
            << QJsonObject{{"vocabulary", QJsonObject{{"hints", QJsonArray{QStringLiteral("Grace\nHopper"), QStringLiteral("Alan\u2028Turing"),
                                                                           QStringLiteral("Ada\r\nLovelace"), QStringLiteral("Linus\rTorvalds"),
                                                                           QStringLiteral("Edsger\u2029Dijkstra"), QStringLiteral("Dennis\u0085Ritchie"),
                                                                           QStringLiteral("Ken\fThompson"), QStringLiteral("Barbara\vLiskov")}},
                                                      {"fixes", QJsonArray{QJsonObject{{"heard", "see\nyou, see\u2028ya"},
                                                                                       {"written", "See you\nlater"}}}}}}}
            << QVariantMap{} << ""
            << QStringList{"Imported. New: 8 names and terms, 1 exact fix. Your other settings now match the file."}
            << QVariantMap{{"@terms", QStringList{"Ada Lovelace", "Alan Turing", "Barbara Liskov", "Dennis Ritchie", "Edsger Dijkstra",
                                                  "Grace Hopper", "Ken Thompson", "Linus Torvalds"}},
                           {"@fixes", QStringList{"see you, see ya=See you\nlater"}}}
            << "";
        // The same order matters for line breaks: "See\r\nYou" must become "See You" before it is
        // compared with the stored "see you".
        QTest::newRow("a line break instead of a space is no new name or heard form")
            << QJsonObject{{"vocabulary", QJsonObject{{"hints", QJsonArray{"grace\nHOPPER"}},
                                                      {"fixes", QJsonArray{QJsonObject{{"heard", "See\r\nYou"}, {"written", "x"}}}}}}}
            << QVariantMap{{"@terms", QStringList{"Grace Hopper"}}, {"@fixes", QStringList{"see you=See you"}}} << ""
            << QStringList{nothingNewKept}
            << QVariantMap{{"@terms", QStringList{"Grace Hopper"}}, {"@fixes", QStringList{"see you=See you"}}} << "";
        // Emptiness is judged after cleaning. A heard side of commas and spaces has no usable
        // part, and a written side holding just a direction mark has nothing left once that is
        // removed, so three of the four fixes are dropped and counted.
        QTest::newRow("empty fixes are left out, and said so")
            << QJsonObject{{"vocabulary", QJsonObject{{"fixes", QJsonArray{QJsonObject{{"heard", " , "}, {"written", "x"}},
                                                                          QJsonObject{{"heard", "a"}, {"written", ""}},
                                                                          QJsonObject{{"heard", "b"}, {"written", QStringLiteral("\u202E")}},
                                                                          QJsonObject{{"heard", "c"}, {"written", "C"}}}}}}}
            << QVariantMap{} << ""
            << QStringList{"Imported. New: 1 exact fix. Your other settings now match the file.",
                           "3 exact fixes in the file were left out because one of their sides is empty."}
            << QVariantMap{{"@fixes", QStringList{"c=C"}}} << "";
        // Pins the singular wording of the note, and shows that a heard side made of a single tab
        // counts as empty.
        QTest::newRow("one empty fix")
            << QJsonObject{{"vocabulary", QJsonObject{{"fixes", QJsonArray{QJsonObject{{"heard", "\t"}, {"written", "x"}}}}}}}
            << QVariantMap{} << ""
            << QStringList{nothingNewKept, "1 exact fix in the file was left out because one of its sides is empty."}
            << QVariantMap{{"@fixes", QStringList{}}} << "";
        // Bare Space (code 49) is allowed but awkward, so the import applies it and adds the
        // warning as a note. The controller must hold the same warning, as it would after
        // recording the key.
        QTest::newRow("a typing key is taken with the warning recording gives")
            << QJsonObject{{"hotkey", macHotkey("tap", "Space", "combo", "Space", QJsonObject{{"kind", "key"}, {"keyCode", 49}, {"modifierFlags", 0}})}}
            << QVariantMap{} << ""
            << QStringList{nothingNewApplied, *Hotkey::key(49, ModifierSet()).commonShortcutWarning()}
            << QVariantMap{{"@hotkey", "Space"}, {"@warning", *Hotkey::key(49, ModifierSet()).commonShortcutWarning()}} << "";
        QTest::newRow("an everyday shortcut is taken with its warning")
            << QJsonObject{{"hotkey", macHotkey("tap", "Ctrl+C", "combo", "C", QJsonObject{{"kind", "key"}, {"keyCode", 8}, {"modifierFlags", 262144}})}}
            << QVariantMap{} << ""
            << QStringList{nothingNewApplied, *Hotkey::key(8, ModifierSet::control).commonShortcutWarning()}
            << QVariantMap{{"@warning", *Hotkey::key(8, ModifierSet::control).commonShortcutWarning()}} << "";
        // "@record" first sets bare Space, which leaves a warning in the controller. Importing a
        // modifier has to remove it, or the settings would go on warning about a hotkey no longer
        // in use.
        QTest::newRow("a modifier hotkey clears an earlier warning")
            << QJsonObject{{"hotkey", macHotkey("tap", "Right Alt", "modifier", "right-alt")}}
            << QVariantMap{{"@record", "Space"}} << "" << QStringList{nothingNewApplied}
            << QVariantMap{{"@hotkey", "Right Alt"}, {"@warning", QString()}} << "";
        // The notes come in a fixed order: hotkey, history, cleanup, speech model, whatever the
        // order of the fields. With no lifetime stored, "1day" still counts as shorter, so it is
        // pending and the key stays unset.
        QTest::newRow("notes follow the applying order")
            << QJsonObject{{"speechModel", "parakeet-v2"}, {"cleanup", QJsonObject{{"enabled", true}}}, {"keepHistory", "1day"},
                           {"hotkey", macHotkey("hold", "Mouse button 2", "mouse", "button-1")},
                           {"vocabulary", QJsonObject{{"hints", QJsonArray{"Zed"}}}}}
            << QVariantMap{{"@uninstall", "parakeet-v2"}} << ""
            << QStringList{"Imported. New: 1 name or term. Your other settings now match the file.",
                           SettingsTransfer::hotkeyNoMatchText("Mouse button 2"),
                           SettingsTransfer::shorterHistoryText(KeepHistory::oneDay), SettingsTransfer::cleanupNotInstalledText(),
                           SettingsTransfer::speechModelMissingText(SpeechModel::parakeetV2)}
            << QVariantMap{{"hotkeyMode", "hold"}, {"keepHistory", absent}} << "1day";
    }

    // Runs one row: puts the "before" state in place, imports the file, then checks the message,
    // the pending lifetime and the entries of "after".
    void apply()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(QVariantMap, before);
        QFETCH(QString, cleanupState);
        QFETCH(QStringList, message);
        QFETCH(QVariantMap, after);
        QFETCH(QString, pending);
        store(before);
        // Set through the controller and not by store(), so the running controller has it too; the
        // row then expects it under the plain hotkeyMode key.
        if (const auto mode = HotkeyMode::fromRawValue(before.value("@mode").toString()))
            m_fixture->hotkeys().setMode(*mode);
        // The value of "@record" is not looked at: its presence sets bare Space, code 49.
        if (before.contains("@record"))
            m_fixture->hotkeys().setHotkey(Hotkey::key(49, ModifierSet()));
        ModelContext &context = m_fixture->context();
        for (const QString &term : before.value("@terms").toStringList())
            QVERIFY(!Vocabulary::addTerms(term, context));
        // Splits at the first equals sign: the part before it is the heard form and everything
        // after it the replacement, so a replacement may itself contain one.
        for (const QString &fix : before.value("@fixes").toStringList())
            QVERIFY(!Vocabulary::addFix(fix.section('=', 0, 0), fix.section('=', 1), context));
        if (before.contains("@uninstall"))
            m_fixture->sessions().uninstall(*SpeechModel::fromRawValue(before.value("@uninstall").toString()));
        using State = SettingsFixture::CleanupState;
        // An empty state, as in most rows, means that cleanup is not installed.
        const auto cleanup = m_fixture->makeCleanup(cleanupState == "installed" ? State::installed
                                                    : cleanupState == "unavailable" ? State::unavailable
                                                                                    : State::notInstalled);

        const Transfer outcome = importJson(settingsFile(fields), *cleanup);

        // The summary and each note take one line of the message, so comparing the split list
        // checks both the wording and the order.
        QCOMPARE(outcome.message.split('\n'), message);
        // A null string and an empty one compare equal, so rows without a pending lifetime can
        // write "".
        QCOMPARE(outcome.pendingRetention ? outcome.pendingRetention->id() : QString(), pending);
        // Checks just what the row lists. A default that an import must leave alone has to appear
        // in "after", or a change to it goes unnoticed.
        for (auto it = after.begin(); it != after.end(); ++it) {
            if (it.key() == "@terms")
                QCOMPARE(terms(), it->toStringList());
            else if (it.key() == "@fixes")
                QCOMPARE(fixes(), it->toStringList());
            else if (it.key() == "@hotkey")
                QCOMPARE(m_fixture->hotkeys().hotkey().displayName(), it->toString());
            else if (it.key() == "@warning")
                QCOMPARE(m_fixture->hotkeys().shortcutWarning().value_or(QString()), it->toString());
            else
                QCOMPARE(stored(it.key(), it.value()), it.value());
        }
    }

    // Replacing an earlier export on a full disk says why it failed and keeps that file whole.
    void exportOnAFullDiskSaysWhy()
    {
        // Needs a small file system of its own to run out of space; where it cannot be mounted,
        // the test is skipped with the reason instead of failing.
        SmallVolume volume;
        if (!volume.isMounted())
            QSKIP(qPrintable(volume.whyNot()));
        const QString path = volume.path() + QStringLiteral("/previous.json");
        const QByteArray previous(67, 'p');
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(previous), previous.size());
        }
        // The volume is filled after the earlier export is in place, so that file exists but there
        // is no room left to write its replacement.
        QVERIFY(volume.fill());
        const auto cleanup = m_fixture->makeCleanup(SettingsFixture::CleanupState::notInstalled);

        // The message must carry the system's own text for ENOSPC, not a general failure.
        QCOMPARE(SettingsTransfer::exportTo(path, m_fixture->parts(*cleanup)),
                 SettingsTransfer::saveFailedText(QString::fromLocal8Bit(std::strerror(ENOSPC))));
        // Opened afresh after the failed export: had the export truncated the file before writing,
        // the 67 bytes would be gone.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), previous);
    }

    // Export's suggested name in a folder shared with other users, such as /tmp, where one of
    // them left a link of that name: the export refuses it and saves nothing through it.
    void exportNeverWritesThroughALink_data()
    {
        // The cases come from StickyFolder, so a kind of item added there is tested here without a
        // change to this table.
        QTest::addColumn<StickyFolder::Item>("item");
        for (const auto &[name, item] : StickyFolder::rows())
            QTest::newRow(qPrintable(name)) << item;
    }

    void exportNeverWritesThroughALink()
    {
        QFETCH(StickyFolder::Item, item);
        const StickyFolder folder(item, WendlowSettingsFile::suggestedFileName);
        QVERIFY(folder.isReady());
        const auto cleanup = m_fixture->makeCleanup(SettingsFixture::CleanupState::notInstalled);

        const QString said = SettingsTransfer::exportTo(folder.itemPath(), m_fixture->parts(*cleanup));
        // Checked before the message and for links and other items alike, so a polite refusal
        // cannot hide a write that did happen. The list of changes is printed on failure.
        QVERIFY2(folder.changes().isEmpty(), qPrintable(folder.changes().join(QStringLiteral("; "))));
        // For a link the refusal is the right outcome and there is no file to read. The remaining
        // items must be saved over and must then parse as a settings file.
        if (folder.isLink()) {
            QCOMPARE(said, SettingsTransfer::saveFailedText(WholeFile::linkRefusedText("Wendlow Settings.wendlow.json")));
            return;
        }
        QCOMPARE(said, SettingsTransfer::savedText("Wendlow Settings.wendlow.json"));
        QVERIFY(WendlowSettingsFile::readFile(folder.itemPath()).file.has_value());
    }

    // Export, then import on the same computer: nothing is new, the hotkey passes, and every
    // setting the file carries comes back.
    void roundTrip()
    {
        // The values set here differ from those set between export and import, so what is found at
        // the end must have come from the file.
        ModelContext &context = m_fixture->context();
        Vocabulary::addTerms(QStringLiteral("Item 10, Item 9, Acme"), context);
        Vocabulary::addFix(QStringLiteral("wend low"), QStringLiteral("Wendlow"), context);
        m_fixture->hotkeys().setHotkey(Hotkey::key(2, ModifierSet::control | ModifierSet::option));
        m_fixture->hotkeys().setMode(HotkeyMode::tap);
        store({{"soundStart", "pop"}, {"soundStop", "bell"}, {"floatingButton", false}, {"keepHistory", "30days"},
               {"appearance", "dark"}, {"removeFillers", false}, {"speechModel", "parakeet-v2"}});
        const auto cleanup = m_fixture->makeCleanup(SettingsFixture::CleanupState::installed);
        const SettingsTransfer::Parts parts = m_fixture->parts(*cleanup);

        const QString path = m_dir->filePath(WendlowSettingsFile::suggestedFileName);
        QCOMPARE(SettingsTransfer::exportTo(path, parts), SettingsTransfer::savedText("Wendlow Settings.wendlow.json"));
        const WendlowSettingsFile::ReadResult read = WendlowSettingsFile::readFile(path);
        // A read can fail with neither a file nor a specific error, so the error is tested before
        // it is dereferenced for the failure text.
        QVERIFY2(read.file, read.error ? qPrintable(WendlowSettingsFile::message(*read.error)) : "cannot open");
        const WendlowSettingsFile written = *read.file;
        // The names were added with "Item 10" before "Item 9". The export sorts them by number,
        // where a plain text sort would put "Item 10" first.
        QCOMPARE(written.vocabulary->hints.value_or(QStringList()), QStringList({"Acme", "Item 9", "Item 10"}));
        // The first value follows from the installed cleanup state, the second from the
        // removeFillers default stored above.
        QCOMPARE(written.cleanup, (WendlowSettingsFile::Cleanup{true, false}));
        QCOMPARE(written.exportedFrom->platform, QStringLiteral("linux"));
        QCOMPARE(written.hotkey->macos, (Codes{"key", 2, 262144 + 524288}));

        // Each exported setting is moved to another value. The lifetime is set shorter than the
        // exported 30 days on purpose, so the import lengthens it and has nothing to ask.
        store({{"soundStart", "click"}, {"soundStop", "click"}, {"floatingButton", true}, {"keepHistory", "7days"},
               {"appearance", "light"}, {"removeFillers", true}, {"speechModel", "parakeet-v3"}});
        m_fixture->hotkeys().setHotkey(Hotkey::standard());
        m_fixture->hotkeys().setMode(HotkeyMode::doubleTap);
        const Transfer outcome = SettingsTransfer::importFrom(path, parts);
        QCOMPARE(outcome.message,
                 QStringLiteral("Imported. Your vocabulary already had everything in the file. Your hotkey and other settings now match the file."));
        QCOMPARE(outcome.pendingRetention, std::nullopt);
        QCOMPARE(m_fixture->hotkeys().hotkey(), Hotkey::key(2, ModifierSet::control | ModifierSet::option));
        QCOMPARE(m_fixture->hotkeys().mode(), HotkeyMode(HotkeyMode::tap));
        for (const auto &[key, value] : {std::pair{"soundStart", "pop"}, {"soundStop", "bell"}, {"keepHistory", "30days"},
                                         {"appearance", "dark"}, {"speechModel", "parakeet-v2"}})
            QCOMPARE(Defaults::shared().string(key), std::optional<QString>(value));
        QCOMPARE(Defaults::shared().boolValue("floatingButton"), std::optional(false));
        QCOMPARE(Fillers::enabled(), false);
        // The names were not removed before the import, so a count above 3 would mean that
        // duplicates were added.
        QCOMPARE(terms().size(), 3);

        // The only note that can follow is the one for a chosen model missing here.
        m_fixture->sessions().uninstall(SpeechModel::parakeetV2);
        // mid(1) drops the summary line and leaves the notes. The settings already match the file,
        // so the model just uninstalled is the one thing left to report.
        QCOMPARE(SettingsTransfer::importFrom(path, parts).message.split('\n').mid(1),
                 QStringList{SettingsTransfer::speechModelMissingText(SpeechModel::parakeetV2)});
    }

    // A file exported by Wendlow on macOS, as it writes it.
    void fileFromTheOriginalPlatform()
    {
        // The key is a placeholder, "Key 96", and the label uses Mac symbols, so neither names the
        // hotkey for this platform. It has to come from the macos part: code 96 with flags 786432,
        // which is 262144 + 524288, control and option.
        const QByteArray exported = R"({
  "appearance" : "light",
  "cleanup" : { "enabled" : false, "removeFillers" : true },
  "exportedAt" : "2026-03-02T09:15:00Z",
  "exportedFrom" : { "app" : "Wendlow", "appVersion" : "1.4", "platform" : "macos" },
  "floatingButton" : true,
  "format" : "wendlow-settings",
  "hotkey" : {
    "key" : "Key 96", "kind" : "combo", "label" : "⌃⌥F5",
    "macos" : { "keyCode" : 96, "kind" : "key", "modifierFlags" : 786432 },
    "mode" : "hold", "modifiers" : [ "ctrl", "alt" ]
  },
  "keepHistory" : "forever",
  "sounds" : { "start" : "droplet", "stop" : "droplet" },
  "speechModel" : "parakeet-v3",
  "version" : 1,
  "vocabulary" : {
    "fixes" : [ { "heard" : "pardu, par do", "written" : "Pardu" } ],
    "hints" : [ "Ångström", "Zoë" ]
  }
})";
        const QString path = m_dir->filePath(QStringLiteral("Wendlow Settings.wendlow.json"));
        write(path, exported);
        const auto cleanup = m_fixture->makeCleanup();
        const Transfer outcome = SettingsTransfer::importFrom(path, m_fixture->parts(*cleanup));
        QCOMPARE(outcome.message,
                 QStringLiteral("Imported. New: 2 names and terms, 1 exact fix. Your hotkey and other settings now match the file."));
        QCOMPARE(m_fixture->hotkeys().hotkey(), Hotkey::key(96, ModifierSet::control | ModifierSet::option));
        // The name is made here from the codes; the label "⌃⌥F5" from the file is not carried
        // over.
        QCOMPARE(m_fixture->hotkeys().hotkey().displayName(), QStringLiteral("Ctrl+Alt+F5"));
        // Reads the mode from the saved settings and not from the running controller, so it shows
        // that the import also stored it.
        QCOMPARE(HotkeyController::savedHotkey().second, HotkeyMode(HotkeyMode::hold));
        QCOMPARE(Defaults::shared().string("soundStop"), std::optional<QString>("droplet"));
        QCOMPARE(Defaults::shared().string("appearance"), std::optional<QString>("light"));
        // Sorted by the same function as terms(), so the test does not depend on where the
        // accented letters fall.
        QStringList expected{"Zoë", "Ångström"};
        expected.sort();
        QCOMPARE(terms(), expected);
        QCOMPARE(fixes(), QStringList{"pardu, par do=Pardu"});
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString notOurs = QStringLiteral("That file isn’t a Wendlow settings file.");
        const QString tooLarge = QStringLiteral("That file is too large to be a Wendlow settings file.");
        QTest::newRow("not JSON") << "text" << notOurs;
        QTest::newRow("another format") << "format" << notOurs;
        QTest::newRow("a newer version") << "version" << "This file came from a newer Wendlow. Update Wendlow, then try again.";
        // The three size rows each break a separate limit: number of entries, length of one hint,
        // and bytes in the file. They share one message.
        QTest::newRow("more than 5000 entries") << "entries" << tooLarge;
        QTest::newRow("a hint over 2000 characters") << "hint" << tooLarge;
        QTest::newRow("over a million bytes") << "bytes" << tooLarge;
        QTest::newRow("a missing file") << "missing" << "Wendlow couldn’t open that file.";
        // A folder, a device and a FIFO are reported like a file with the wrong content, while a
        // path that does not exist has its own message.
        QTest::newRow("a folder") << "folder" << notOurs;
        QTest::newRow("/dev/zero") << "zero" << notOurs;
        QTest::newRow("a FIFO") << "fifo" << notOurs;
    }

    // Refused files change nothing; a path that is no regular file is never read, so a FIFO
    // without a writer or an endless device answers at once.
    void refusals()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        // The stored tone and the fields below are bait. If a refused file were applied even in
        // part, the empty sounds object would turn "pop" into "off", and "Anna" would appear among
        // the names.
        store({{"soundStart", "pop"}});
        QJsonObject file = settingsFile({{"sounds", QJsonObject{}}, {"vocabulary", QJsonObject{{"hints", QJsonArray{"Anna"}}}}});
        QString path = m_dir->filePath(QStringLiteral("settings.json"));
        if (kind == "text") {
            write(path, "format=wendlow-settings\n");
        } else if (kind == "format") {
            // One letter short of the real format name, so a comparison by prefix or a loose match
            // would be caught.
            file.insert("format", "wendlow-setting");
            write(path, QJsonDocument(file).toJson());
        } else if (kind == "version") {
            file.insert("version", 2);
            write(path, QJsonDocument(file).toJson());
        } else if (kind == "entries") {
            QJsonArray hints;
            // The values 0 to 5000 make 5001 hints, one more than the limit.
            for (int i = 0; i < 5001; ++i)
                hints.append(QString::number(i));
            file.insert("vocabulary", QJsonObject{{"hints", hints}});
            write(path, QJsonDocument(file).toJson());
        } else if (kind == "hint") {
            file.insert("vocabulary", QJsonObject{{"hints", QJsonArray{QString(2001, 'h')}}});
            write(path, QJsonDocument(file).toJson());
        } else if (kind == "bytes") {
            // The JSON is valid and small. The million trailing spaces change nothing about its
            // meaning, so size alone causes the refusal.
            write(path, QJsonDocument(file).toJson() + QByteArray(1000000, ' '));
        } else if (kind == "folder") {
            path = m_dir->path();
        } else if (kind == "zero") {
            path = QStringLiteral("/dev/zero");
        } else if (kind == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }

        // Should the FIFO be opened for reading after all, a writer comes after a while so that
        // the test fails instead of hanging.
        QSemaphore answered;
        // A plain bool is enough: the thread writes it, and it is read after join(), which orders
        // the two.
        bool writerNeeded = false;
        // Waits up to 10 seconds for the import to answer. For rows other than the FIFO the first
        // condition is true, and the thread ends at once.
        std::thread guard([&] {
            if (kind != "fifo" || answered.tryAcquire(1, 10000))
                return;
            writerNeeded = true;
            // Opening a FIFO for reading blocks until a writer opens it. This open releases such a
            // reader, and closing at once gives it the end of the file, so the import returns.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
            if (fd >= 0)
                ::close(fd);
        });
        const auto cleanup = m_fixture->makeCleanup();
        const Transfer outcome = SettingsTransfer::importFrom(path, m_fixture->parts(*cleanup));
        // Released and joined before any check. A failing QCOMPARE returns from the function, and
        // destroying a std::thread that has not been joined ends the program.
        answered.release();
        guard.join();

        QVERIFY(!writerNeeded);
        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.pendingRetention, std::nullopt);
        QCOMPARE(Defaults::shared().string("soundStart"), std::optional<QString>("pop"));
        QVERIFY(terms().isEmpty());
    }

    // The largest hand-made file the format allows: 516 hints of 240 names each. The names are
    // counted after the split: the first ones up to the entry limit are added, in one save, and
    // the message says how many were left out.
    void namesAreCountedAfterTheSplit()
    {
        // Makes 516 × 240 = 123840 different names in just 516 hints, so the file passes the limit
        // on entries, and the names exceed it after the split at the commas.
        QJsonArray hints;
        for (int h = 0; h < 516; ++h) {
            QStringList names;
            // Base 36 keeps the names to at most four characters. A hint is then at most 240 × 4 +
            // 239 commas = 1199 characters, below the limit of 2000.
            for (int n = 0; n < 240; ++n)
                names << QString::number(h * 240 + n, 36);
            hints.append(names.join(QLatin1Char(',')));
        }
        const QJsonObject file = settingsFile({{"vocabulary", QJsonObject{{"hints", hints},
            {"fixes", QJsonArray{QJsonObject{{"heard", "teh"}, {"written", "the"}}, QJsonObject{{"heard", "adn"}, {"written", "and"}}}}}}});
        // Guards the test's own input: above the byte limit the file would be refused outright and
        // the counting after the split would not be reached.
        QVERIFY(QJsonDocument(file).toJson(QJsonDocument::Compact).size() < WendlowSettingsFile::maxFileBytes);
        ModelContext &context = m_fixture->context();
        // Counts the saves, because one save per name would be very slow with thousands of them.
        QSignalSpy saved(&context, &ModelContext::saved);
        const auto cleanup = m_fixture->makeCleanup();
        const Transfer outcome = importJson(file, *cleanup);
        // The two fixes use up part of the limit of 5000, which leaves 4998 names; the other
        // 118842 are reported as left out.
        QCOMPARE(outcome.message.split('\n'),
                 (QStringList{"Imported. New: 4998 names and terms, 2 exact fixes. Your other settings now match the file.",
                              SettingsTransfer::termsLeftOutText(516 * 240 - 4998)}));
        QCOMPARE(saved.count(), 1);
        // A new context has none of the objects pending in the first one, so this counts what
        // really reached the store.
        QCOMPARE(m_fixture->sessions().container().makeContext()->count<NameTerm>(), 4998);
        // Names are numbered from 0, so number 4997 is the last of the 4998 kept and 4998 the
        // first one dropped.
        QVERIFY(terms().contains(QString::number(4997, 36)));
        QVERIFY(!terms().contains(QString::number(4998, 36)));
        QCOMPARE(SettingsTransfer::termsLeftOutText(1),
                 QStringLiteral("1 name or term at the end of the file was left out: one import takes at most 5000 names, "
                                "terms and exact fixes."));
    }

    // A store that refuses the write keeps nothing back from the user: the import says the
    // vocabulary is not on disk yet, and the next good save writes it.
    void aVocabularyThatCannotBeSavedSaysSo()
    {
        // A second connection to the same database lets the test change the schema underneath the
        // running store.
        const QString storePath = m_fixture->sessions().container().storePath();
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(storePath).constData(), &db), SQLITE_OK);
        // The trigger makes each insert into NameTerm fail, while reading and counting go on
        // working, so it is the save that breaks and nothing before it.
        QCOMPARE(sqlite3_exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON NameTerm BEGIN SELECT RAISE(ABORT, 'full'); END",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        const auto cleanup = m_fixture->makeCleanup();
        const Transfer outcome =
            importJson(settingsFile({{"vocabulary", QJsonObject{{"hints", QJsonArray{"Anna, Bob"}}}}}), *cleanup);
        // The names still count as new, since the context has them; the second line tells the user
        // that they are not on disk yet.
        QCOMPARE(outcome.message.split('\n'),
                 (QStringList{"Imported. New: 2 names and terms. Your other settings now match the file.",
                              SettingsTransfer::vocabularyNotSavedText()}));
        QCOMPARE(m_fixture->sessions().container().makeContext()->count<NameTerm>(), 0);
        // The trigger has to be gone before save() is called again, or that save would be refused
        // too.
        QCOMPARE(sqlite3_exec(db, "DROP TRIGGER refuse", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        // Nothing is added again: the context kept the two unsaved names from the import, and this
        // save writes them.
        QVERIFY(m_fixture->context().save());
        QCOMPARE(m_fixture->sessions().container().makeContext()->count<NameTerm>(), 2);
    }

    // A store that cannot be counted is not reported as zero or as everything new.
    void aStoreThatCannotCountSaysSo()
    {
        const QString storePath = m_fixture->sessions().container().storePath();
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(storePath).constData(), &db), SQLITE_OK);
        // With the table under another name, both counting and writing names fail, though the
        // store itself stays open.
        QCOMPARE(sqlite3_exec(db, "ALTER TABLE NameTerm RENAME TO NameTermAway", nullptr, nullptr, nullptr), SQLITE_OK);
        const auto cleanup = m_fixture->makeCleanup();
        const Transfer outcome =
            importJson(settingsFile({{"vocabulary", QJsonObject{{"hints", QJsonArray{"Anna"}}}}}), *cleanup);
        // The table gets its name back before the checks, so a check that fails and returns early
        // does not leave the store without it.
        sqlite3_exec(db, "ALTER TABLE NameTermAway RENAME TO NameTerm", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // Nor is a vocabulary that could not be written reported as saved.
        QCOMPARE(outcome.message, SettingsTransfer::importSummary(std::nullopt, 0, false) + QLatin1Char('\n')
                                      + SettingsTransfer::vocabularyNotSavedText());
    }

    void exportThatCannotBeWrittenSaysWhy_data()
    {
        // "place" is both the name of the case and the name created, or not created, inside the
        // temporary folder. "error" is the errno whose text the message must end with.
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("error");
        QTest::newRow("a folder that cannot be written") << "read-only" << EACCES;
        QTest::newRow("a file where the folder should be") << "file" << ENOTDIR;
        // Nothing is prepared for this row: the folder was not created, so the path fails with
        // ENOENT.
        QTest::newRow("a folder that is gone") << "gone" << ENOENT;
    }

    void exportThatCannotBeWrittenSaysWhy()
    {
        QFETCH(QString, place);
        QFETCH(int, error);
        QString folder = m_dir->filePath(place);
        if (place == "read-only") {
            // Permission bits do not bind the superuser; sysfs refuses new files to everyone.
            if (::geteuid() == 0) {
                folder = QStringLiteral("/sys");
            } else {
                QVERIFY(QDir(m_dir->path()).mkdir(place));
                // Leaves out the write permission but keeps the execute permission, so the folder
                // can be entered and it is the creation of the file that is refused.
                QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            }
        } else if (place == "file") {
            // A regular file takes the place of the folder, so the path below it cannot be
            // resolved and gives ENOTDIR.
            write(folder, "x");
        }
        const auto cleanup = m_fixture->makeCleanup();
        const QString path = folder + QStringLiteral("/Wendlow Settings.wendlow.json");
        // The prepared answer stands in for the save panel, so no window opens.
        FilePanel::setNextAnswer({QUrl::fromLocalFile(path)});
        // qt_error_string is Qt's own function for turning an errno into text, declared at the top
        // of this file. It keeps the expected text right whatever the system's wording.
        QCOMPARE(SettingsTransfer::exportFile(nullptr, m_fixture->parts(*cleanup)),
                 std::optional<QString>(QStringLiteral("Couldn’t save the file: ") + qt_error_string(error)));
        // A failed export must not leave an empty or partial file behind.
        QVERIFY(!QFile::exists(path));
        // Gives the folder back its write permission so that the temporary folder can be removed.
        // The test on the path keeps this away from /sys.
        if (folder.startsWith(m_dir->path()))
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void cancelledPanelsChangeNothing()
    {
        const auto cleanup = m_fixture->makeCleanup();
        // An empty answer stands for a cancelled panel. The export then returns nothing, which
        // differs from returning a message about a failure.
        FilePanel::setNextAnswer({});
        QCOMPARE(SettingsTransfer::exportFile(nullptr, m_fixture->parts(*cleanup)), std::nullopt);
        // The panel records what it was asked for, so its title, the proposed name and the
        // question before replacing can be checked without showing it.
        const FilePanel::Request exporting = FilePanel::lastRequest().value();
        QCOMPARE(exporting.kind, FilePanel::Request::Kind::saveFile);
        QCOMPARE(exporting.panel, PanelFolders::Panel::exportSettings);
        QCOMPARE(exporting.title, QStringLiteral("Export Wendlow Settings"));
        QCOMPARE(exporting.proposedName, QStringLiteral("Wendlow Settings.wendlow.json"));
        QVERIFY(exporting.confirmReplace);
        FilePanel::setNextAnswer({});
        QVERIFY(!SettingsTransfer::importFile(nullptr, m_fixture->parts(*cleanup)));
        const FilePanel::Request importing = FilePanel::lastRequest().value();
        QCOMPARE(importing.kind, FilePanel::Request::Kind::openFile);
        QCOMPARE(importing.panel, PanelFolders::Panel::importSettings);
        QCOMPARE(importing.title, QStringLiteral("Import Wendlow Settings"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
    }

    // Qt's own file dialog, answered by typing a name, as a user would.
    void roundTripThroughTheFileDialog()
    {
        const auto cleanup = m_fixture->makeCleanup();
        const SettingsTransfer::Parts parts = m_fixture->parts(*cleanup);
        QStringList titles;
        // Must be called before the panel is opened: the dialog blocks the caller, and the timer
        // fires from the event loop that the dialog runs.
        const auto answerWith = [&](const QString &fileName) {
            auto *poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, [&titles, poll, fileName] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                // The dialog may not exist or be shown yet, so the poll returns and tries again 50
                // ms later.
                if (!dialog || !dialog->isVisible())
                    return;
                // One poll answers one dialog. Left alive, it would also answer the next one, with
                // the old file name.
                poll->deleteLater();
                titles << dialog->windowTitle();
                // The dialog's own name field, as a user fills it in.
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                // Set, not typed: typing opens the completer's popup, which takes the Return.
                name->setText(fileName);
                // Return accepts the dialog, which ends its event loop and lets exportFile or
                // importFile go on.
                QTest::keyClick(name, Qt::Key_Return);
            });
            poll->start(50);
        };
        QDir::setCurrent(m_dir->path());
        const QString path = m_dir->filePath(QStringLiteral("moved.json"));
        Vocabulary::addTerms(QStringLiteral("Anna"), m_fixture->context());
        answerWith(path);
        QCOMPARE(SettingsTransfer::exportFile(nullptr, parts), std::optional<QString>(SettingsTransfer::savedText("moved.json")));
        QVERIFY(QFile::exists(path));

        // The name is deleted after the export, so the import has something to add and the summary
        // says 1 new name.
        Vocabulary::remove(m_fixture->context().fetch<NameTerm>()->first(), m_fixture->context());
        answerWith(path);
        const auto outcome = SettingsTransfer::importFile(nullptr, parts);
        QVERIFY(outcome);
        // Just the first line is compared, since notes may follow it.
        QCOMPARE(outcome->message.split('\n').first(),
                 QStringLiteral("Imported. New: 1 name or term. Your hotkey and other settings now match the file."));
        // Two titles in this order show that a dialog really was answered for each of the two
        // calls.
        QCOMPARE(titles, QStringList({"Export Wendlow Settings", "Import Wendlow Settings"}));

        // A typed device path is refused at once.
        answerWith(QStringLiteral("/dev/zero"));
        QCOMPARE(SettingsTransfer::importFile(nullptr, parts)->message, QStringLiteral("That file isn’t a Wendlow settings file."));
    }
};

// The file dialog is a widget, so the test needs a QApplication and not a plain core application.
WENDLOW_TEST_MAIN_WITH(SettingsTransferTest, QApplication)
#include "tst_SettingsTransfer.moc"
