// A hotkey in a settings file, imported through the Settings import (its panel answered)
// over the real store: taken only when a key press of this desktop is delivered as that key.
#include "HotkeyKit/HotkeyController.h"
#include "Settings/SettingsTransfer.h"
#include "SettingsFixture.h"
#include "Store/Defaults.h"
#include "Surfaces/FilePanel.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Puts one hotkey at a time through a settings import and checks whether it is taken. Each data
// row becomes a JSON file, the file panel is answered with its path, and the import runs against a
// fixture whose hotkey and mode differ from the file's. A taken hotkey must reach both the
// controller and the store; a refused one must leave both alone and be named in the message, while
// the mode changes either way. The same hotkey is then written directly to the store, to show that
// reading it back follows the same rule as importing it.
constexpr quint64 controlFlag = 262144;
constexpr quint64 optionFlag = 524288;

} // namespace

class HotkeyImportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        Defaults::shared().remove(HotkeyController::hotkeyKey);
        Defaults::shared().remove(HotkeyController::hotkeyModeKey);
    }

    // An answer left unused by a failed row would otherwise be given to the panel of the next one.
    void cleanup() { FilePanel::clearNextAnswer(); }

    void aHotkeyNoKeyHereCanPressIsRefused_data()
    {
        // "kind" and "code" go into the file as they are, and "taken" is the expected verdict. A
        // code is judged together with its kind, so a new row needs both.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("taken");
        // Codes below 128 that no X key is translated to.
        for (const int code : {52, 63, 66, 68, 70, 77, 108, 112, 127})
            QTest::addRow("code %d, no key has it", code) << "key" << code << false;
        // Keys that are delivered as modifiers, or not at all; modifier keys alone.
        QTest::newRow("code 56, left Shift as a key") << "key" << 56 << false;
        QTest::newRow("code 57, Caps Lock") << "key" << 57 << false;
        // Just past the range that the loop above samples, which ends at 127.
        QTest::newRow("code 128 and up") << "key" << 128 << false;
        QTest::newRow("code 96, F5") << "key" << 96 << true;
        QTest::newRow("code 126, Up") << "key" << 126 << true;
        QTest::newRow("code 10, the ISO key beside left Shift") << "key" << 10 << true;
        QTest::newRow("code 0, A") << "key" << 0 << true;
        QTest::newRow("Fn, which no key here has") << "modifierOnly" << 63 << false;
        QTest::newRow("right Ctrl") << "modifierOnly" << 62 << true;
    }

    void aHotkeyNoKeyHereCanPressIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(bool, taken);
        SettingsFixture fixture;
        const auto cleanup = fixture.makeCleanup();
        // Right Option in double-tap mode matches no row and not the file's "hold", so both a
        // change and the lack of one can be seen.
        const Hotkey before = Hotkey::modifier(ModifierKey::rightOption);
        fixture.hotkeys().setHotkey(before);
        fixture.hotkeys().setMode(HotkeyMode::doubleTap);

        const bool modifier = kind == QLatin1String("modifierOnly");
        // fromKeyCode() is dereferenced directly, so a "modifierOnly" row needs a code that it
        // knows as a modifier, as it does 62 and 63.
        const Hotkey fromFile = modifier ? Hotkey::modifier(*ModifierKey::fromKeyCode(quint16(code)))
                                         : Hotkey::key(quint16(code), ModifierSet::control | ModifierSet::option);
        // A modifier alone carries its own flag; a key carries Control and Option together, 262144
        // | 524288 = 786432.
        const quint64 flags = modifier ? SettingsTransfer::flag(fromFile.modifierKey()) : controlFlag | optionFlag;
        const QString label = fromFile.displayName();
        // The outer fields say Ctrl+Alt+K in every row and disagree with the "macos" part on
        // purpose of the check: for code 96 the result must be key 96, not K, and a refused code
        // must not be replaced by K either.
        const QJsonObject hotkey{{"mode", "hold"}, {"label", label}, {"kind", "combo"}, {"key", "K"},
                                 {"modifiers", QJsonArray{"ctrl", "alt"}},
                                 {"macos", QJsonObject{{"kind", kind}, {"keyCode", code}, {"modifierFlags", qint64(flags)}}}};
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("Wendlow Settings.wendlow.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject{{"format", "wendlow-settings"}, {"version", 1}, {"hotkey", hotkey}}).toJson());
        // Closing flushes the JSON to disk before the import opens the same path.
        file.close();
        // Has to be set before importFile(), which asks the panel during the call.
        FilePanel::setNextAnswer({QUrl::fromLocalFile(path)});

        const auto outcome = SettingsTransfer::importFile(nullptr, fixture.parts(*cleanup));

        QVERIFY(outcome);
        const QString summary = QStringLiteral("Imported. Your vocabulary already had everything in the file. ");
        if (taken) {
            // The file holds no vocabulary, so the summary is the same in all rows and only the
            // ending depends on the hotkey.
            QCOMPARE(outcome->message, summary + QStringLiteral("Your hotkey and other settings now match the file."));
            QCOMPARE(fixture.hotkeys().hotkey(), fromFile);
            QCOMPARE(HotkeyController::savedHotkey().first, fromFile);
        } else {
            // A refusal changes the first line to "other settings" and adds a second one with the
            // label from the file, so the lines are compared as a list.
            QCOMPARE(outcome->message.split(QLatin1Char('\n')),
                     (QStringList{summary + QStringLiteral("Your other settings now match the file."),
                                  QStringLiteral("Your hotkey (%1) has no match on this computer, so it wasn’t changed. "
                                                 "Set it in Settings > Hotkey.")
                                      .arg(label)}));
            QCOMPARE(fixture.hotkeys().hotkey(), before);
            QCOMPARE(HotkeyController::savedHotkey().first, before);
        }
        // The mode travels on its own, as for any hotkey without a match.
        QCOMPARE(fixture.hotkeys().mode(), HotkeyMode(HotkeyMode::hold));

        // Nor does such a hotkey come back from the stored settings: it reads as the standard one.
        Defaults::shared().setData(HotkeyController::hotkeyKey, fromFile.toJson());
        // The stored bytes were just replaced, so a refused hotkey cannot read as the earlier
        // Right Option. Code 52, for example, is in the store but comes back as the standard
        // hotkey.
        QCOMPARE(HotkeyController::savedHotkey().first, taken ? fromFile : Hotkey::standard());
    }
};

WENDLOW_TEST_MAIN_WITH(HotkeyImportTest, QApplication)
#include "tst_HotkeyImport.moc"
