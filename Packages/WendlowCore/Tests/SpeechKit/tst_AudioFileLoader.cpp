/*
 * Tests how audio files become 16 kHz mono samples: which names are taken, which error each bad
 * file gives, the shortest length, the cutting into pieces, and the limits on memory and on what a
 * read returns. Many tests make a file with FileFixtures, pass it to decode and look at the
 * Decoded it returns; others drive the decoder or the piece reader directly. OpenWatch and
 * fifoHasReader check from outside whether a decode touched other files. Fixtures made in the data
 * functions share one temporary folder, so their names must not clash.
 */
#include "FileFixtures.h"
#include "ProcessMemory.h"
#include "SpeechKit/AudioFileLoader.h"
#include "SpeechKit/AudioFileReader.h"
#include "SpeechKit/AudioPieceCut.h"
#include "SpeechKit/FFmpegAudioDecoder.h"
#include "TestEnvironment.h"
#include "Utils/FileAudioError.h"

#include <QDir>
#include <QtEndian>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace FileFixtures;

namespace {

// Outcome of one decode. After a timeout finished is false and both optionals are empty; otherwise
// finished is true and either the recording or the error is set.
struct Decoded
{
    std::optional<Recording> recording;
    std::optional<FileAudioError> error;
    bool finished = false;
};

// Waits for the decode with a generous limit; a decode that hangs shows as unfinished.
Decoded decode(const QUrl &url, int timeoutMs = 60000)
{
    QFuture<Recording> future = AudioFileLoader::samples(url);
    Decoded decoded;
    QDeadlineTimer deadline(timeoutMs);
    // Polls with qWait instead of blocking on the result, so that events are still handled and a
    // stuck decode fails one test instead of hanging the run.
    while (!future.isFinished() && !deadline.hasExpired())
        QTest::qWait(10);
    // Leaves before result() is called, since that would block until the future finishes.
    if (!future.isFinished())
        return decoded;
    decoded.finished = true;
    try {
        // result() throws again what the decode threw. A FileAudioError becomes part of the
        // outcome; an exception of another type passes through to the test.
        decoded.recording = future.result();
    } catch (const FileAudioError &error) {
        decoded.error = error;
    }
    return decoded;
}

Decoded decode(const QString &path, int timeoutMs = 60000)
{
    return decode(QUrl::fromLocalFile(path), timeoutMs);
}

// The path of a tone under a name that is not UTF-8, which QTemporaryDir cannot remove.
QByteArray toneInBytesPath(const QString &folder)
{
    return QFile::encodeName(folder) + "/tone\xff.wav";
}

// A tone under a name that is not UTF-8; its path's bytes.
QByteArray toneNamedInBytes(const QString &folder)
{
    // The tone is made under a plain name and then renamed by its raw bytes, because a QString
    // cannot carry the lone 0xff byte to ffmpeg. rename replaces an existing file, so two tests
    // may call this for the same folder.
    const QByteArray path = toneInBytesPath(folder);
    const QString made = tone(folder, "tone-in-bytes.wav", 1.0);
    return !made.isEmpty() && ::rename(QFile::encodeName(made).constData(), path.constData()) == 0 ? path : QByteArray();
}

// Counts the times a file is opened while it is watched.
class OpenWatch
{
public:
    explicit OpenWatch(const QString &path)
    {
        // Non-blocking, so that opens() gets an error from read once the queue is empty instead of
        // waiting for the next event.
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            m_watch = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch()
    {
        // Closing the inotify descriptor also drops its watch.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isWatching() const { return m_fd >= 0 && m_watch >= 0; }
    // Drains the waiting events and adds them to a running total, so a later call returns all
    // opens since the watch was made, not just the new ones.
    int opens()
    {
        // The buffer is read as inotify_event records, so it must have their alignment.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t offset = 0; offset < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
                if (event->mask & IN_OPEN)
                    ++m_opens;
                // Records vary in length: a fixed header followed by len bytes of name. Stepping
                // by the header alone would land inside a name.
                offset += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_opens;
    }

private:
    int m_fd = -1;
    int m_watch = -1;
    int m_opens = 0;
};

// True while some process holds the FIFO open for reading.
bool fifoHasReader(const QString &path)
{
    // Opening a FIFO for writing without blocking fails with ENXIO when no one reads from it, and
    // succeeds when someone does.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    // Another error counts as a reader, so a check that could not be made fails the test instead
    // of passing it.
    return errno != ENXIO;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared; a
// slot ending in _data fills the rows for the test of the same name.
class tst_AudioFileLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void extensions_data();
    void extensions();
    void decodesEachKind_data();
    void decodesEachKind();
    void decodesANameThatIsNotUtf8();
    void failures_data();
    void failures();
    void minimumLength_data();
    void minimumLength();
    void firstAudioTrackOnly();
    void hostileFilesOpenNothingElse_data();
    void hostileFilesOpenNothingElse();
    void piecesAreBoundedAndWhole();
    void cutFallsInTheQuietGap();
    void hostileRatesAreRefused_data();
    void hostileRatesAreRefused();
    void claimedSizesReserveNoMemory();
    void readsGiveNoMoreThanAsked_data();
    void readsGiveNoMoreThanAsked();
    void channelsMixToTheirMean_data();
    void channelsMixToTheirMean();

private:
    // Lives as long as the test object, so a file made by one test is still there for the next.
    QTemporaryDir m_dir;
    QString folder() const { return m_dir.path(); }
};

void tst_AudioFileLoader::initTestCase()
{
    // When this fails, Qt Test runs none of the tests, which would have no folder to write to.
    QVERIFY(m_dir.isValid());
}

void tst_AudioFileLoader::cleanupTestCase()
{
    ::unlink(toneInBytesPath(folder()).constData());
}

void tst_AudioFileLoader::extensions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("supported");
    QTest::newRow("m4a") << "talk.m4a" << true;
    // The extension is compared without regard to case.
    QTest::newRow("capitals") << "TALK.WAV" << true;
    QTest::newRow("qta") << "old.qta" << true;
    QTest::newRow("m4v") << "clip.m4v" << true;
    QTest::newRow("two dots") << "a.b.flac" << true;
    QTest::newRow("text") << "notes.txt" << false;
    QTest::newRow("no extension") << "recording" << false;
    // A leading dot marks a hidden file, not an extension, although the text after it is a
    // supported one.
    QTest::newRow("only a dot name") << ".wav" << false;
    QTest::newRow("trailing dot") << "talk." << false;
}

void tst_AudioFileLoader::extensions()
{
    QFETCH(QString, name);
    QFETCH(bool, supported);
    // Pins the size of the list: whoever adds an extension must change this number, and should add
    // a row to decodesEachKind as well.
    QCOMPARE(AudioFileLoader::supportedExtensions().size(), 12);
    QCOMPARE(AudioFileLoader::isSupported(QUrl::fromLocalFile(QStringLiteral("/x/") + name)),
             supported);
    if (!supported) {
        // Refused before the file is touched: there is no such file at all.
        const Decoded decoded = decode(QStringLiteral("/nonexistent/") + name);
        QVERIFY(decoded.error);
        QCOMPARE(*decoded.error, FileAudioError::notAudio);
    }
}

void tst_AudioFileLoader::decodesEachKind_data()
{
    QTest::addColumn<QString>("name");
    // Twelve different extensions, as many as extensions() expects, and one name in capitals.
    for (const char *name : {"tone.wav", "tone.mp3", "tone.m4a", "tone.flac", "tone.aiff",
                             "tone.aif", "tone.caf", "tone.aac", "tone.qta", "tone.mov",
                             "tone.mp4", "tone.m4v", "TONE.WAV"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_AudioFileLoader::decodesEachKind()
{
    QFETCH(QString, name);
    const QString path = tone(folder(), name, 1.5);
    QVERIFY(!path.isEmpty());
    const Decoded decoded = decode(path);
    QVERIFY(decoded.finished);
    QVERIFY2(decoded.recording, decoded.error ? qPrintable(decoded.error->message()) : "");
    const std::vector<float> &samples = decoded.recording->samples;
    // 1.5 s at 16 kHz, give or take the encoders' priming and padding.
    QVERIFY2(std::abs(double(samples.size()) - 24000.0) < 2500.0,
             qPrintable(QString::number(samples.size())));
    // The lower bound rules out a file that decodes to silence, the upper one samples beyond full
    // scale.
    QVERIFY(decoded.recording->peak() > 0.05f);
    QVERIFY(decoded.recording->peak() <= 1.0f);
    // Padding lengthens the recording without adding crossings and so lowers the estimate: 1320
    // crossings over 1.53 s instead of 1.5 s give about 431 Hz, still within 15 of 440.
    const double frequency = frequencyOf(samples);
    QVERIFY2(std::abs(frequency - 440.0) < 15.0, qPrintable(QString::number(frequency)));
}

// Its file URL keeps the name's bytes percent-encoded, and the file is opened by them.
void tst_AudioFileLoader::decodesANameThatIsNotUtf8()
{
    const QByteArray path = toneNamedInBytes(folder());
    QVERIFY(!path.isEmpty());
    // The slashes are left as they are so that they still separate folders; the byte 0xff becomes
    // %FF.
    const QUrl url = QUrl::fromEncoded("file://" + path.toPercentEncoding("/"));
    QVERIFY(url.toString(QUrl::FullyEncoded).endsWith("/tone%FF.wav"));
    const Decoded decoded = decode(url);
    QVERIFY(decoded.finished);
    QVERIFY2(decoded.recording, decoded.error ? qPrintable(decoded.error->message()) : "");
    // One second is about 16000 samples; the bound leaves some room.
    QVERIFY(decoded.recording->samples.size() > 15000);
}

// Qt Test calls this once before the first row runs, so all these files exist side by side. Apart
// from the last two rows, each name has a supported extension, so the error comes from what is
// found at the path and not from the name.
void tst_AudioFileLoader::failures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error");
    const QString dir = folder();
    QTest::newRow("text named mp3")
        << writeText(dir, "letter.mp3", QByteArray("Dear team,\nthe meeting moves to Friday.\n").repeated(200))
        << int(FileAudioError::unreadable);
    QTest::newRow("empty file") << writeText(dir, "nothing.m4a", {}) << int(FileAudioError::unreadable);
    // The same byte 5000 times, so there is no RIFF header to find.
    QTest::newRow("random bytes") << writeText(dir, "noise.wav", QByteArray(5000, '\x5a'))
                                  << int(FileAudioError::unreadable);
    QTest::newRow("missing") << dir + "/missing.wav" << int(FileAudioError::missing);
    // The link's target is never made.
    QFile::link(dir + "/gone.wav", dir + "/dangling.wav");
    QTest::newRow("link to nothing") << dir + "/dangling.wav" << int(FileAudioError::missing);
    // Made from the text of its name, which has lost the byte that was not UTF-8: the file is
    // there, under a name that text cannot give.
    QTest::newRow("a name that lost its bytes on the way") << QFile::decodeName(toneNamedInBytes(dir))
                                                           << int(FileAudioError::unreadableName);
    QDir(dir).mkdir("folder.wav");
    QTest::newRow("folder") << dir + "/folder.wav" << int(FileAudioError::unreadable);
    QTest::newRow("fifo") << makeFifo(dir, "pipe.mp3") << int(FileAudioError::unreadable);
    // /dev/zero has no end, so a loader that read it like a plain file would never finish.
    QFile::link(QStringLiteral("/dev/zero"), dir + "/zero.wav");
    QTest::newRow("device") << dir + "/zero.wav" << int(FileAudioError::unreadable);
    QTest::newRow("mp4 without audio") << silentVideo(dir, "silent.mp4")
                                       << int(FileAudioError::noAudioTrack);
    QTest::newRow("mov without audio") << silentVideo(dir, "silent.mov")
                                       << int(FileAudioError::noAudioTrack);
    // A real tone that is refused for its extension alone.
    QTest::newRow("unsupported") << tone(dir, "tone.ogg", 1.0) << int(FileAudioError::notAudio);
    // The target is a good wav; the link's own extension decides.
    QFile::link(tone(dir, "target.wav", 1.0), dir + "/link.txt");
    QTest::newRow("link with another extension") << dir + "/link.txt" << int(FileAudioError::notAudio);
}

void tst_AudioFileLoader::failures()
{
    QFETCH(QString, path);
    QFETCH(int, error);
    // An empty path means that the fixture could not be made, which must not pass for a refused
    // file.
    QVERIFY(!path.isEmpty());
    const Decoded decoded = decode(path);
    QVERIFY2(decoded.finished, "the decode hung");
    QVERIFY(!decoded.recording);
    QVERIFY(decoded.error);
    QCOMPARE(int(decoded.error->value), error);
}

void tst_AudioFileLoader::minimumLength_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("expected"); // samples, or -1 for FileAudioError::empty
    // The limit is 0.1 s, or 1600 samples at 16 kHz: 1599 is too short, 1600 is enough and must
    // come back whole.
    QTest::newRow("1599 samples") << exactWav(folder(), "1599.wav", 1599) << -1;
    QTest::newRow("1600 samples") << exactWav(folder(), "1600.wav", 1600) << 1600;
    // 0.0999 s is about 1598 samples at 16 kHz, just below the limit after the change of rate.
    QTest::newRow("0.0999 s at 44.1 kHz") << tone(folder(), "short.wav", 0.0999) << -1;
    QTest::newRow("0.0999 s flac") << tone(folder(), "short.flac", 0.0999) << -1;
}

void tst_AudioFileLoader::minimumLength()
{
    QFETCH(QString, path);
    QFETCH(int, expected);
    const Decoded decoded = decode(path);
    QVERIFY(decoded.finished);
    if (expected < 0) {
        QVERIFY(decoded.error);
        QCOMPARE(*decoded.error, FileAudioError::empty);
    } else {
        QVERIFY(decoded.recording);
        QCOMPARE(int(decoded.recording->samples.size()), expected);
    }
}

void tst_AudioFileLoader::firstAudioTrackOnly()
{
    const QString low = tone(folder(), "low.wav", 1.0, 300);
    const QString high = tone(folder(), "high.wav", 1.0, 1200);
    // The maps fix the track order, 300 Hz first. Taking the second track or mixing both would
    // move the measured frequency away from 300.
    const QString both = ffmpeg(folder(), "two tracks.mov",
                                {"-i", low, "-i", high, "-map", "0:a", "-map", "1:a", "-c:a", "aac"});
    QVERIFY(!both.isEmpty());
    const Decoded decoded = decode(both);
    QVERIFY(decoded.recording);
    QVERIFY(std::abs(frequencyOf(decoded.recording->samples) - 300.0) < 15.0);
}

void tst_AudioFileLoader::hostileFilesOpenNothingElse_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("script");
    // Both scripts name a good wav and then a FIFO, relative to their own folder. Following one
    // would show as an open of the wav, or as a decode stuck on the FIFO, which has no writer.
    const QByteArray concat = "ffconcat version 1.0\nfile 'target.wav'\nfile 'pipe.wav'\n";
    const QByteArray hls = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n"
                           "#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:1.0,\ntarget.wav\n"
                           "#EXTINF:1.0,\npipe.wav\n#EXT-X-ENDLIST\n";
    QTest::newRow("ffconcat as m4a") << "concat.m4a" << concat;
    QTest::newRow("ffconcat as mp4") << "concat.mp4" << concat;
    QTest::newRow("hls as m4a") << "playlist.m4a" << hls;
    QTest::newRow("hls as mp4") << "playlist.mp4" << hls;
    QTest::newRow("hls as mp3") << "playlist.mp3" << hls;
}

void tst_AudioFileLoader::hostileFilesOpenNothingElse()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, script);
    // A folder for each row, so the names in the scripts can stay the same and no other test opens
    // the watched file.
    QTemporaryDir dir;
    const QString target = tone(dir.path(), "target.wav", 1.0);
    const QString pipe = makeFifo(dir.path(), "pipe.wav");
    const QString hostile = writeText(dir.path(), name, script);
    QVERIFY(!target.isEmpty() && !pipe.isEmpty() && !hostile.isEmpty());

