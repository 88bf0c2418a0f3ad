/*
 * Checks the plain values behind a hotkey: modifier keys, key names, modifier sets, modes, and the
 * hotkey itself with its names, JSON form and shortcut warning. Most tests are tables whose rows
 * are compared with what the value types return, and many values are also sent through their
 * stored form and back. One test goes through the settings store and checks what the controller
 * makes of saved data, including data it cannot use. That test clears both settings before each
 * row, so the rows do not depend on one another.
 */
#include "HotkeyKit/HotkeyController.h"
#include "HotkeyKit/KeyNames.h"
#include "Store/Defaults.h"
#include "TestEnvironment.h"
#include "TestTypes.h"

#include <QTest>

// The raw values and JSON texts expected here are the forms saved settings are read from. Changing
// one of them means that settings stored earlier are read differently or not at all.
class TestHotkeyValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modifierKeys_data()
    {
        QTest::addColumn<ModifierKey>("key");
        QTest::addColumn<QString>("rawValue");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("portableName");
        // The enumerator is wrapped in ModifierKey because the column holds that type and a bare
        // enumerator would not match it.
        QTest::addRow("left option") << ModifierKey(ModifierKey::leftOption) << "leftOption" << 58 << "Left Alt" << "left-alt";
        QTest::addRow("right option") << ModifierKey(ModifierKey::rightOption) << "rightOption" << 61 << "Right Alt" << "right-alt";
        QTest::addRow("left command") << ModifierKey(ModifierKey::leftCommand) << "leftCommand" << 55 << "Left Super" << "left-super";
        // The codes follow no left and right order: right command is 54 and left command 55, while
        // for shift the left one is lower, 56 against 60.
        QTest::addRow("right command") << ModifierKey(ModifierKey::rightCommand) << "rightCommand" << 54 << "Right Super" << "right-super";
        QTest::addRow("left control") << ModifierKey(ModifierKey::leftControl) << "leftControl" << 59 << "Left Ctrl" << "left-ctrl";
        QTest::addRow("right control") << ModifierKey(ModifierKey::rightControl) << "rightControl" << 62 << "Right Ctrl" << "right-ctrl";
        QTest::addRow("left shift") << ModifierKey(ModifierKey::leftShift) << "leftShift" << 56 << "Left Shift" << "left-shift";
        QTest::addRow("right shift") << ModifierKey(ModifierKey::rightShift) << "rightShift" << 60 << "Right Shift" << "right-shift";
        QTest::addRow("function") << ModifierKey(ModifierKey::function) << "function" << 63 << "Fn" << "fn";
    }

    void modifierKeys()
    {
        QFETCH(ModifierKey, key);
        QFETCH(QString, rawValue);
        QFETCH(int, keyCode);
        QFETCH(QString, displayName);
        QFETCH(QString, portableName);
        QCOMPARE(key.rawValue(), rawValue);
        // Both sides are made int, since QCOMPARE wants operands of the same type.
        QCOMPARE(int(key.keyCode()), keyCode);
        QCOMPARE(key.displayName(), displayName);
        QCOMPARE(key.portableName(), portableName);
        // Each of the three forms has to lead back to the same key, so no two keys may share a
        // code or a name.
        QCOMPARE(ModifierKey::fromKeyCode(quint16(keyCode)), std::optional(key));
        QCOMPARE(ModifierKey::fromRawValue(rawValue), std::optional(key));
        QCOMPARE(ModifierKey::fromPortableName(portableName), std::optional(key));
        // Portable names are case-sensitive: "left-alt" becomes "Left-alt" here and must be
        // refused.
        QVERIFY(!ModifierKey::fromPortableName(portableName.left(1).toUpper() + portableName.mid(1)));
    }

    void modifierKeyOrderAndCapsLock()
    {
        QCOMPARE(ModifierKey::allCases().size(), 9);
        QCOMPARE(ModifierKey::allCases().first(), ModifierKey(ModifierKey::leftOption));
        QCOMPARE(ModifierKey::allCases().last(), ModifierKey(ModifierKey::function));
        // Code 57 is caps lock, which is not a modifier key here although it lies among their
        // codes. Code 64 is the first one after the highest, 63.
        QVERIFY(!ModifierKey::fromKeyCode(57));
        QVERIFY(!ModifierKey::fromKeyCode(64));
    }

    void keyNames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        // Code 0 is a real key, so it cannot be used to mean that there is no key.
        QTest::addRow("A") << 0 << "A";
        QTest::addRow("apostrophe") << 39 << "'";
        QTest::addRow("backslash") << 42 << "\\";
        QTest::addRow("grave") << 50 << "`";
        QTest::addRow("return") << 36 << "Return";
        QTest::addRow("backspace") << 51 << "Backspace";
        QTest::addRow("escape") << 53 << "Esc";
        QTest::addRow("F5") << 96 << "F5";
        QTest::addRow("F20") << 90 << "F20";
        QTest::addRow("delete") << 117 << "Delete";
        QTest::addRow("insert") << 114 << "Insert";
        QTest::addRow("up") << 126 << "\u2191";
        // A code without a name of its own falls back to "Key " and its number. That holds for
        // gaps in the table, for caps lock and the keypad, and for codes beyond it.
        QTest::addRow("code 10") << 10 << "Key 10";
        QTest::addRow("code 52") << 52 << "Key 52";
        QTest::addRow("caps lock") << 57 << "Key 57";
        QTest::addRow("keypad") << 82 << "Key 82";
        QTest::addRow("beyond") << 300 << "Key 300";
    }

    void keyNames()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(KeyNames::name(quint16(code)), name);
    }

    // Catches an entry added or lost that the rows above do not list. It counts names that differ
    // from the fallback, so no real name may begin with "Key ".
    void keyNameTableHas82Entries()
    {
        int named = 0;
        // The counter is an int because a 16-bit one would wrap to 0 after 65535 and the loop
        // would not end.
        for (int code = 0; code < 65536; ++code) {
            if (!KeyNames::name(quint16(code)).startsWith(QLatin1String("Key ")))
                ++named;
        }
        QCOMPARE(named, 82);
    }

    void hotkeys_data()
    {
        QTest::addColumn<Hotkey>("hotkey");
        QTest::addColumn<QString>("displayName");
        // The form used inside a sentence. It differs from the display name only for mouse
        // buttons, which lose their capital, and the middle one also gains "the".
        QTest::addColumn<QString>("sentenceName");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("isOption");
        QTest::addRow("left alt") << Hotkey::standard() << "Left Alt" << "Left Alt" << true << true;
        QTest::addRow("right alt") << Hotkey::modifier(ModifierKey::rightOption) << "Right Alt" << "Right Alt" << true << true;
        QTest::addRow("fn, which no key here has") << Hotkey::modifier(ModifierKey::function) << "Fn" << "Fn" << false << false;
        QTest::addRow("super space") << Hotkey::key(49, ModifierSet::command) << "Super+Space" << "Super+Space" << true << false;
        QTest::addRow("ctrl alt F5") << Hotkey::key(96, ModifierSet::control | ModifierSet::option) << "Ctrl+Alt+F5"
                                     << "Ctrl+Alt+F5" << true << false;
        // Escape alone is refused as a hotkey, while with Ctrl it is allowed, as the next row
        // shows.
        QTest::addRow("bare escape") << Hotkey::key(53) << "Esc" << "Esc" << false << false;
        QTest::addRow("ctrl escape") << Hotkey::key(53, ModifierSet::control) << "Ctrl+Esc" << "Ctrl+Esc" << true << false;
        QTest::addRow("code 127, which no key has") << Hotkey::key(127) << "Key 127" << "Key 127" << false << false;
        // Adding a modifier does not make a code above 127 allowed.
        QTest::addRow("code 128") << Hotkey::key(128, ModifierSet::command) << "Super+Key 128" << "Super+Key 128" << false << false;
        // Only the four low bits have names. The other bits of 255 leave no trace in the text, and
        // the names keep a fixed order.
        QTest::addRow("all four") << Hotkey::key(0, ModifierSet(255)) << "Ctrl+Alt+Shift+Super+A" << "Ctrl+Alt+Shift+Super+A"
                                  << true << false;
        // The number shown is one higher than the stored one, so button 0 reads "Mouse button 1".
        // Buttons 0 and 1 are refused, 2 to 31 are the allowed range, and 32 is the first one past
        // it.
        QTest::addRow("left click") << Hotkey::mouseButton(0) << "Mouse button 1" << "mouse button 1" << false << false;
        QTest::addRow("right click") << Hotkey::mouseButton(1) << "Mouse button 2" << "mouse button 2" << false << false;
        QTest::addRow("middle") << Hotkey::mouseButton(2) << "Middle mouse button" << "the middle mouse button" << true << false;
        QTest::addRow("button 3") << Hotkey::mouseButton(3) << "Mouse button 4" << "mouse button 4" << true << false;
        QTest::addRow("button 31") << Hotkey::mouseButton(31) << "Mouse button 32" << "mouse button 32" << true << false;
        QTest::addRow("button 32") << Hotkey::mouseButton(32) << "Mouse button 33" << "mouse button 33" << false << false;
    }

    void hotkeys()
    {
        QFETCH(Hotkey, hotkey);
        QFETCH(QString, displayName);
        QFETCH(QString, sentenceName);
        QFETCH(bool, allowed);
        QFETCH(bool, isOption);
        QCOMPARE(hotkey.displayName(), displayName);
        QCOMPARE(hotkey.sentenceName(), sentenceName);
        QCOMPARE(hotkey.isAllowed(), allowed);
        QCOMPARE(hotkey.isOption(), isOption);
        // This holds for the refused hotkeys too: reading JSON checks its form, not whether the
        // hotkey is allowed.
        QCOMPARE(Hotkey::fromJson(hotkey.toJson()), std::optional(hotkey));
    }

    void storedForms_data()
    {
        QTest::addColumn<Hotkey>("hotkey");
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("left alt") << Hotkey::standard() << QByteArray(R"({"modifier":{"_0":"leftOption"}})");
        // The modifiers are stored as a number made of bits: Ctrl is 1, Alt 2, Shift 4 and Super
        // 8. Ctrl with Alt would be 3.
        QTest::addRow("super space") << Hotkey::key(49, ModifierSet::command) << QByteArray(R"({"key":{"code":49,"modifiers":8}})");
        QTest::addRow("button 3") << Hotkey::mouseButton(3) << QByteArray(R"({"mouseButton":{"_0":3}})");
        // Bits without a name are written and read back as they are, although they do not show in
        // the display name.
        QTest::addRow("other bits kept") << Hotkey::key(0, ModifierSet(255)) << QByteArray(R"({"key":{"code":0,"modifiers":255}})");
    }

    void storedForms()
    {
        QFETCH(Hotkey, hotkey);
        QFETCH(QByteArray, json);
        // The bytes are compared, so the order of the keys and the lack of spaces are fixed as
        // well.
        QCOMPARE(hotkey.toJson(), json);
        QCOMPARE(Hotkey::fromJson(json), std::optional(hotkey));
    }

    void readingTheStoredHotkey_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<Hotkey>("hotkey");
        QTest::addColumn<HotkeyMode>("expectedMode");
        const Hotkey standard = Hotkey::standard();
        const HotkeyMode doubleTap = HotkeyMode::doubleTap;
        QTest::addRow("absent") << QByteArray() << QString() << standard << doubleTap;
        // Two hotkey kinds at once are ambiguous, so the standard hotkey is used. The mode is
        // stored separately and is still read as "tap".
        QTest::addRow("two keys") << QByteArray(R"({"modifier":{"_0":"rightShift"},"mouseButton":{"_0":3}})") << "tap"
                                  << standard << HotkeyMode(HotkeyMode::tap);
        // This text is well formed, but the hotkey it describes is not allowed, so reading falls
        // back to the standard one.
        QTest::addRow("bare escape") << QByteArray(R"({"key":{"code":53,"modifiers":0}})") << "hold" << standard
                                     << HotkeyMode(HotkeyMode::hold);
        // An unknown key beside exactly one known kind does no harm, and the button is still read.
        QTest::addRow("extra top-level key") << QByteArray(R"({"mouseButton":{"_0":3},"other":1})") << "tapOrHold"
                                             << Hotkey::mouseButton(3) << HotkeyMode(HotkeyMode::tapOrHold);
        // Only the mode falls back here, because "Hold" is not the stored spelling "hold". The
        // hotkey beside it is kept.
        QTest::addRow("capital mode") << QByteArray(R"({"modifier":{"_0":"rightShift"}})") << "Hold"
                                      << Hotkey::modifier(ModifierKey::rightShift) << doubleTap;
        QTest::addRow("left click") << QByteArray(R"({"mouseButton":{"_0":1}})") << "tap" << standard << HotkeyMode(HotkeyMode::tap);
        QTest::addRow("unknown modifier") << QByteArray(R"({"modifier":{"_0":"capsLock"}})") << QString() << standard << doubleTap;
        // One more than 16 bits can hold. Cut down to 16 bits it would become 0, the A key, so it
        // has to be refused before the conversion. The next row does the same for the 8 bits of
        // the modifiers.
        QTest::addRow("code out of range") << QByteArray(R"({"key":{"code":65536,"modifiers":0}})") << QString() << standard << doubleTap;
        QTest::addRow("modifiers out of range") << QByteArray(R"({"key":{"code":0,"modifiers":256}})") << QString() << standard << doubleTap;
        QTest::addRow("fractional code") << QByteArray(R"({"key":{"code":1.5,"modifiers":0}})") << QString() << standard << doubleTap;
        QTest::addRow("code as text") << QByteArray(R"({"key":{"code":"1","modifiers":0}})") << QString() << standard << doubleTap;
        QTest::addRow("missing modifiers") << QByteArray(R"({"key":{"code":1}})") << QString() << standard << doubleTap;
        QTest::addRow("payload not an object") << QByteArray(R"({"modifier":"leftOption"})") << QString() << standard << doubleTap;
        QTest::addRow("not json") << QByteArray("\x01\x02garbage") << QString() << standard << doubleTap;
        QTest::addRow("array") << QByteArray("[1]") << QString() << standard << doubleTap;
    }

    void readingTheStoredHotkey()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, mode);
        QFETCH(Hotkey, hotkey);
        QFETCH(HotkeyMode, expectedMode);
        Defaults &defaults = Defaults::shared();
        defaults.remove(HotkeyController::hotkeyKey);
        defaults.remove(HotkeyController::hotkeyModeKey);
        // An empty text in a row means that nothing is stored, so the setting stays absent and is
        // not written as an empty value.
        if (!json.isEmpty())
            defaults.setData(HotkeyController::hotkeyKey, json);
        if (!mode.isEmpty())
            defaults.setString(HotkeyController::hotkeyModeKey, mode);
        const auto [readHotkey, readMode] = HotkeyController::savedHotkey();
        QCOMPARE(readHotkey, hotkey);
        QCOMPARE(readMode.value(), expectedMode.value());
        // Reading writes nothing back.
        QCOMPARE(defaults.data(HotkeyController::hotkeyKey), json.isEmpty() ? std::nullopt : std::optional(json));
    }

    void modes()
    {
        QStringList raw, names;
        // The two lists below also fix the order in which the modes are given.
        for (HotkeyMode mode : HotkeyMode::allCases()) {
            raw.append(mode.rawValue());
            names.append(mode.displayName());
            QCOMPARE(HotkeyMode::fromRawValue(mode.rawValue())->value(), mode.value());
        }
        QCOMPARE(raw, QStringList({"doubleTap", "tap", "hold", "tapOrHold"}));
        QCOMPARE(names, QStringList({"Double-tap", "Tap", "Hold", "Tap or hold"}));
        QCOMPARE(HotkeyMode::standard().value(), HotkeyMode::doubleTap);
        // Raw values are case-sensitive, which is why a stored "Hold" falls back to double tap
        // above.
        QVERIFY(!HotkeyMode::fromRawValue(u"Hold"));
    }

    void modifierSetSymbols_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("symbols");
        QTest::addRow("empty") << 0 << "";
        QTest::addRow("ctrl") << 1 << "Ctrl+";
        // Twelve is 4 for Shift plus 8 for Super. Each name brings its own plus sign, so a key
        // name can follow directly.
        QTest::addRow("shift super") << 12 << "Shift+Super+";
        QTest::addRow("every bit") << 255 << "Ctrl+Alt+Shift+Super+";
        // The four high bits alone give an empty text, the same as an empty set.
        QTest::addRow("only other bits") << 0xF0 << "";
    }

    void modifierSetSymbols()
    {
        QFETCH(int, raw);
        QFETCH(QString, symbols);
        QCOMPARE(ModifierSet(quint8(raw)).symbols(), symbols);
    }

    void shortcutWarnings_data()
    {
        QTest::addColumn<Hotkey>("hotkey");
        QTest::addColumn<QString>("warning");
        // Both texts start with a space because they follow the hotkey's display name directly.
        const QString typing = QStringLiteral(" is a key you type with, so every press would also start dictation. "
                                              "Choose a key you don\u2019t use for anything else.");
        const QString shortcut = QStringLiteral(" is a shortcut you likely use every day, and it still works in your app "
                                                "as well as starting dictation. Choose a key you don\u2019t use for anything else.");
        QTest::addRow("space") << Hotkey::key(49) << "Space" + typing;
        QTest::addRow("return") << Hotkey::key(36) << "Return" + typing;
        QTest::addRow("letter") << Hotkey::key(0) << "A" + typing;
        // A typing key held with Ctrl alone gets the other text: it types nothing, but may be a
        // shortcut in common use.
        QTest::addRow("ctrl space") << Hotkey::key(49, ModifierSet::control) << "Ctrl+Space" + shortcut;
        QTest::addRow("ctrl tab") << Hotkey::key(48, ModifierSet::control) << "Ctrl+Tab" + shortcut;
        QTest::addRow("ctrl C") << Hotkey::key(8, ModifierSet::control) << "Ctrl+C" + shortcut;
        // The same letter with Super gives no warning, and neither does S when Shift is held along
        // with Ctrl.
        QTest::addRow("super C") << Hotkey::key(8, ModifierSet::command) << QString();
        QTest::addRow("ctrl shift S") << Hotkey::key(1, ModifierSet::control | ModifierSet::shift) << QString();
        QTest::addRow("ctrl F5") << Hotkey::key(96, ModifierSet::control) << QString();
        // Ctrl is not enough by itself: K with Ctrl gives no warning, while C with Ctrl does.
        QTest::addRow("ctrl K") << Hotkey::key(40, ModifierSet::control) << QString();
        QTest::addRow("alt K") << Hotkey::key(40, ModifierSet::option) << QString();
        QTest::addRow("F5") << Hotkey::key(96) << QString();
        // A code without a name of its own is not taken for a typing key, even with no modifier.
        QTest::addRow("code 10") << Hotkey::key(10) << QString();
        QTest::addRow("modifier") << Hotkey::standard() << QString();
        QTest::addRow("mouse") << Hotkey::mouseButton(3) << QString();
    }

    void shortcutWarnings()
    {
        QFETCH(Hotkey, hotkey);
        QFETCH(QString, warning);
        // No warning is turned into an empty text, so rows that expect none can use an empty
        // QString.
        QCOMPARE(hotkey.commonShortcutWarning().value_or(QString()), warning);
    }
};

WENDLOW_TEST_MAIN(TestHotkeyValues)
#include "tst_HotkeyValues.moc"
