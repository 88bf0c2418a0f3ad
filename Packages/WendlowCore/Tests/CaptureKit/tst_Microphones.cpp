/*
 * Checks how audio sources become the microphones a user can choose: which are listed, in what
 * order and under which name, which one is in use, and which are slow to start. Some tests use a
 * running sound server and are skipped without one; others install a FakeAudioDevices through a
 * FakeAudioScope, so that Microphones and MicSpeed read scripted sources. The chosen microphone
 * lives in the shared Defaults, so tests that set it end by setting it back to none. The remaining
 * tests are tables for sorting, transports and the start report's line.
 */
#include "CaptureKit/Microphones.h"
#include "CaptureKit/MicSpeed.h"
#include "CaptureKit/MicStartReport.h"
#include "CaptureKit/SourceWatch.h"
#include "FakeAudioDevices.h"
#include "SoundServer.h"
#include "Store/Defaults.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

// Lets summary_data use a whole report as a column.
Q_DECLARE_METATYPE(MicStartReport)

namespace {

// Keeps the order of the list, so that comparing the names also compares the sorting.
QStringList names(const QList<Microphone> &microphones)
{
    QStringList list;
    for (const Microphone &microphone : microphones)
        list.append(microphone.name);
    return list;
}

// Each id has the same index as its microphone, which the override test relies on to find a
// microphone by its id.
QStringList ids(const QList<Microphone> &microphones)
{
    QStringList list;
    for (const Microphone &microphone : microphones)
        list.append(microphone.id);
    return list;
}

} // namespace