    // The fixture is real: FFmpeg left to itself follows the script to the target.
    {
        // The control copy names the wav twice, as ffprobe would otherwise wait on the FIFO. The
        // script is copied first because replace changes the array in place.
        const QString onlyTarget = writeText(dir.path(), "control-" + name,
                                             QByteArray(script).replace("pipe.wav", "target.wav"));
        OpenWatch watch(target);
        QVERIFY(watch.isWatching());
        QProcess probe;
        probe.start("ffprobe", {"-v", "quiet", "-show_format", onlyTarget});
        QVERIFY(probe.waitForFinished(60000));
        // Without this a script that FFmpeg ignores anyway would let the checks below pass and
        // prove nothing.
        QVERIFY2(watch.opens() > 0, "the control probe did not follow the script");
    }

    // A new watch, made after the wav was written and the probe has ended, so that it counts the
    // opens of the decode alone.
    OpenWatch watch(target);
    QVERIFY(watch.isWatching());
    const Decoded decoded = decode(hostile, 20000);
    QVERIFY2(decoded.finished, "the decode waited on the FIFO");
    QVERIFY(decoded.error);
    QCOMPARE(*decoded.error, FileAudioError::unreadable);
    QCOMPARE(watch.opens(), 0);
    QVERIFY(!fifoHasReader(pipe));
}

