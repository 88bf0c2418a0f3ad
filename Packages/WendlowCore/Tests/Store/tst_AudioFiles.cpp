/*
 * Checks how recordings are saved, named, loaded and removed as WAV files, and how WAV bytes held
 * in memory are decoded. Tests that pass dataFolder() work inside one temporary folder, whose data
 * part cleanup() deletes after each test. The later tests leave that argument out, so they first
 * set the demo-mode override that decides the folder, and cleanup() takes it back. writeWav()
 * makes input without the code under test, and rawSamples() reads saved files without
 * AudioFiles::load(), so a mistake shared by saving and loading can't hide.
 */
#include "Store/AudioFiles.h"
#include "Store/DemoMode.h"
#include "Store/WendlowStore.h"
#include "TestEnvironment.h"
#include "Utils/WavFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <cmath>
#include <limits>
#include <sys/stat.h>

namespace {

// A WAV file written straight through libsndfile, as another program would.
void writeWav(const QString &path, int channels, int rate, const std::vector<short> &interleaved)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    // A failed check returns from this helper only: the test is marked as failed, but its caller
    // runs on.
    QVERIFY(file);
    // The count is in frames, not samples: 200 interleaved stereo values are 100 frames.
    sf_writef_short(file, interleaved.data(), sf_count_t(interleaved.size() / size_t(channels)));
    sf_close(file);
}

// Gives the stored 16-bit values without any scaling, and fills info with the file's format. The
// caller passes a zeroed info, which libsndfile expects when it opens for reading. A file that
// can't be opened gives an empty vector.
std::vector<short> rawSamples(const QString &path, SF_INFO *info)
{
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, info);
    if (!file)
        return {};
    std::vector<short> samples(size_t(info->frames * info->channels));
    sf_readf_short(file, samples.data(), info->frames);
    sf_close(file);
    return samples;
}

} // namespace

class TestAudioFiles : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString dataFolder() const { return m_dir.filePath(QStringLiteral("data")); }
    QString recordings() const { return dataFolder() + QStringLiteral("/Recordings"); }

