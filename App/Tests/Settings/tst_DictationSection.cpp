// The Dictation section of Settings over a sound server of its own: the tone choice as it lands
// in the INI file, previews as real playback streams, and the microphone list as sources come
// and go. The test plugs sources in and changes the default source, which would move the
// recordings of the tests running beside it on the desktop's server.
#include "CaptureKit/Microphones.h"
#include "CaptureKit/PulseConnection.h"
#include "CaptureKit/PulsePlayback.h"
#include "HotkeyKit/HotkeyController.h"
#include "Pactl.h"
#include "PrivateSoundServer.h"
#include "Settings/DictationSection.h"
#include "Settings/MicrophonePicker.h"
#include "Settings/SettingsColumn.h"
#include "SettingsFixture.h"
#include "Shell/FloatingButton.h"
#include "SoundServerStreams.h"
#include "Store/Defaults.h"
#include "Surfaces/ExplainedRow.h"
#include "Surfaces/Switch.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace {

// The longest wait for the sound server in milliseconds; a condition that holds sooner ends the
// wait.
constexpr int longWait = 15000;

// Both variables have to be set. Tests that need a server skip themselves without them, while
// those about settings and layout run anywhere.
bool soundServer()
{
    return qEnvironmentVariableIsSet("WENDLOW_DESKTOP_SESSION") && qEnvironmentVariableIsSet("PULSE_SERVER");
}


// What the INI file itself holds, read by a second reader.
QString inFile(const QString &key)
{
    // A key that is missing reads as an empty string, so it can't be mistaken for a stored "off".
    QSettings file(Defaults::shared().fileName(), QSettings::IniFormat);
    return file.value(key).toString();
}


// The entries in list order, for checks on which microphones are offered.
QStringList items(QComboBox *picker)
{
    QStringList texts;
    for (int i = 0; i < picker->count(); ++i)
        texts << picker->itemText(i);
    return texts;
}

} // namespace

