/*
 * Compares the sentences shown for a hotkey and for the listening state with their exact expected
 * text. Each row of the data function pairs a hotkey and a mode with four expected strings; Qt
 * Test runs the sentence test once per row and builds a fresh wording object from the pair. The
 * listening texts depend on a single flag, so they are compared directly without a table.
 */
#include "HotkeyKit/HotkeyWording.h"
#include "HotkeyKit/ListeningWording.h"
#include "TestEnvironment.h"
#include "TestTypes.h"

#include <QTest>

class TestHotkeyWording : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row takes a different mode, so the four rows cover double-tap, hold, tap, and tap or
    // hold once each.
    void sentences_data()
    {
        // QFETCH and QTEST find columns by these names, so renaming one means changing it in the
        // test body too.
        QTest::addColumn<Hotkey>("hotkey");
        QTest::addColumn<HotkeyMode>("mode");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stopNamingKey");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("summary");
        QTest::addRow("left alt, double tap")
            << Hotkey::standard() << HotkeyMode(HotkeyMode::doubleTap) << "Double-tap Left Alt" << "double-tap Left Alt again"
            << "double-tap it again" << "Left Alt, set to Double-tap. Double-tap to start, double-tap again to stop.";
        QTest::addRow("middle button, hold")
            << Hotkey::mouseButton(2) << HotkeyMode(HotkeyMode::hold) << "Hold down the middle mouse button"
            << "let go of the middle mouse button" << "let go"
            << "Middle mouse button, set to Hold. Hold it down while you talk, let go to finish.";
        // Button 2 is worded as the middle button, while button 3 reads "mouse button 4": the
        // number shown is one higher than the one passed in.
        QTest::addRow("button 3, tap")
            << Hotkey::mouseButton(3) << HotkeyMode(HotkeyMode::tap) << "Tap mouse button 4" << "tap mouse button 4 again"
            << "tap it again" << "Mouse button 4, set to Tap. Tap to start, tap again to stop.";
        // The command modifier is worded as Super here, and key 49 as Space.
        QTest::addRow("super space, tap or hold")
            << Hotkey::key(49, ModifierSet::command) << HotkeyMode(HotkeyMode::tapOrHold) << "Tap or hold Super+Space"
            << "tap Super+Space again, or let go if you were holding it"
            << "tap it again, or just let go if you were holding it"
            << "Super+Space, set to Tap or hold. Tap to start and tap to stop, or hold while you talk and let go.";
    }

    void sentences()
    {
        QFETCH(Hotkey, hotkey);
        QFETCH(HotkeyMode, mode);
        const HotkeyWording wording(hotkey, mode);
        QTEST(wording.start(), "start");
        QTEST(wording.stopNamingKey(), "stopNamingKey");
        QTEST(wording.stop(), "stop");
        QTEST(wording.summary(), "summary");
    }

    void listening()
    {
        QCOMPARE(ListeningWording::label(true), QStringLiteral("Listening"));
        QCOMPARE(ListeningWording::label(false), QStringLiteral("Stop and Type"));
        QCOMPARE(ListeningWording::help(true), QStringLiteral("Wendlow: listening. Let go to type your text."));
        QCOMPARE(ListeningWording::help(false), QStringLiteral("Wendlow: stop and type your text"));
        QCOMPARE(ListeningWording::accessibilityLabel(true), QStringLiteral("Wendlow, listening"));
        QCOMPARE(ListeningWording::accessibilityLabel(false), QStringLiteral("Wendlow, stop and type"));
    }
};

WENDLOW_TEST_MAIN(TestHotkeyWording)
#include "tst_HotkeyWording.moc"
