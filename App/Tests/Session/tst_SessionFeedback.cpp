/*
 * Checks the sounds that go with a dictation and the text kept from the last one. Tone choices and
 * the volume are written to the shared settings as plain strings and read back through SoundStyle,
 * or set through SoundStyle::apply and read back as plain strings. The playback test then goes
 * through Tones to a real stream on the sound server. The settings, LastDictation and the
 * clipboard are shared by the whole process, so values outlive the test that set them, and a test
 * that reads a setting writes or removes it first.
 */
#include "Session/LastDictation.h"
#include "Session/SoundStyle.h"
#include "Session/Tones.h"
#include "SoundServerStreams.h"
#include "Store/Defaults.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

// Makes the optional style a Qt meta-type, so that it can be a column for addColumn and QFETCH.
Q_DECLARE_METATYPE(std::optional<SoundStyle>)

namespace {

// Returns the raw string rather than a style, so that apply() can tell a stored "off" from a key
// that is absent.
std::optional<QString> stored(const char *key)
{
    return Defaults::shared().string(QString::fromLatin1(key));
}

void store(const char *key, const QString &value)
{
    // A null string means "not stored" in the data rows, so it removes the key. An empty string
    // that is not null would be stored as a value.
    if (value.isNull())
        Defaults::shared().remove(QString::fromLatin1(key));
    else
        Defaults::shared().setString(QString::fromLatin1(key), value);
}

} // namespace