// One private sound server serves the whole class, while the fixture and the section are made anew
// for each test. A test's sound modules are noted in m_modules and unloaded after it, so the
// sources it plugged in don't show up in the next test's microphone list.
class TestDictationSection : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrivateSoundServer> m_sound;
    std::unique_ptr<SettingsFixture> m_fixture;
    // Built on the fixture's hotkeys and floating button, and therefore declared after the
    // fixture, so that it is destroyed before it.
    std::unique_ptr<DictationSection> m_section;
    QList<QString> m_modules;

    void build()
    {
        // Also used in the middle of a test to open a second page. The new section is complete
        // before the assignment deletes the old one, so for a moment both exist over the same
        // settings.
        m_section = std::make_unique<DictationSection>(m_fixture->hotkeys(), m_fixture->floatingButton());
        // A fixed size gives the layout checks the same room on every desktop.
        m_section->resize(700, 900);
        // The tests ask isVisible(), which is false for a child widget as long as its window is
        // not shown.
        m_section->show();
    }

    void load(const QStringList &arguments)
    {
        // On success pactl prints the index of the new module, which is what unload-module takes
        // later. An empty answer means that nothing was loaded.
        const QString module = pactl(QStringList{QStringLiteral("load-module")} + arguments);
        QVERIFY(!module.isEmpty());
        m_modules << module;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (soundServer()) {
            // Made before the first init(), so that the sections built there find this server and
            // not the desktop's.
            m_sound = std::make_unique<PrivateSoundServer>();
            QVERIFY(m_sound->isReady());
        }
    }

    void init()
    {
        // The settings are cleared before the fixture and the section are built, because a section
        // reads the stored choices when it is made. Cleared afterwards, it could still show those
        // of the test before.
        for (const char *key : {SoundStyle::startKey, SoundStyle::stopKey, SoundStyle::volumeKey})
            Defaults::shared().remove(QLatin1String(key));
        Defaults::shared().remove(Microphones::key);
        Defaults::shared().remove(FloatingButton::enabledKey);
        m_fixture = std::make_unique<SettingsFixture>();
        build();
    }

    void cleanup()
    {
        // The section goes before the modules are unloaded, so no picker is left to follow the
        // sources as they vanish.
        m_section.reset();
        m_fixture.reset();
        for (const QString &module : std::as_const(m_modules))
            pactl({QStringLiteral("unload-module"), module});
        // The list names only modules that are still loaded. Without this the next cleanup would
        // unload the same indexes again.
        m_modules.clear();
    }

    // The section's pickers have one width and one trailing edge, the stop sound's too.
    void pickersLineUp()
    {
        const QList<QComboBox *> pickers{m_section->modePicker(), m_section->microphonePicker(),
                                         m_section->indicatorPicker(), m_section->soundPicker(),
                                         m_section->stopPicker()};
        // Lets the pending layout work run; until then positions and widths are not final.
        QApplication::processEvents();
        const QComboBox *first = pickers.first();
        // The right edge in the section's own coordinates, since positions within different
        // parents can't be compared. A picker 300 wide that starts at x = 380 has its edge at 680.
        const int edge = first->mapTo(m_section.get(), QPoint(first->width(), 0)).x();
        for (QComboBox *picker : pickers) {
            QCOMPARE(picker->width(), first->width());
            // The stop picker is hidden as long as both tones are the same. Its width must match
            // all the same, but a hidden widget has no settled position to compare.
            if (!picker->isVisibleTo(m_section.get()))
                continue;
            QCOMPARE(picker->mapTo(m_section.get(), QPoint(picker->width(), 0)).x(), edge);
        }
    }

    // Each row is a series of choices; after them the INI file and the rows shown must match.
    void toneChoices_data()
    {
        // Each step is a control's name and a value: "sound" and "stop" choose in a picker,
        // "different" sets the switch.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<bool>("extraRows");
        QTest::addColumn<bool>("stopRow");
        QTest::newRow("a style sets both tones") << QStringList{"sound Pop"} << "pop" << "pop" << true << false;
        QTest::newRow("off stores off for both and hides the rows")
            << QStringList{"different on", "stop Bell", "sound Off"} << "off" << "off" << false << false;
        // The bell is not remembered across off. The steps end with start and stop both at click
        // and the switch back off, instead of click with the earlier bell.
        QTest::newRow("a style again after off matches the stop tone")
            << QStringList{"different on", "stop Bell", "sound Off", "sound Click"} << "click" << "click" << true << false;
        // From the default chime, "stop Bell" gives chime and bell; "sound Pop" then changes the
        // start alone and leaves pop and bell.
        QTest::newRow("a different stop tone survives a new start style")
            << QStringList{"different on", "stop Bell", "sound Pop"} << "pop" << "bell" << true << true;
        QTest::newRow("turning different off matches the stop tone again")
            << QStringList{"different on", "stop Bell", "sound Pop", "different off"} << "pop" << "pop" << true << false;
        // The start tone is never chosen here, yet "chime" must be in the file: choosing a stop
        // tone stores both keys, the default start included.
        QTest::newRow("a stop tone of its own can be off")
            << QStringList{"different on", "stop Off"} << "chime" << "off" << true << true;
        // The switch shows the stop row before the tones differ, so both keys still say droplet
        // while the row is open.
        QTest::newRow("turning different on alone stores nothing new")
            << QStringList{"sound Droplet", "different on"} << "droplet" << "droplet" << true << true;
    }

    void toneChoices()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, start);
        QFETCH(QString, stop);
        QFETCH(bool, extraRows);
        QFETCH(bool, stopRow);
        for (const QString &step : steps) {
            // Splits at the first space: "different on" gives "different" and "on". The value
            // keeps any further spaces.
            const QString what = step.section(' ', 0, 0), value = step.section(' ', 1);
            if (what == "sound")
                SettingsFixture::choose(m_section->soundPicker(), value);
            else if (what == "stop")
                SettingsFixture::choose(m_section->stopPicker(), value);
            else
                m_section->differentStopSwitch()->setChecked(value == "on");
        }
        QCOMPARE(inFile(QLatin1String(SoundStyle::startKey)), start);
        QCOMPARE(inFile(QLatin1String(SoundStyle::stopKey)), stop);
        QCOMPARE(m_section->volumeRow()->isVisible(), extraRows);
        QCOMPARE(m_section->differentStopRow()->isVisible(), extraRows);
        QCOMPARE(m_section->stopRow()->isVisible(), stopRow);
        // The preview plays the start tone, so there is nothing to play once that is off.
        QCOMPARE(m_section->playButton()->isEnabled(), start != "off");
        // The switch and the stop row go together. Turning the sound off therefore also switches
        // "different" off, though no step did so.
        QCOMPARE(m_section->differentStopSwitch()->isChecked(), stopRow);

        // A new page reads the same choice back; it shows a stop tone of its own when the two differ.
        build();
        // An empty start style is what the picker shows as Off.
        QCOMPARE(m_section->soundPicker()->currentText(), m_section->startStyle() ? m_section->startStyle()->displayName() : "Off");
        // The switch is not stored; a new page works it out from the two tones. After droplet for
        // both with the switch on, the old page showed the stop row and the new one hides it.
        QCOMPARE(m_section->stopRow()->isVisible(), start != stop);
    }

    void previewIsARealPlaybackStream()
    {
        if (!soundServer())
            QSKIP("needs the sound server of scripts/desktop-session");
        // Tones started by earlier tests have to fall silent first, so that the stream seen after
        // the click is the preview's.
        QTRY_COMPARE_WITH_TIMEOUT(ourSinkInputs(), 0, longWait);
        // A tone that cannot start within its time is left out: the tones' connection to the
        // server is made first. The tone is short: the server's own announcement of its stream
        // is waited for.
        const auto connected = [] {
            const std::shared_ptr<PulseConnection> pulse = PulsePlayback::connection();
            // The context is looked at under the connection's lock, and only a yes or no leaves
            // the lambda, so the pointer isn't used once the lock is released.
            PulseConnection::Locker lock(*pulse);
            return pulse->readyContext() != nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(connected(), longWait);
        // Has to listen before the click. A short tone can start and end between two looks at the
        // list of running streams, but its announcement is still counted.
        NewPlaybackStreams streams;
        QVERIFY(streams.isListening());
        QTest::mouseClick(m_section->playButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(streams.count() > 0, longWait);
    }

    // The slider stores as it moves and plays only when let go.
    void volumeIsStoredAsItMoves()
    {
        // The slider counts in percent: 35 is stored as 0.35, and the 0.9 written below moves it
        // to 90.
        m_section->volumeSlider()->setValue(35);
        QCOMPARE(inFile(QLatin1String(SoundStyle::volumeKey)).toDouble(), 0.35);
        // A write from outside the section has to move the slider too, at once and without a new
        // page.
        Defaults::shared().setNumber(QLatin1String(SoundStyle::volumeKey), 0.9);
        QCOMPARE(m_section->volumeSlider()->value(), 90);
    }

    void modeAndIndicatorAreStoredAtOnce()
    {
        SettingsFixture::choose(m_section->modePicker(), QStringLiteral("Tap or hold"));
        // The file holds a fixed name, not the text on screen, so the wording of the choice can
        // change without losing what users stored.
        QCOMPARE(inFile(HotkeyController::hotkeyModeKey), QStringLiteral("tapOrHold"));
        // Here the mode is set at the controller, and the picker has to follow what it did not
        // change itself.
        m_fixture->hotkeys().setMode(HotkeyMode::hold);
        QCOMPARE(m_section->modePicker()->currentText(), QStringLiteral("Hold"));
        SettingsFixture::choose(m_section->indicatorPicker(), QStringLiteral("Bottom of the screen"));
        QCOMPARE(inFile(QStringLiteral("indicatorPosition")), QStringLiteral("bottom"));
    }

    // Written elsewhere (the tray menu's switch), the value shows at once.
    void theFloatingButtonSwitchFollowsTheSetting()
    {
        // init() removed the key, so this is the default: the floating button is on.
        QVERIFY(m_section->floatingSwitch()->isChecked());
        Defaults::shared().setBool(FloatingButton::enabledKey, false);
        QVERIFY(!m_section->floatingSwitch()->isChecked());
        // With the floating button off there is no position to reset.
        QVERIFY(!m_section->resetPositionButton()->isEnabled());
        // Switching on again also enables the reset button, which the click further down needs: a
        // disabled button ignores the mouse.
        m_section->floatingSwitch()->click();
        QCOMPARE(inFile(FloatingButton::enabledKey), QStringLiteral("true"));
        Defaults::shared().setString(FloatingButton::offsetKey, QStringLiteral("40,40"));
        QTest::mouseClick(m_section->resetPositionButton(), Qt::LeftButton);
        // Resetting removes the stored offset instead of writing another one, which leaves the
        // button at its default place.
        QVERIFY(!Defaults::shared().contains(FloatingButton::offsetKey));
    }

    void theMicrophoneListFollowsTheSoundServer()
    {
        if (!soundServer())
            QSKIP("needs the sound server of scripts/desktop-session");
        MicrophonePicker *picker = m_section->microphonePicker();
        QCOMPARE(picker->currentText(), MicrophonePicker::systemDefaultText());
        // The description has no space in it because the module's arguments are split at spaces.
        load({QStringLiteral("module-null-source"), QStringLiteral("source_name=wendlow_usb_mic"), QStringLiteral("description=USB-Mic")});
        QTRY_VERIFY_WITH_TIMEOUT(items(picker).contains(QStringLiteral("USB-Mic")), longWait);
        SettingsFixture::choose(picker, QStringLiteral("USB-Mic"));
        // The source's name is stored, not the description on screen. That lets the choice be
        // recognised when the device comes back.
        QCOMPARE(Microphones::chosen(), std::optional<QString>("wendlow_usb_mic"));

        // Unplugged, the choice stays and says so; plugged in again, it has its name back.
        pactl({QStringLiteral("unload-module"), m_modules.takeLast()});
        QTRY_COMPARE_WITH_TIMEOUT(picker->currentText(), MicrophonePicker::savedMicText(), longWait);
        // The entry for the saved microphone takes the place of the device's own; the description
        // must not linger in the list as if it could be chosen.
        QVERIFY(!items(picker).contains(QStringLiteral("USB-Mic")));
        QCOMPARE(Microphones::chosen(), std::optional<QString>("wendlow_usb_mic"));
        // A new module with a new index but the same source name, which is enough for the picker
        // to match the saved choice.
        load({QStringLiteral("module-null-source"), QStringLiteral("source_name=wendlow_usb_mic"), QStringLiteral("description=USB-Mic")});
        QTRY_COMPARE_WITH_TIMEOUT(picker->currentText(), QStringLiteral("USB-Mic"), longWait);
        QVERIFY(!items(picker).contains(MicrophonePicker::savedMicText()));

        SettingsFixture::choose(picker, MicrophonePicker::systemDefaultText());
        // Following the computer is stored as no key at all, not as a name that stands for the
        // default.
        QVERIFY(!Defaults::shared().contains(Microphones::key));
    }

    // With a device of a long name listed, the closed picker keeps the column's width, at which
    // "System default (follows your computer)" shows whole; the long name, chosen, is shortened
    // with an ellipsis.
    void theMicrophonePickerShowsTheDefaultWhole()
    {
        if (!soundServer())
            QSKIP("needs the sound server of scripts/desktop-session");
        const QString longName = QStringLiteral("Conference Room Array Microphone With A Very Long Product Name");
        // The quotes hold the description together; without them it would end at its first space.
        load({QStringLiteral("module-null-source"), QStringLiteral("source_name=wendlow_long_mic"),
              QStringLiteral("description='%1'").arg(longName)});
        MicrophonePicker *picker = m_section->microphonePicker();
        QTRY_VERIFY_WITH_TIMEOUT(items(picker).contains(longName), longWait);
        // A longer entry can ask for a new layout. Delivering that request now makes sure that the
        // widths below are measured after it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(picker->width(), SettingsColumn::width());
        QCOMPARE(picker->width(), m_section->modePicker()->width());
        // The column may grow beyond the common control width so that the default's text fits, but
        // it never gets narrower.
        QVERIFY(picker->width() >= SettingsColumn::controlWidth);
        QCOMPARE(picker->currentText(), MicrophonePicker::systemDefaultText());
        // currentText() is the whole entry and shownText() what the closed picker displays. Equal
        // here, they show that nothing was cut off.
        QCOMPARE(picker->shownText(), MicrophonePicker::systemDefaultText());

        SettingsFixture::choose(picker, longName);
        QCOMPARE(picker->currentText(), longName);
        QCOMPARE(picker->width(), SettingsColumn::width());
        // 0x2026 is the single ellipsis character, not three full stops.
        QVERIFY2(picker->shownText().endsWith(QChar(0x2026)), qPrintable(picker->shownText()));
        QVERIFY(picker->shownText().size() < longName.size());
    }

    // A Bluetooth source (a stand-in with Bluetooth's bus) gets the slow-start note, chosen or
    // as the default; the sine source does not.
    void aBluetoothMicrophoneGetsTheSlowNote()
    {
        if (!soundServer())
            QSKIP("needs the sound server of scripts/desktop-session");
        QVERIFY(!m_section->slowNote()->isVisible());
        // The headset is a second source laid over the server's silent one and marked with
        // Bluetooth's bus. The single quotes hold all the properties together and the double
        // quotes the description. Its tags are there to show that a device's name is displayed as
        // it is.
        load({QStringLiteral("module-remap-source"), QStringLiteral("source_name=wendlow_headset"),
              QStringLiteral("master=wendlow_silent"),
              QStringLiteral("source_properties='device.description=\"<b>Headset</b>\" device.bus=bluetooth'")});
        MicrophonePicker *picker = m_section->microphonePicker();
        QTRY_VERIFY_WITH_TIMEOUT(items(picker).contains(QStringLiteral("<b>Headset</b>")), longWait);
        SettingsFixture::choose(picker, QStringLiteral("<b>Headset</b>"));
        QVERIFY(m_section->slowNote()->isVisible());
        QCOMPARE(m_section->slowNote()->text(), DictationSection::slowMicText(QStringLiteral("<b>Headset</b>")));
        // A name comes from the device, so the label must not read it as rich text: the tags would
        // vanish and the name turn bold.
        QCOMPARE(m_section->slowNote()->textFormat(), Qt::PlainText);
        SettingsFixture::choose(picker, QStringLiteral("Sine source at 440 Hz"));
        QVERIFY(!m_section->slowNote()->isVisible());

        // Following the default, the note names whatever the default is, as it changes.
        SettingsFixture::choose(picker, MicrophonePicker::systemDefaultText());
        // At this moment the default is not the headset, so going back to it leaves no note.
        QVERIFY(!m_section->slowNote()->isVisible());
        pactl({QStringLiteral("set-default-source"), QStringLiteral("wendlow_headset")});
        // The picker was not touched; the change has to arrive from the server, which takes a
        // moment.
        QTRY_VERIFY_WITH_TIMEOUT(m_section->slowNote()->isVisible(), longWait);
        // The server outlives this test, so its default is put back for the tests after it.
        pactl({QStringLiteral("set-default-source"), QStringLiteral("wendlow_sine")});
    }

    void texts()
    {
        // The other tests compare labels with what these functions return and would pass with any
        // wording. The exact sentences are fixed here.
        QCOMPARE(DictationSection::slowMicText(QStringLiteral("Headset")),
                 QStringLiteral("Headset is a Bluetooth microphone. It takes a second or two to start each time, so the start "
                                "tone comes that much later. For a quick start, choose your computer’s microphone or a USB mic."));
        QCOMPARE(MicrophonePicker::systemDefaultText(), QStringLiteral("System default (follows your computer)"));
        QCOMPARE(MicrophonePicker::savedMicText(), QStringLiteral("Saved mic (not connected)"));
    }
};

// The section is made of widgets, which need a QApplication.
WENDLOW_TEST_MAIN_WITH(TestDictationSection, QApplication)
#include "tst_DictationSection.moc"