void tst_AudioFileLoader::piecesAreBoundedAndWhole()
{
    const QString path = tone(folder(), "long.flac", 7.3);
    const Decoded whole = decode(path);
    QVERIFY(whole.recording);

    constexpr std::size_t maxPiece = 16000;
    // Pieces hold at most 16000 samples and are cut within their last 4000, so each piece but the
    // last has more than 12000.
    AudioFileReader reader(std::make_unique<FFmpegAudioDecoder>(path), maxPiece, 4000);
    QVERIFY(reader.statedSeconds());
    QVERIFY(std::abs(*reader.statedSeconds() - 7.3) < 0.1);
    std::vector<float> joined;
    int pieces = 0;
    for (;;) {
        AudioPieces::Piece piece = reader.next();
        ++pieces;
        QVERIFY(!piece.audio.samples.empty());
        QVERIFY(piece.audio.samples.size() <= maxPiece);
        if (!piece.last)
            QVERIFY(piece.audio.samples.size() > maxPiece - 4000);
        joined.insert(joined.end(), piece.audio.samples.begin(), piece.audio.samples.end());
        if (piece.last)
            break;
        // Ends the test if the reader never reports a last piece.
        QVERIFY(pieces < 100);
    }
    // 7.3 s are about 116800 samples, more than seven full pieces of 16000 can hold.
    QVERIFY(pieces >= 8);
    // Compared sample for sample: cutting may not lose, repeat or change anything.
    QVERIFY(joined == whole.recording->samples);
    // Asking again after the last piece gives an empty one.
    QVERIFY(reader.next().audio.samples.empty());
}