class TestSessionFeedback : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyToneFileIsThere()
    {
        QStringList names{QString::fromLatin1(SoundStyle::cancelTone)};
        for (const SoundStyle style : SoundStyle::allCases())
            names << style.startTone() << style.stopTone();
        // One cancel tone and two tones for each style: 1 + 2 × 5 = 11. A new style raises this
        // number by two.
        QCOMPARE(names.size(), 11);
        for (const QString &name : names) {
            QVERIFY2(SoundStyle::url(name), qPrintable(name));
            const auto clip = Tones::load(name);
            QVERIFY2(clip && !clip->samples.empty() && clip->sampleRate > 0, qPrintable(name));
        }
        // The loop above would also pass if the lookups found something for every name; an unknown
        // name has to come back empty from both.
        QVERIFY(!Tones::load(u"wendlow-missing"_qs));
        QVERIFY(!SoundStyle::url(u"wendlow-missing"_qs));
    }

    void storedStyles_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("startTone"); // empty: silent
        QTest::addColumn<QString>("stopTone");
        // The default tones carry no style in their names. The others do, and droplet's is
        // shortened to "drop" in the file name, so a tone name can't be built from the stored
        // value.
        QTest::addRow("nothing stored") << QString() << QString() << u"wendlow-start"_qs << u"wendlow-stop"_qs;
        // The start key decides for both moments: the stored "bell" is valid but is not used once
        // start is off.
        QTest::addRow("start off silences both") << u"off"_qs << u"bell"_qs << QString() << QString();
        // Unknown text means silence, not the default tone. Stored values are case-sensitive, so
        // the capital C is enough to make this one unknown.
        QTest::addRow("unknown start") << u"Chime"_qs << u"pop"_qs << QString() << QString();
        QTest::addRow("different stop") << u"pop"_qs << u"bell"_qs << u"wendlow-pop-start"_qs << u"wendlow-bell-stop"_qs;
        QTest::addRow("stop off") << u"droplet"_qs << u"off"_qs << u"wendlow-drop-start"_qs << QString();
    }

    void storedStyles()
    {
        QFETCH(QString, start);
        QFETCH(QString, stop);
        QFETCH(QString, startTone);
        QFETCH(QString, stopTone);
        store(SoundStyle::startKey, start);
        store(SoundStyle::stopKey, stop);
        const auto s = SoundStyle::current(SoundStyle::Moment::start);
        const auto e = SoundStyle::current(SoundStyle::Moment::stop);
        // A silent moment has no style at all; it becomes an empty string here to match the empty
        // cells in the data.
        QCOMPARE(s ? s->startTone() : QString(), startTone);
        QCOMPARE(e ? e->stopTone() : QString(), stopTone);
    }

    void apply_data()
    {
        QTest::addColumn<std::optional<SoundStyle>>("start");
        QTest::addColumn<std::optional<SoundStyle>>("stop");
        QTest::addColumn<bool>("differentStop");
        QTest::addColumn<QString>("startStored");
        QTest::addColumn<QString>("stopStored");
        using O = std::optional<SoundStyle>;
        // With differentStop false the stop style passed in is ignored: bell goes in, and pop is
        // stored under both keys.
        QTest::addRow("stop follows start") << O(SoundStyle::pop) << O(SoundStyle::bell) << false << u"pop"_qs << u"pop"_qs;
        QTest::addRow("different stop") << O(SoundStyle::pop) << O(SoundStyle::bell) << true << u"pop"_qs << u"bell"_qs;
        // No start style stores "off" under both keys, even though a stop style is given and
        // differentStop is true.
        QTest::addRow("no start") << O() << O(SoundStyle::bell) << true << u"off"_qs << u"off"_qs;
        QTest::addRow("no stop") << O(SoundStyle::pop) << O() << true << u"pop"_qs << u"off"_qs;
    }

    void apply()
    {
        QFETCH(std::optional<SoundStyle>, start);
        QFETCH(std::optional<SoundStyle>, stop);
        QFETCH(bool, differentStop);
        QFETCH(QString, startStored);
        QFETCH(QString, stopStored);
        SoundStyle::apply(start, stop, differentStop);
        QCOMPARE(stored(SoundStyle::startKey), std::optional(startStored));
        QCOMPARE(stored(SoundStyle::stopKey), std::optional(stopStored));
    }

    void volume_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<float>("volume");
        QTest::addRow("unset") << QString() << 0.7f;
        // The volume is held between 0.1 and 1.0, so 0.05 is raised to 0.1 and 1.5 is lowered to
        // 1.0.
        QTest::addRow("too low") << u"0.05"_qs << 0.1f;
        QTest::addRow("too high") << u"1.5"_qs << 1.0f;
        QTest::addRow("lowest") << u"0.1"_qs << 0.1f;
        // Text that is no number gives the default 0.7. Were it read as 0 and then limited, it
        // would come out as 0.1.
        QTest::addRow("text") << u"loud"_qs << 0.7f;
        QTest::addRow("in range") << u"0.4"_qs << 0.4f;
    }

    void volume()
    {
        QFETCH(QString, stored);
        QFETCH(float, volume);
        store(SoundStyle::volumeKey, stored);
        QCOMPARE(SoundStyle::volume(), volume);
    }

    void rawValues()
    {
        QCOMPARE(SoundStyle::fromRawValue(u"droplet"_qs), std::optional<SoundStyle>(SoundStyle::droplet));
        // "off" is a stored value but not a style; being off is expressed as an empty optional.
        QVERIFY(!SoundStyle::fromRawValue(u"off"_qs));
        QCOMPARE(SoundStyle(SoundStyle::click).displayName(), u"Click"_qs);
    }

    void tonesReachTheSoundServer()
    {
        // Rows of the tests above leave their choices in the settings, "off" among them. Removing
        // both keys brings the default tones back, so that start() has something to play.
        store(SoundStyle::startKey, QString());
        store(SoundStyle::stopKey, QString());
        Tones::preload();
        Tones::start();
        // The stream shows up on the server some time after start() returns, so it is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(ourSinkInputs() > 0, 10000);
        // Playing again while it sounds restarts it instead of failing.
        Tones::start();
        Tones::play(QString::fromLatin1(SoundStyle::cancelTone));
        Tones::play(u"wendlow-missing"_qs);
    }

    void lastDictation()
    {
        LastDictation &last = LastDictation::shared();
        QSignalSpy spy(&last, &LastDictation::changed);
        // Nothing has been recorded yet at this point, and copying must then leave the clipboard
        // alone. This check has to stay ahead of the first record() with real text, because the
        // shared object keeps it.
        QGuiApplication::clipboard()->setText(u"untouched"_qs);
        last.copyOriginal();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"untouched"_qs);

        // An original of nothing but white space is dropped whole: no text is kept, the cleaned
        // text beside it is ignored, and no change is signalled.
        last.record(u"  \n "_qs, u"anything"_qs);
        QVERIFY(!last.original());
        QCOMPARE(spy.count(), 0);

        last.record(u" hello world \n"_qs, u"Hello, world."_qs);
        QCOMPARE(last.original(), std::optional<QString>(u"hello world"_qs));
        QCOMPARE(last.cleaned(), std::optional<QString>(u"Hello, world."_qs));

        // Both texts are compared after trimming, so " same " equals "same" and counts as no
        // cleanup.
        last.record(u"same"_qs, u" same "_qs);
        QVERIFY(!last.cleaned());
        // A cleaned text is put in place first, so that the next record() has one to clear;
        // otherwise a stale cleaned text would go unnoticed.
        last.record(u"with cleanup"_qs, u"With cleanup."_qs);
        last.record(u"without"_qs, std::nullopt);
        QVERIFY(!last.cleaned());

        last.copyOriginal();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"without"_qs);
    }
};

WENDLOW_TEST_MAIN_WITH(TestSessionFeedback, QApplication)
#include "tst_SessionFeedback.moc"
