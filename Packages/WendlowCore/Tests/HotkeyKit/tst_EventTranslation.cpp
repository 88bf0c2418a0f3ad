/*
 * Checks EventTranslation without an X server: X key codes and button numbers go in, and the
 * expected events, or none, come out. Plain key codes and buttons are tested row by row through
 * static calls. The press and release tests each make a fresh translator, because its answers
 * depend on the keys it already counts as held. The order of calls within such a test therefore
 * matters, and a key pressed without a release affects the later results.
 */
#include "HotkeyKit/EventTranslation.h"
#include "TestEnvironment.h"
#include "TestTypes.h"

#include <QTest>

class TestEventTranslation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs keyCodes() once for each row added here.
    void keyCodes_data()
    {
        QTest::addColumn<int>("xKeycode");
        QTest::addColumn<int>("keyCode"); // -1: no macOS code
        QTest::addRow("escape") << 9 << 53;
        QTest::addRow("A") << 38 << 0;
        QTest::addRow("K") << 45 << 40;
        QTest::addRow("V") << 55 << 9;
        QTest::addRow("space") << 65 << 49;
        QTest::addRow("backspace") << 22 << 51;
        QTest::addRow("return") << 36 << 36;
        QTest::addRow("grave") << 49 << 50;
        QTest::addRow("ISO key") << 94 << 10;
        QTest::addRow("F1") << 67 << 122;
        QTest::addRow("F5") << 71 << 96;
        QTest::addRow("F12") << 96 << 111;
        QTest::addRow("F13") << 191 << 105;
        QTest::addRow("F20") << 198 << 90;
        QTest::addRow("delete") << 119 << 117;
        // Insert and Help share code 114, so the mapping cannot be turned back into a single X
        // key.
        QTest::addRow("insert") << 118 << 114;
        QTest::addRow("help") << 146 << 114;
        QTest::addRow("left arrow") << 113 << 123;
        QTest::addRow("keypad 0") << 90 << 82;
        QTest::addRow("left alt") << 64 << 58;
        QTest::addRow("right alt") << 108 << 61;
        QTest::addRow("left ctrl") << 37 << 59;
        QTest::addRow("right ctrl") << 105 << 62;
        QTest::addRow("left shift") << 50 << 56;
        QTest::addRow("right shift") << 62 << 60;
        QTest::addRow("left super") << 133 << 55;
        QTest::addRow("right super") << 134 << 54;
        QTest::addRow("caps lock") << 66 << 57;
        QTest::addRow("print screen") << 107 << -1;
        QTest::addRow("pause") << 127 << -1;
        // X key codes are evdev codes plus 8, so 3 has no evdev code behind it, and 3 - 8 would
        // wrap round in unsigned arithmetic.
        QTest::addRow("below the evdev range") << 3 << -1;
    }

    void keyCodes()
    {
        QFETCH(int, xKeycode);
        QFETCH(int, keyCode);
        const auto code = EventTranslation::keyCode(quint32(xKeycode));
        // An empty result is turned into -1 and not 0, because 0 is a real code, that of the A
        // key.
        QCOMPARE(code ? int(*code) : -1, keyCode);
    }

    void buttons_data()
    {
        QTest::addColumn<int>("xButton");
        QTest::addColumn<int>("button"); // -1: ignored
        // False for the left and right buttons, which give a press but no release, and for the
        // wheel, which gives neither.
        QTest::addColumn<bool>("hasRelease");
        QTest::addRow("left") << 1 << 0 << false;
        QTest::addRow("middle") << 2 << 2 << true;
        // The middle and right buttons swap numbers: X buttons 1, 2, 3 become 0, 2, 1. X buttons 4
        // and 7 are wheel steps and are dropped, and from 8 on the result is the X number less 5,
        // so 12 becomes 7.
        QTest::addRow("right") << 3 << 1 << false;
        QTest::addRow("wheel up") << 4 << -1 << false;
        QTest::addRow("wheel right") << 7 << -1 << false;
        QTest::addRow("back") << 8 << 3 << true;
        QTest::addRow("forward") << 9 << 4 << true;
        QTest::addRow("pedal") << 12 << 7 << true;
    }

    void buttons()
    {
        QFETCH(int, xButton);
        QFETCH(int, button);
        QFETCH(bool, hasRelease);
        const auto press = EventTranslation::buttonPressed(quint32(xButton));
        if (button < 0) {
            QVERIFY(!press);
        } else {
            QCOMPARE(*press, InputEvent::mouseDown(button));
        }
        const auto release = EventTranslation::buttonReleased(quint32(xButton));
        QCOMPARE(release.has_value(), hasRelease);
        if (hasRelease)
            QCOMPARE(*release, InputEvent::mouseUp(button));
    }

    void modifiersAreTrackedFromHeldKeys()
    {
        EventTranslation translation;
        // X key 64 is left Alt and 108 right Alt. The held set of a press includes the key just
        // pressed.
        QCOMPARE(*translation.keyPressed(64), InputEvent::modifierDown(ModifierKey::leftOption, held({ModifierKey::leftOption})));
        QCOMPARE(*translation.keyPressed(108),
                 InputEvent::modifierDown(ModifierKey::rightOption, held({ModifierKey::leftOption, ModifierKey::rightOption})));
        QCOMPARE(*translation.keyReleased(64), InputEvent::modifierUp(ModifierKey::leftOption));
        QCOMPARE(translation.heldModifiers(), held({ModifierKey::rightOption}));
    }

    void shiftHeldThenAlt()
    {
        EventTranslation translation;
        // Key 62 is right Shift. Its own event is of no interest here, only that it stays held for
        // the Alt press.
        translation.keyPressed(62);
        QCOMPARE(*translation.keyPressed(64),
                 InputEvent::modifierDown(ModifierKey::leftOption, held({ModifierKey::rightShift, ModifierKey::leftOption})));
    }

    void keysCarryTheGenericModifiers()
    {
        EventTranslation translation;
        // Left Super (133) is never released in this test. With left Ctrl (37) and left Shift (50)
        // added, the last press therefore carries all three modifiers. The release of space
        // carries none.
        translation.keyPressed(133);
        QCOMPARE(*translation.keyPressed(65), InputEvent::keyDown(49, ModifierSet::command));
        QCOMPARE(*translation.keyReleased(65), InputEvent::keyUp(49));
        translation.keyPressed(37);
        translation.keyPressed(50);
        QCOMPARE(*translation.keyPressed(45), InputEvent::keyDown(40, ModifierSet::control | ModifierSet::shift | ModifierSet::command));
    }

    void aSecondPressWithoutReleaseIsARepeat()
    {
        EventTranslation translation;
        QCOMPARE(*translation.keyPressed(38), InputEvent::keyDown(0));
        // The third argument marks a repeat. The release that follows clears the key, so the press
        // after it counts as new again.
        QCOMPARE(*translation.keyPressed(38), InputEvent::keyDown(0, {}, true));
        translation.keyReleased(38);
        QCOMPARE(*translation.keyPressed(38), InputEvent::keyDown(0));
    }

    void capsLockGivesNothing()
    {
        EventTranslation translation;
        // The key code table does map Caps Lock, to 57, so its silence comes from the press and
        // release handling and not from a missing code.
        QVERIFY(!translation.keyPressed(66));
        QVERIFY(!translation.keyReleased(66));
    }

    void unmappedKeysStillCount()
    {
        EventTranslation translation;
        // Key 127 is Pause, which has no macOS code. Its press is still reported, under a number
        // of 128 or more, which no macOS code in the table above reaches (the highest is 123).
        const auto event = translation.keyPressed(127);
        QVERIFY(event);
        QCOMPARE(event->kind(), InputEvent::Kind::keyDown);
        QVERIFY(event->code() >= 128);
    }

    void seededKeysCountAsHeld()
    {
        EventTranslation translation;
        // Seeds left Shift (50) and A (38) as already down. The Alt press then lists Shift as
        // held, and the next press of A is a repeat although the translator never saw a first one.
        translation.seed({50, 38});
        QCOMPARE(*translation.keyPressed(64),
                 InputEvent::modifierDown(ModifierKey::leftOption, held({ModifierKey::leftShift, ModifierKey::leftOption})));
        QCOMPARE(*translation.keyPressed(38), InputEvent::keyDown(0, ModifierSet::shift | ModifierSet::option, true));
    }
};

WENDLOW_TEST_MAIN(TestEventTranslation)
#include "tst_EventTranslation.moc"