void tst_AudioFileLoader::cutFallsInTheQuietGap()
{
    std::vector<float> samples(16000);
    // A loud sine with 800 silent samples from 12000 on, inside the last 8000 that may be
    // searched; the cut must land in that gap.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i >= 12000 && i < 12800) ? 0.0f : 0.5f * float(std::sin(double(i) * 0.3));
    const std::size_t cut = AudioPieceCut::quietPoint(samples.data(), samples.size(), 8000);
    QVERIFY2(cut >= 12000 && cut <= 12800, qPrintable(QString::number(cut)));
    // Nothing to weigh: the piece ends where it is.
    QCOMPARE(AudioPieceCut::quietPoint(samples.data(), 100, 8000), std::size_t(100));
}

// A rate of a few hertz makes thousands of output samples of every input sample: such files are
// refused before anything is decoded, at both ends of the range.
void tst_AudioFileLoader::hostileRatesAreRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("reads");
    const QString dir = folder();
    // The file is named after its rate, so each rate can have one row only. The tone lies at a
    // tenth of the rate, well below half of it.
    const auto wavAt = [&](int rate, int count) {
        return pcmWav(dir, QStringLiteral("rate-%1.wav").arg(rate), rate, {sine(count, rate / 10.0, rate)});
    };
    // 8000 samples at 1 Hz would last 8000 s and grow to 128 million samples at 16 kHz.
    QTest::newRow("1 Hz wav") << wavAt(1, 8000) << false;
    QTest::newRow("999 Hz wav") << wavAt(999, 2000) << false;
    // The accepted rows at both ends last two seconds: 2000 samples at 1000 Hz and 1536000 at
    // 768000 Hz. Both give about 32000 samples at 16 kHz, the number the test expects.
    QTest::newRow("1000 Hz wav") << wavAt(1000, 2000) << true;
    QTest::newRow("768000 Hz wav") << wavAt(768000, 1536000) << true;
    QTest::newRow("768001 Hz wav") << wavAt(768001, 1536000) << false;
    // The same limit through another container. The frame size is above the 2000 samples made, so
    // they can sit in a single frame that would grow to 32 million samples.
    QTest::newRow("1 Hz flac, long frames")
        << ffmpeg(dir, QStringLiteral("rate-1.flac"),
                  {"-f", "lavfi", "-i", "sine=frequency=0.1:sample_rate=1:duration=2000", "-c:a", "flac",
                   "-frame_size", "65535"})
        << false;
}