class TestMicrophones : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSoundServersInputsAreListedWithoutMonitors()
    {
        SKIP_WITHOUT_SOUND_SERVER();
        const QList<Microphone> microphones = Microphones::connected();
        QVERIFY(microphones.contains(Microphone{QStringLiteral("wendlow_sine"), QStringLiteral("Sine source at 440 Hz")}));
        QVERIFY(microphones.contains(Microphone{QStringLiteral("wendlow_silent"), QStringLiteral("Null Input")}));
        QVERIFY(!ids(microphones).contains(QStringLiteral("wendlow_null.monitor")));
        // Sorting an already sorted list changes nothing, so this proves the order without knowing
        // what other sources the server has.
        QCOMPARE(microphones, Microphones::sortedByName(microphones));

        QCOMPARE(Microphones::systemDefaultName(), std::optional<QString>(QStringLiteral("Sine source at 440 Hz")));
        // The choice is made by id, while inUseName answers with the description shown to the
        // user.
        Microphones::setChosen(QStringLiteral("wendlow_silent"));
        QCOMPARE(Microphones::inUseName(), std::optional<QString>(QStringLiteral("Null Input")));
        // A monitor is not a microphone, even when chosen.
        Microphones::setChosen(QStringLiteral("wendlow_null.monitor"));
        // The choice is still stored but matches no listed microphone, so the name falls back to
        // the system default.
        QCOMPARE(Microphones::inUseName(), Microphones::systemDefaultName());
        Microphones::setChosen(std::nullopt);
        // With no choice the default is judged, here the sine source, which is not slow to start.
        QCOMPARE(MicSpeed::slowMicName(std::nullopt), std::optional<QString>());
    }

    // A source that comes and goes is told at once, and the list read then has it or not.
    void theWatchFollowsSourcesLive()
    {
        SKIP_WITHOUT_SOUND_SERVER();
        SourceWatch watch;
        // The watch must be running before the module is loaded, or the source could appear
        // unnoticed and the wait below would time out.
        QTRY_VERIFY(watch.isWatching());
        QSignalSpy changed(&watch, &SourceWatch::changed);
        // Reads the list anew on each call, so it shows the state at that moment.
        const auto listed = [] { return ids(Microphones::connected()).contains(QStringLiteral("wendlow_plugged")); };
        const auto module = SoundServer::load(QStringLiteral("module-null-source"),
                                              {QStringLiteral("source_name=wendlow_plugged"),
                                               QStringLiteral("description=Plugged-Mic")});
        QVERIFY(module);
        // Waits for at least one signal, not exactly one, as the server may report several changes
        // for one source.
        QTRY_VERIFY(changed.count() > 0);
        // Checked without retrying: once the signal has arrived, a fresh list must already be
        // right.
        QVERIFY(listed());
        // Without this, the signals from loading would satisfy the next wait before the source is
        // gone.
        changed.clear();
        SoundServer::unload(*module);
        QTRY_VERIFY(changed.count() > 0);
        QVERIFY(!listed());
    }

    void naturalOrder_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("sorted");
        // Character by character "10" would come before "9", since '1' is less than '9'; comparing
        // the digits as numbers puts 9 first.
        QTest::addRow("numbers by their value") << QStringList{QStringLiteral("USB Mic 10"), QStringLiteral("USB Mic 9")}
                                                << QStringList{QStringLiteral("USB Mic 9"), QStringLiteral("USB Mic 10")};
        QTest::addRow("letters before case")
            << QStringList{QStringLiteral("webcam"), QStringLiteral("Built-in Audio"), QStringLiteral("Headset")}
            << QStringList{QStringLiteral("Built-in Audio"), QStringLiteral("Headset"), QStringLiteral("webcam")};
    }

    void naturalOrder()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, sorted);
        QList<Microphone> microphones;
        // The id is made from the name only to fill the field; the comparison below looks at names
        // alone.
        for (const QString &name : given)
            microphones.append(Microphone{name + QStringLiteral(".id"), name});
        QCOMPARE(names(Microphones::sortedByName(microphones)), sorted);
    }

    void identicalNamesKeepTheServersOrder()
    {
        // Alpha moves to the front and the two called Mic stay as given, b before a. Breaking the
        // tie by id would give c, a, b instead.
        const QList<Microphone> microphones{{QStringLiteral("b"), QStringLiteral("Mic")},
                                            {QStringLiteral("a"), QStringLiteral("Mic")},
                                            {QStringLiteral("c"), QStringLiteral("Alpha")}};
        QCOMPARE(ids(Microphones::sortedByName(microphones)),
                 (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
    }

    void theChoiceIsKeptUnderMicrophone()
    {
        Microphones::setChosen(QStringLiteral("alsa_input.usb-mic"));
        // Read straight from the store to pin down the key and that the id is what is saved, since
        // renaming the key would lose choices already made.
        QCOMPARE(Defaults::shared().string(QStringLiteral("microphone")),
                 std::optional<QString>(QStringLiteral("alsa_input.usb-mic")));
        QCOMPARE(Microphones::chosen(), std::optional<QString>(QStringLiteral("alsa_input.usb-mic")));
        Microphones::setChosen(std::nullopt);
        // Choosing none removes the key; it does not store an empty string.
        QVERIFY(!Defaults::shared().contains(QStringLiteral("microphone")));
        QCOMPARE(Microphones::chosen(), std::optional<QString>());
    }

    void withoutAnyInputEverythingIsNone()
    {
        FakeAudioDevices devices;
        // Declared after the devices so that it is destroyed first, while the fake it refers to
        // still exists.
        FakeAudioScope scope(devices);
        // The only source is a monitor, and it is also the server's default. Neither the list nor
        // the default may offer it, so the fallback from the missing choice "gone" ends at none as
        // well.
        devices.sourceList = {FakeAudioDevices::source(1, QStringLiteral("out.monitor"), true)};
        devices.defaultName = QStringLiteral("out.monitor");
        Microphones::setChosen(QStringLiteral("gone"));
        QVERIFY(Microphones::connected().isEmpty());
        QCOMPARE(Microphones::systemDefaultName(), std::optional<QString>());
        QCOMPARE(Microphones::inUseName(), std::optional<QString>());
        QCOMPARE(MicSpeed::slowMicName(QStringLiteral("gone")), std::optional<QString>());
        Microphones::setChosen(std::nullopt);
    }

    void aSourceWithoutDescriptionIsListedAsMicrophone()
    {
        FakeAudioDevices devices;
        FakeAudioScope scope(devices);
        AudioSource bare = FakeAudioDevices::source(3, QStringLiteral("alsa_input.bare"));
        // Only the shown name gets the placeholder; the id remains the source's own name, so the
        // microphone can still be chosen.
        bare.description.clear();
        devices.sourceList = {bare};
        QCOMPARE(Microphones::connected(), (QList<Microphone>{{QStringLiteral("alsa_input.bare"), QStringLiteral("Microphone")}}));
    }

    // A device names itself: what it says is shown without control and direction characters.
    void hiddenCharactersOfADevicesNameAreDropped_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("shown");
        QTest::addRow("direction override") << QString::fromUtf8("\u202Eevil\u202C Mic") << QStringLiteral("evil Mic");
        QTest::addRow("isolates and marks") << QString::fromUtf8("\u2066USB\u2069 \u200FMic\u061C") << QStringLiteral("USB Mic");
        // Characters are dropped one by one and nothing takes their place. Escape sequences are
        // not parsed: the escape character goes, but its printable remainder "[31m" stays.
        QTest::addRow("control characters and line breaks")
            << QString::fromUtf8("Desk\x07 Mic\n\x1b[31m\u2028") << QStringLiteral("Desk Mic[31m");
        // Override, isolate and tab all go, which leaves nothing, so the list shows the
        // placeholder for an unnamed source.
        QTest::addRow("nothing shown is left") << QString::fromUtf8("\u202E\u2066\t") << AudioSource::unnamed;
        // Only unseen characters are removed; markup comes through unescaped.
        QTest::addRow("markup and ampersands stay") << QStringLiteral("<b>&Mic</b>") << QStringLiteral("<b>&Mic</b>");
    }

    void hiddenCharactersOfADevicesNameAreDropped()
    {
        QFETCH(QString, description);
        QFETCH(QString, shown);
        FakeAudioDevices devices;
        FakeAudioScope scope(devices);
        AudioSource source = FakeAudioDevices::source(7, QStringLiteral("alsa_input.odd"));
        source.description = description;
        devices.sourceList = {source};
        devices.defaultName = source.name;
        QCOMPARE(Microphones::connected(), (QList<Microphone>{{source.name, shown}}));
        // Looks the source up by its number, 7, and must show the same cleaned name as the list.
        QCOMPARE(MicSpeed::name(7), shown);
        // The default's name is read as it is shown, empty when nothing of it shows.
        const QString defaultName = shown == AudioSource::unnamed ? QString() : shown;
        // An empty name is still a value: it says that there is a default whose name shows
        // nothing, unlike std::nullopt, which means no usable default.
        QCOMPARE(Microphones::systemDefaultName(), std::optional<QString>(defaultName));
        Microphones::setChosen(source.name);
        QCOMPARE(Microphones::inUseName(), std::optional<QString>(defaultName));
        Microphones::setChosen(std::nullopt);
    }

    void aSourceOfTheServerNamedWithAnOverrideIsListedWithoutIt()
    {
        SKIP_WITHOUT_SOUND_SERVER();
        // The process id keeps runs that share a sound server from using the same source name.
        const QString name = QStringLiteral("wendlow_override_%1").arg(QCoreApplication::applicationPid());
        const auto module = SoundServer::load(QStringLiteral("module-null-source"),
                                              {QStringLiteral("source_name=") + name,
                                               QString::fromUtf8("description=\u202Eevil\u202C\x07Mic")});
        QVERIFY(module);
        // Set up only once the module is known to exist, since it dereferences it. It also unloads
        // the source when a later check returns early.
        const auto unload = qScopeGuard([&] { SoundServer::unload(*module); });
        QTRY_VERIFY(ids(Microphones::connected()).contains(name));
        const QList<Microphone> microphones = Microphones::connected();
        // The control character between the words is removed without leaving a space, hence
        // "evilMic".
        QCOMPARE(microphones.at(ids(microphones).indexOf(name)).name, QStringLiteral("evilMic"));
        Microphones::setChosen(name);
        QCOMPARE(Microphones::inUseName(), std::optional<QString>(QStringLiteral("evilMic")));
        Microphones::setChosen(std::nullopt);
    }

    void aBluetoothInputIsSlowToStart()
    {
        FakeAudioDevices devices;
        FakeAudioScope scope(devices);
        AudioSource headset = FakeAudioDevices::source(4, QStringLiteral("bluez_input.headset"));
        // Goes through the same derivation from bus and device class that the transport table
        // below checks, so no code is written out here.
        headset.transport = MicSpeed::transport(QStringLiteral("bluetooth"), QStringLiteral("sound"));
        AudioSource usb = FakeAudioDevices::source(5, QStringLiteral("alsa_input.usb"));
        usb.transport = MicSpeed::transport(QStringLiteral("usb"), QStringLiteral("sound"));
        devices.sourceList = {headset, usb};
        devices.defaultName = usb.name;

        // The answer is the description to show, not the id that was asked for.
        QCOMPARE(MicSpeed::slowMicName(headset.name), std::optional<QString>(headset.description));
        // No choice means the default, which is the USB microphone and starts quickly.
        QCOMPARE(MicSpeed::slowMicName(std::nullopt), std::optional<QString>());
        // An unplugged choice is judged by the default device.
        QCOMPARE(MicSpeed::slowMicName(QStringLiteral("unplugged")), std::optional<QString>());
        QCOMPARE(MicSpeed::name(4), headset.description);
        // No source has the number 99, so a general name is returned and a caller gets some text
        // either way.
        QCOMPARE(MicSpeed::name(99), QStringLiteral("Microphone"));
    }

    void transportFromTheSourcesProperties_data()
    {
        QTest::addColumn<QString>("bus");
        QTest::addColumn<QString>("deviceClass");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("slow");
        QTest::addRow("usb") << QStringLiteral("usb") << QStringLiteral("sound") << QStringLiteral("USB") << false;
        QTest::addRow("bluetooth") << QStringLiteral("bluetooth") << QStringLiteral("sound") << QStringLiteral("Bluetooth") << true;
        QTest::addRow("pci sound card") << QStringLiteral("pci") << QStringLiteral("sound") << QStringLiteral("Built-in") << false;
        // Without a bus the device class decides: "abstract" and "filter" both give Virtual.
        QTest::addRow("module source") << QString() << QStringLiteral("abstract") << QStringLiteral("Virtual") << false;
        QTest::addRow("filter source") << QString() << QStringLiteral("filter") << QStringLiteral("Virtual") << false;
        // A bus that is not recognised gives Other even though the class is "sound", and counts as
        // not slow.
        QTest::addRow("unknown") << QStringLiteral("firewire") << QStringLiteral("sound") << QStringLiteral("Other") << false;
    }

    void transportFromTheSourcesProperties()
    {
        QFETCH(QString, bus);
        QFETCH(QString, deviceClass);
        QFETCH(QString, kind);
        QFETCH(bool, slow);
        // Only the number links the two halves: kind and isSlowToStart see the transport, not the
        // bus or class it came from.
        const quint32 transport = MicSpeed::transport(bus, deviceClass);
        QCOMPARE(MicSpeed::kind(transport), kind);
        QCOMPARE(MicSpeed::isSlowToStart(transport), slow);
    }

    // Tests the codes directly, including some that the table of source properties above does not
    // produce, such as the two Continuity ones.
    void kindsOfTransportCodes_data()
    {
        QTest::addColumn<quint32>("transport");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("slow");
        QTest::addRow("bltn") << MicSpeed::code("bltn") << QStringLiteral("Built-in") << false;
        QTest::addRow("blea") << MicSpeed::code("blea") << QStringLiteral("Bluetooth") << true;
        QTest::addRow("ccwd") << MicSpeed::code("ccwd") << QStringLiteral("Continuity (iPhone)") << true;
        QTest::addRow("ccwl") << MicSpeed::code("ccwl") << QStringLiteral("Continuity (iPhone)") << true;
        QTest::addRow("grup") << MicSpeed::code("grup") << QStringLiteral("Virtual") << false;
        // Zero is no four-letter code; it falls to Other and is treated as quick.
        QTest::addRow("zero") << quint32(0) << QStringLiteral("Other") << false;
    }

    void kindsOfTransportCodes()
    {
        QFETCH(quint32, transport);
        QFETCH(QString, kind);
        QFETCH(bool, slow);
        QCOMPARE(MicSpeed::kind(transport), kind);
        QCOMPARE(MicSpeed::isSlowToStart(transport), slow);
    }

    void summary_data()
    {
        QTest::addColumn<MicStartReport>("report");
        QTest::addColumn<QString>("line");
        // The setup time is given first but printed last. Seconds become whole milliseconds:
        // 0.0834 gives 83 and 0.0121 gives 12. The line names the kind of transport, not the
        // device's name "Mic".
        QTest::addRow("built-in")
            << MicStartReport{QStringLiteral("Mic"), MicSpeed::code("bltn"), 0.0121, 0.0834, false}
            << QStringLiteral("Built-in mic started in 83 ms after 12 ms of setup");
        // Transport 0 reads as Other, 0.6 s becomes 600 ms, and the final true adds ", restarted
        // once".
        QTest::addRow("restarted, unknown transport")
            << MicStartReport{QStringLiteral("Mic"), 0, 0.002, 0.6, true}
            << QStringLiteral("Other mic started in 600 ms after 2 ms of setup, restarted once");
    }

    void summary()
    {
        QFETCH(MicStartReport, report);
        QFETCH(QString, line);
        QCOMPARE(report.summary(), line);
    }
};

WENDLOW_TEST_MAIN(TestMicrophones)
#include "tst_Microphones.moc"
