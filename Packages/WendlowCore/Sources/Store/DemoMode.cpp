/*
 * Decides whether the process runs on sample data, chooses a folder for it and fills a store
 * there. isOn settles the switch from a test override, the command line or the environment.
 * applyToDefaults moves the settings, and container opens the store; for the current process both
 * use currentFolder. Both also pass through prepareDemoFolder, which refuses an overlap with the
 * real data before it creates anything. On a failure there, applyToDefaults turns to a temporary
 * folder, while container lets the StoreError reach its caller.
 */
#include "DemoMode.h"

#include "AudioFiles.h"
#include "Defaults.h"
#include "Dictation.h"
#include "ExactFix.h"
#include "ModelContainer.h"
#include "ModelContext.h"
#include "NameTerm.h"
#include "Utils/Clock.h"
#include "Utils/Log.h"
#include "Utils/PrivateFolder.h"
#include "WendlowStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <cmath>
#include <numbers>
#include <sys/stat.h>
#include <unistd.h>

namespace DemoMode {
namespace {

// -1 leaves the decision to the process's own switches, 0 forces the mode off and 1 forces it on.
// Atomic because isOn may run on any thread.
std::atomic<int> testingOverride{-1};

// The kernel's copy of the command line: the program gives the application object only its
// own name, so that no argument is taken for one of Qt's options.
QStringList processArguments()
{
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    QStringList arguments;
    if (cmdline.open(QIODevice::ReadOnly)) {
        // Arguments are separated by NUL bytes, and the one after the last argument yields an
        // empty entry, which matches no switch. If the file can't be opened the list stays empty,
        // and the environment alone decides.
        for (const QByteArray &argument : cmdline.readAll().split('\0'))
            arguments.append(QString::fromLocal8Bit(argument));
    }
    return arguments;
}

bool isOwnFolder(const QString &path, bool allowLink)
{
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    // stat follows a link to its target, while lstat describes the link itself, so without
    // allowLink a link to a folder fails the directory test.
    const int rc = allowLink ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info);
    return rc == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

QString absoluteClean(const QString &path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// The guard's form of a path: the existing part with its links resolved, then the rest.
QString resolvedForGuard(const QString &path)
{
    QString existing = absoluteClean(path);
    QStringList remembered;
    struct stat info {};
    // Climbs until a part exists, keeping the missing names in order. If /a/link points to /b,
    // then /a/link/x/y becomes /a/link with x and y remembered, and finally /b/x/y. Comparing the
    // unresolved text would miss that the folder lies in /b.
    while (::stat(QFile::encodeName(existing).constData(), &info) != 0 && existing != QLatin1String("/")) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        remembered.prepend(existing.mid(slash + 1));
        // For "/new" the slash is at 0, so the parent is the root and not an empty path.
        existing = slash > 0 ? existing.left(slash) : QStringLiteral("/");
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    // canonicalFilePath gives an empty text when it can't resolve the path; the unresolved form is
    // then used.
    QString resolved = canonical.isEmpty() ? existing : canonical;
    for (const QString &component : std::as_const(remembered))
        resolved += QLatin1Char('/') + component;
    // Cleaning also removes the double slash that appears when the existing part is the root
    // itself.
    return QDir::cleanPath(resolved);
}

bool contains(const QString &outer, const QString &inner)
{
    // The closing slash makes whole names count: "/data/Wendlow" does not contain
    // "/data/Wendlow-Demo". Equal paths are not contained either, so overlapsRealFolder compares
    // them separately.
    const QString prefix = outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/');
    return inner.startsWith(prefix);
}

// Refuses a folder in or around the real data folder, creates the folder and makes sure it
// is a real folder of this user.
void prepareDemoFolder(const QString &folder)
{
    // This test must come first, or a folder could be created inside the real data before it is
    // refused.
    if (overlapsRealFolder(folder))
        throw Refusal(folder, Refusal::Reason::overlapsRealFolder);
    QString error;
    if (!PrivateFolder::create(folder, &error))
        throw StoreError(error, QStringLiteral("its folder cannot be made"));
    // Tested after creation, so that it covers a folder that was there before as well as a new
    // one.
    if (!isOwnFolder(folder, false))
        throw Refusal(folder, Refusal::Reason::notPrivate);
}

} // namespace

// Being a StoreError, a refusal is caught in applyToDefaults by the same handler as a folder that
// can't be made.
Refusal::Refusal(const QString &folder, Reason reason)
    : StoreError(reason == Reason::overlapsRealFolder
                     ? QStringLiteral("Demo-data mode won't use %1: it is in or around Wendlow's real data folder.").arg(folder)
                     : QStringLiteral("Demo-data mode won't use %1: it is a symbolic link or belongs to another user.").arg(folder),
                 reason == Reason::overlapsRealFolder
                     ? QStringLiteral("the demo folder is in or around Wendlow's real data folder")
                     : QStringLiteral("the demo folder is a symbolic link or belongs to another user"))
    , m_folder(folder)
    , m_reason(reason)
{
}

bool isEnabled(const QStringList &arguments, const QProcessEnvironment &environment)
{
    // After "--" every argument is a file, also one named "-WendlowDemo".
    const qsizetype optionsEnd = arguments.indexOf(QStringLiteral("--"));
    if (arguments.mid(0, optionsEnd < 0 ? arguments.size() : optionsEnd).contains(launchArgument))
        return true;
    // Only the environment value is lowered, so "TRUE" counts; the launch argument has to match
    // exactly.
    const QString value = environment.value(environmentKey).toLower();
    return value == QLatin1String("1") || value == QLatin1String("true") || value == QLatin1String("yes");
}

bool isOn()
{
    // Looked up before the cached decision, so a test can switch the mode even after the process's
    // own answer was fixed.
    const int forced = testingOverride.load();
    if (forced >= 0)
        return forced == 1;
    static const bool on = isEnabled(processArguments(), QProcessEnvironment::systemEnvironment());
    return on;
}

void setForTesting(std::optional<bool> on)
{
    testingOverride.store(on ? int(*on) : -1);
}

QString defaultFolder()
{
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    // A relative runtime path, or one owned by another user, is passed over in favour of the cache
    // folder. The runtime folder itself may be a link, unlike the demo folder.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isOwnFolder(runtime, true))
        return QDir::cleanPath(runtime) + QStringLiteral("/Wendlow-Demo");
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Wendlow-Demo");
}

QString folder(const QProcessEnvironment &environment)
{
    const QString named = environment.value(folderKey);
    if (named.isEmpty())
        return defaultFolder();
    const QString path = absoluteClean(named);
    // An overlapping folder named in the environment is replaced by the default without an error.
    // The refusal still matters for container(folder), whose caller passes a folder directly.
    return overlapsRealFolder(path) ? defaultFolder() : path;
}

QString currentFolder()
{
    return folder(QProcessEnvironment::systemEnvironment());
}

bool overlapsRealFolder(const QString &folder)
{
    const QString demo = resolvedForGuard(folder);
    const QString real = resolvedForGuard(WendlowStore::realFolder());
    // Both directions count: a demo folder around the real one would have the real data inside it.
    return demo == real || contains(real, demo) || contains(demo, real);
}

QString applyToDefaults()
{
    if (!isOn())
        return Defaults::shared().fileName();
    const QString demoFolder = currentFolder();
    QString file;
    try {
        prepareDemoFolder(demoFolder);
        file = QDir(demoFolder).filePath(defaultsFileName);
    } catch (const StoreError &error) {
        // Never fall back to the real settings: a private folder of this run instead.
        qCWarning(logStore) << "Demo-data defaults use a temporary folder:" << error.message();
        // Static because QTemporaryDir deletes its folder when destroyed: as a local it would be
        // gone before the settings are used. Repeated calls share the same folder.
        static QTemporaryDir spare(QDir::tempPath() + QStringLiteral("/wendlow-demo-XXXXXX"));
        file = QDir(spare.path()).filePath(defaultsFileName);
    }
    Defaults::useFile(file);
    return file;
}

std::unique_ptr<ModelContainer> container()
{
    return container(currentFolder());
}

std::unique_ptr<ModelContainer> container(const QString &folder)
{
    prepareDemoFolder(folder);
    auto opened = WendlowStore::container(folder);
    const auto context = opened->makeContext();
    // A demo store from an earlier run keeps its changes. Only dictations are counted, so fixes or
    // terms alone do not prevent seeding.
    if (context->count<Dictation>() == 0)
        seed(*context, folder);
    return opened;
}

void seed(ModelContext &context, const QString &folder)
{
    const QDateTime now = Clock::now();
    // Counting back from one shared now keeps the gaps between samples exact; 1480 minutes is one
    // day and 40 minutes ago.
    const auto minutesAgo = [&](int minutes) { return now.addSecs(-qint64(minutes) * 60); };

    struct Typed
    {
        int minutes;
        const char *text;
        const char *original;
        double duration;
    };
    static const Typed typed[] = {
        {4, "Thanks for sending that over. I'll read it tonight and get back to you tomorrow morning.", nullptr, 6.2},
        {35, "Can we move our meeting to Thursday at 2 p.m.? The room should be free then.",
         "can we move our meeting to thursday at two pm um the room should be free then", 7.8},
        {95, "The report is almost done. I only need to add the summary and check the numbers.", nullptr, 8.4},
        {260, "Reminder: bring the sample forms, the laptop charger, and the signed permission slips.", nullptr, 9.1},
        {1480, "Great to meet you today. I'm sending the notes and the next steps now.", nullptr, 5.3},
        {1630, "Please call the pharmacy and ask if the prescription is ready for pickup.", nullptr, 5.9},
        {2955, "Dinner at seven works for me. I'll make a reservation under the name Sample.", nullptr, 6.6},
    };
    for (const Typed &sample : typed) {
        Dictation::Fields fields;
        fields.date = minutesAgo(sample.minutes);
        fields.text = QString::fromUtf8(sample.text);
        // A null original leaves the field unset, which stands for a dictation without separate
        // original words.
        if (sample.original)
            fields.originalText = QString::fromUtf8(sample.original);
        fields.status = DictationStatus::typed;
        fields.duration = sample.duration;
        context.insert(new Dictation(fields));
    }

    struct Kept
    {
        int minutes;
        DictationStatus status;
        double seconds;
        double pitch;
    };
    static const Kept kept[] = {
        {12, DictationStatus::failed, 3.0, 190},
        {50, DictationStatus::cancelled, 2.5, 150},
    };
    for (const Kept &sample : kept) {
        // The audio is saved first because the record needs its file name. If saving fails the
        // sample is left out, so no record is made without its recording.
        const auto name = AudioFiles::save(sampleAudio(sample.seconds, sample.pitch), 16000, folder);
        if (!name)
            continue;
        Dictation::Fields fields;
        fields.date = minutesAgo(sample.minutes);
        fields.status = sample.status;
        fields.audioFileName = name;
        fields.duration = sample.seconds;
        context.insert(new Dictation(fields));
    }

    context.insert(new ExactFix(QStringLiteral("Wend low, Windlow"), QStringLiteral("Wendlow"), now));
    context.insert(new ExactFix(QStringLiteral("sample co"), QStringLiteral("Sample Co."), now));
    context.insert(new NameTerm(QStringLiteral("Parakeet"), now));
    context.insert(new NameTerm(QStringLiteral("Maya Sample"), now));
    context.save();
}

std::vector<float> sampleAudio(double seconds, double pitch)
{
    // NaN and infinity must stop here, since converting them to size_t is undefined.
    if (!std::isfinite(seconds) || seconds <= 0)
        return {};
    // A fraction of a sample is dropped; 2.5 seconds gives 40000 samples.
    const auto n = size_t(seconds * 16000);
    std::vector<float> samples(n);
    constexpr double twoPi = 2 * std::numbers::pi;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / 16000;
        // Swings the loudness between 0 and 1, about once every 1.2 seconds.
        const double tremolo = 0.5 * std::sin(5.1 * t) + 0.5;
        // Fades in over the first eighth of a second and out over the last, so the tone has no
        // abrupt edge. At t = 0.0625 in a long sample the factor is 0.5.
        const double envelope = std::min(8 * t, 1.0) * std::min(8 * (seconds - t), 1.0);
        // The two sines add up to at most 1.4, and the factor 0.25 below keeps each sample within
        // 0.35 of zero, so nothing clips.
        const double voice = std::sin(twoPi * t * (pitch + 30 * std::sin(3 * t))) + 0.4 * std::sin(twoPi * 2.01 * pitch * t);
        samples[i] = float(tremolo * envelope * 0.25 * voice);
    }
    return samples;
}

} // namespace DemoMode