void tst_AudioFileLoader::hostileRatesAreRefused()
{
    QFETCH(QString, path);
    QFETCH(bool, reads);
    QVERIFY(!path.isEmpty());
    const Decoded decoded = decode(path);
    QVERIFY(decoded.finished);
    if (reads) {
        QVERIFY2(decoded.recording, decoded.error ? qPrintable(decoded.error->message()) : "");
        QVERIFY(std::abs(double(decoded.recording->samples.size()) - 32000.0) < 100.0);
    } else {
        QVERIFY(decoded.error);
        QCOMPARE(*decoded.error, FileAudioError::unreadable);
    }
}

// A WAV of a few dozen bytes whose tag text claims over a gigabyte: the library would clear a
// block of that size for it before finding the text missing.
void tst_AudioFileLoader::claimedSizesReserveNoMemory()
{
    // Writes the low byte first whatever the machine's own order.
    const auto le32 = [](quint32 value) {
        QByteArray bytes(4, '\0');
        qToLittleEndian(value, bytes.data());
        return bytes;
    };
    const QByteArray format = QByteArray("fmt ") + le32(16) + QByteArray::fromHex("01000200401f0000007d000004001000");
    // The ISFT tag states 1225671680 bytes, but only the four of "text" follow.
    const QByteArray tags = QByteArray("LIST") + le32(0x8900001a) + "INFO" + "ISFT" + le32(1225671680) + "text";
    const QByteArray body = QByteArray("WAVE") + format + tags;
    // The outer RIFF size is the true one, so the false sizes are those inside the LIST chunk.
    const QString path = writeText(folder(), "tagged.wav", QByteArray("RIFF") + le32(quint32(body.size())) + body);
    QVERIFY(!path.isEmpty());

    // VmHWM is a high-water mark that does not fall by itself; without the reset, a peak from an
    // earlier test could hide the growth measured here.
    ProcessMemory::resetPeak();
    const long before = ProcessMemory::statusKilobytes("VmHWM");
    const Decoded decoded = decode(path);
    const long grown = ProcessMemory::statusKilobytes("VmHWM") - before;
    QVERIFY(decoded.finished);
    QVERIFY(decoded.error);
    QCOMPARE(*decoded.error, FileAudioError::unreadable);
    // The values are in kilobytes, so the limit is 300 MB: room for ordinary decoding, yet far
    // below the size the tag claims.
    QVERIFY2(grown < 300 * 1024, qPrintable(QStringLiteral("the peak grew by %1 MB").arg(grown / 1024)));
}