private Q_SLOTS:
    void cleanup()
    {
        // The tests share m_dir, and some count the files in Recordings, so what one leaves must
        // be gone before the next.
        QDir(dataFolder()).removeRecursively();
        DemoMode::setForTesting(std::nullopt);
    }

    void emptySamplesWriteNothing()
    {
        QCOMPARE(AudioFiles::save({}, 16000, dataFolder()), std::nullopt);
        // Empty input is turned down before the folder is made, not only before the file is
        // written.
        QVERIFY(!QFileInfo::exists(recordings()));
    }

    void savesCreateTheFolderAndNewNames()
    {
        const auto first = AudioFiles::save({0.1f, 0.2f}, 16000, dataFolder());
        // The same samples at the same rate must still get a second file, so the name can't come
        // from the contents.
        const auto second = AudioFiles::save({0.1f, 0.2f}, 16000, dataFolder());
        QVERIFY(first && second);
        QVERIFY(*first != *second);
        QVERIFY(AudioFiles::isValidName(*first));
        // Hidden files are counted too, so a temporary file left by a save would make this more
        // than 2.
        QCOMPARE(QDir(recordings()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(recordings()).constData(), &info), 0);
        // The mask drops the file-type bits of st_mode; what remains must give access to the owner
        // alone.
        QCOMPARE(info.st_mode & 0777, 0700u);
    }

    void writesSixteenBitMonoPcm()
    {
        // Samples are scaled by 32768 and limited to the 16-bit range: 0.5 becomes 16384, while
        // 1.0 would be 32768 and stops at 32767. Values past either end, infinity included, land
        // on the nearest limit, and NaN becomes 0.
        const auto name = AudioFiles::save({1.5f, -1.5f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 1.0f, -1.0f,
                                            std::numeric_limits<float>::infinity()},
                                           16000, dataFolder());
        QVERIFY(name);
        SF_INFO info{};
        const auto raw = rawSamples(recordings() + QLatin1Char('/') + *name, &info);
        QCOMPARE(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        QCOMPARE(info.channels, 1);
        QCOMPARE(info.samplerate, 16000);
        QCOMPARE(raw, (std::vector<short>{32767, -32768, 16384, 0, 32767, -32768, 32767}));
    }

    void roundTrip()
    {
        std::vector<float> samples(16000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(0.8 * std::sin(double(i) * 0.05));
        samples[7] = 0.5f;
        const auto name = AudioFiles::save(samples, 16000, dataFolder());
        QVERIFY(name);
        const auto loaded = AudioFiles::load(*name, dataFolder());
        QVERIFY(loaded);
        QCOMPARE(loaded->size(), samples.size());
        // One 16-bit step is the most that rounding may cost. The sine peaks at 0.8, so no sample
        // is clipped, which would cost more.
        for (size_t i = 0; i < samples.size(); ++i)
            QVERIFY(std::abs((*loaded)[i] - samples[i]) <= 1.0f / 32768.0f);
        QVERIFY(std::abs((*loaded)[7] - 0.5f) <= 1.0f / 32768.0f);
    }

    void loadsOtherPcmFiles_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addRow("stereo gives its first channel") << 2 << 16000;
        QTest::addRow("44100 frames per second unchanged") << 1 << 44100;
    }

    void loadsOtherPcmFiles()
    {
        QFETCH(int, channels);
        QFETCH(int, rate);
        // writeWav() doesn't create folders, and no save has made this one yet.
        QDir().mkpath(recordings());
        const QString name = QStringLiteral("0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B.wav");
        std::vector<short> interleaved;
        for (int frame = 0; frame < 100; ++frame) {
            interleaved.push_back(short(frame * 100));
            // The second channel is the first one negated, so mixing the two would give 0 and
            // taking the wrong one would give negative values.
            if (channels == 2)
                interleaved.push_back(short(-frame * 100));
        }
        writeWav(recordings() + QLatin1Char('/') + name, channels, rate, interleaved);
        const auto loaded = AudioFiles::load(name, dataFolder());
        QVERIFY(loaded);
        QCOMPARE(loaded->size(), size_t(100));
        // Frame 10 holds 10 * 100 = 1000. Dividing by 32768, a power of two, is exact in a float,
        // so no tolerance is needed.
        QCOMPARE((*loaded)[10], 1000.0f / 32768.0f);
    }

    void unreadableNamesGiveNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QTest::addRow("missing") << "0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B.wav" << QByteArray();
        QTest::addRow("not audio") << "1F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B.wav" << QByteArray("not a wave at all");
        QTest::addRow("path outside") << "../outside.wav" << QByteArray("RIFF");
        QTest::addRow("lower-case uuid") << "0f8e2a4c-1b3d-4e5f-8a9b-0c1d2e3f4a5b.wav" << QByteArray("RIFF");
        QTest::addRow("absolute path") << "/etc/passwd" << QByteArray();
        QTest::addRow("other extension") << "0F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B.txt" << QByteArray("text");
    }

    void unreadableNamesGiveNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QDir().mkpath(recordings());
        // The missing row has no contents and so gets no file, and an absolute path is skipped so
        // that the test doesn't write there. "../outside.wav" lands next to Recordings, still
        // within the data folder that cleanup() deletes.
        if (!contents.isEmpty() && !name.startsWith(QLatin1Char('/'))) {
            QFile file(QDir(recordings()).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        QCOMPARE(AudioFiles::load(name, dataFolder()), std::nullopt);
        // The first two rows have names of the valid form, which fail only for what is or isn't on
        // disk, so the URL check leaves them out.
        if (!AudioFiles::isValidName(name))
            QVERIFY(AudioFiles::url(name, dataFolder()).isEmpty());
    }

    // The tones are resources, read from memory: the same samples as from a file, with the rate.
    void decodesAFileHeldInMemory_data()
    {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<bool>("decoded");
        QTest::addRow("whole file") << "whole" << true;
        QTest::addRow("not audio") << "text" << false;
        QTest::addRow("no bytes") << "none" << false;
    }

    void decodesAFileHeldInMemory()
    {
        QFETCH(QString, bytes);
        QFETCH(bool, decoded);
        // This lies outside dataFolder(), so cleanup() leaves it; each row writes it anew.
        const QString path = m_dir.filePath(QStringLiteral("tone.wav"));
        std::vector<short> interleaved;
        for (int frame = 0; frame < 100; ++frame) {
            interleaved.push_back(short(frame * 100));
            interleaved.push_back(short(-frame * 100));
        }
        writeWav(path, 2, 48000, interleaved);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        const QByteArray given = bytes == u"whole"_qs ? whole : bytes == u"text"_qs ? QByteArray("not a wave at all") : QByteArray();
        const auto sound = WavFile::decodeFirstChannel(given);
        QCOMPARE(sound.has_value(), decoded);
        if (!decoded)
            return;
        QCOMPARE(sound->sampleRate, 48000);
        QCOMPARE(sound->samples.size(), size_t(100));
        QCOMPARE(sound->samples[10], 1000.0f / 32768.0f);
    }

    void fileWithoutFramesLoadsEmpty()
    {
        QDir().mkpath(recordings());
        const QString name = QStringLiteral("2F8E2A4C-1B3D-4E5F-8A9B-0C1D2E3F4A5B.wav");
        // A file with a header and no frames is still readable audio: it gives an empty vector,
        // which callers can tell from the nullopt of a failed load.
        writeWav(recordings() + QLatin1Char('/') + name, 1, 16000, {});
        const auto loaded = AudioFiles::load(name, dataFolder());
        QVERIFY(loaded);
        QVERIFY(loaded->empty());
    }

    void failedWriteLeavesNothing()
    {
        // A rate no WAV file can carry: nothing, not even a temporary file, stays behind.
        QCOMPARE(AudioFiles::save({0.1f}, 16000.5, dataFolder()), std::nullopt);
        QCOMPARE(AudioFiles::save({0.1f}, 0, dataFolder()), std::nullopt);
        QCOMPARE(AudioFiles::save({0.1f}, std::numeric_limits<double>::quiet_NaN(), dataFolder()), std::nullopt);
        // Lists nothing either if the folder was not created, so the check holds whether a save
        // fails before or after making it.
        QVERIFY(QDir(recordings()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // A data folder below an ordinary file.
        QFile plain(m_dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // No folder can be made below an ordinary file, so this save fails at creating Recordings
        // rather than at the rate.
        QCOMPARE(AudioFiles::save({0.1f}, 16000, plain.fileName()), std::nullopt);
    }

    void lengthLimitOfSixteenBitWav()
    {
        QVERIFY(AudioFiles::fitsInWav(AudioFiles::maxFrames));
        QVERIFY(!AudioFiles::fitsInWav(AudioFiles::maxFrames + 1));
        // About 37 hours at 16000 frames per second, not 74.
        const double hours = double(AudioFiles::maxFrames) / 16000 / 3600;
        // At 2 bytes a frame, the 32-bit size field of a WAV file, about 4.29 billion bytes, holds
        // some 2.147 billion frames: 2147483648 / 16000 / 3600 is about 37.28 hours.
        QVERIFY(hours > 37 && hours < 37.5);
        // 38 hours are 2188800000 frames, which is more than a 32-bit int holds, so the product is
        // worked out in 64 bits from its first factor on.
        QVERIFY(!AudioFiles::fitsInWav(uint64_t(38) * 3600 * 16000));
    }

    void existsAndRemoveWorkInTheCurrentDataFolder()
    {
        // Without a folder argument the mode decides where files go, so it is fixed to off before
        // the first call.
        DemoMode::setForTesting(false);
        QCOMPARE(AudioFiles::folder(), WendlowStore::realFolder() + QStringLiteral("/Recordings"));
        QVERIFY(!AudioFiles::exists(std::nullopt));
        // A dictation may have no recording, so removing no name has to be a harmless call.
        AudioFiles::remove(std::nullopt);
        const auto name = AudioFiles::save({0.25f}, 16000);
        QVERIFY(name);
        QVERIFY(AudioFiles::exists(name));
        QVERIFY(AudioFiles::load(*name));
        AudioFiles::remove(name);
        QVERIFY(!AudioFiles::exists(name));
        // Removing a name whose file is already gone must also pass quietly.
        AudioFiles::remove(name);
    }

    void refusedNamesNeverTouchFilesOutside()
    {
        DemoMode::setForTesting(false);
        QDir().mkpath(AudioFiles::folder());
        // This is exactly where "../keep.wav" leads from the Recordings folder, so a remove() that
        // joined the paths unchecked would delete it.
        const QString outside = WendlowStore::realFolder() + QStringLiteral("/keep.wav");
        QFile file(outside);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(!AudioFiles::exists(QStringLiteral("../keep.wav")));
        AudioFiles::remove(QStringLiteral("../keep.wav"));
        QVERIFY(QFile::exists(outside));
    }

    void demoModeUsesTheDemoFolder()
    {
        DemoMode::setForTesting(true);
        qputenv("WENDLOW_DEMO_FOLDER", QFile::encodeName(m_dir.filePath(QStringLiteral("demo"))));
        QCOMPARE(AudioFiles::folder(), m_dir.filePath(QStringLiteral("demo/Recordings")));
        const auto name = AudioFiles::save({0.25f}, 16000);
        QVERIFY(name);
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("demo/Recordings/")) + *name));
        QVERIFY(AudioFiles::exists(name));
        // cleanup() resets the mode but not this variable, so the test takes it back itself.
        qunsetenv("WENDLOW_DEMO_FOLDER");
    }
};

WENDLOW_TEST_MAIN(TestAudioFiles)
#include "tst_AudioFiles.moc"