// A read takes from a decoded frame only what it asks for; the rest waits in the converter, so
// reading in small steps gives the very samples of one big read.
void tst_AudioFileLoader::readsGiveNoMoreThanAsked_data()
{
    QTest::addColumn<QString>("path");
    const QString dir = folder();
    // Each frame of this one turns into more than a million samples.
    QTest::newRow("1 kHz flac, 65535-sample frames")
        << ffmpeg(dir, QStringLiteral("long-frames.flac"),
                  {"-f", "lavfi", "-i", "sine=frequency=50:sample_rate=1000:duration=150", "-c:a", "flac",
                   "-frame_size", "65535"});
    // Needs both a change of rate and a mix of two channels.
    QTest::newRow("44.1 kHz stereo mp3") << tone(dir, QStringLiteral("steps.mp3"), 3.0);
    // Already 16 kHz and mono, so neither is needed.
    QTest::newRow("16 kHz wav") << exactWav(dir, QStringLiteral("steps.wav"), 40000);
}

void tst_AudioFileLoader::readsGiveNoMoreThanAsked()
{
    QFETCH(QString, path);
    QVERIFY(!path.isEmpty());
    std::vector<float> whole;
    FFmpegAudioDecoder all(path);
    // read appends to the vector and returns false at the end. Up to 16777216 samples are asked
    // for at once, more than the 2.4 million of the longest file here.
    while (all.read(whole, std::size_t(1) << 24)) {
    }

    // A second decoder starts again from the beginning of the file.
    FFmpegAudioDecoder steps(path);
    std::vector<float> stepped;
    QVERIFY(steps.read(stepped, 100));
    // The first frame may hold far more than 100 samples, yet no more than these may come out.
    QCOMPARE(stepped.size(), std::size_t(100));
    // 977 is prime, so the steps keep ending at different places within the frames. The longest
    // file needs about 2460 steps; the guard trips only when reading does not come to an end.
    for (int guard = 0; steps.read(stepped, 977); ++guard)
        QVERIFY(guard < 100000);
    QCOMPARE(stepped.size(), whole.size());
    QVERIFY(stepped == whole);
}

// One channel is the mean of all: two loud channels in step stay as loud as each, and two in
// opposite phase cancel out.
void tst_AudioFileLoader::channelsMixToTheirMean_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("peak");
    // Made at 16 kHz, so no change of rate can disturb the peaks.
    const std::vector<float> loud = sine(16000, 440, 16000, 0.9);
    std::vector<float> inverted = loud;
    for (float &sample : inverted)
        sample = -sample;
    const std::vector<float> quiet = sine(16000, 440, 16000, 0.3);
    QTest::newRow("loud channels in step") << pcmWav(folder(), "in-step.wav", 16000, {loud, loud}) << 0.9;
    QTest::newRow("opposite phase") << pcmWav(folder(), "opposite.wav", 16000, {loud, inverted}) << 0.0;
    // The mean of the three peaks is (0.9 + 0.9 + 0.3) / 3 = 0.7; a plain sum would go far beyond
    // full scale.
    QTest::newRow("three channels") << pcmWav(folder(), "three.wav", 16000, {loud, loud, quiet}) << 0.7;
}

void tst_AudioFileLoader::channelsMixToTheirMean()
{
    QFETCH(QString, path);
    QFETCH(double, peak);
    const Decoded decoded = decode(path);
    QVERIFY(decoded.recording);
    // The margin covers 16-bit rounding and a sine whose highest sample falls beside its crest.
    QVERIFY2(std::abs(decoded.recording->peak() - peak) < 0.02, qPrintable(QString::number(decoded.recording->peak())));
}

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
WENDLOW_TEST_MAIN(tst_AudioFileLoader)
#include "tst_AudioFileLoader.moc"
