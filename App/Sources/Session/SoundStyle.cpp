/*
 * Maps each sound style to its stored name, its label and its two tone files, and keeps the user's
 * choice in the defaults. apply writes the choice, saved reads one moment back, and current adds
 * the rule that a silent start silences the stop too. preview plays a pair of styles without
 * storing them, and only one preview exists at a time.
 */
#include "Session/SoundStyle.h"

#include "Session/Tones.h"
#include "Store/Defaults.h"
#include "Store/SoundChoice.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

struct Names
{
    const char *raw;
    const char *display;
    const char *start;
    const char *stop;
};

// Indexed directly by SoundStyle::Value, so the rows must keep the order of that enum, and a new
// style needs a row at the same position.
constexpr Names names[] = {
    {"chime", "Chime", "wendlow-start", "wendlow-stop"},
    {"pop", "Pop", "wendlow-pop-start", "wendlow-pop-stop"},
    {"click", "Click", "wendlow-click-start", "wendlow-click-stop"},
    {"bell", "Bell", "wendlow-bell-start", "wendlow-bell-stop"},
    {"droplet", "Droplet", "wendlow-drop-start", "wendlow-drop-stop"},
};

// The players of the latest preview; they go with it, cutting off what they still play.
class Preview : public QObject
{
public:
    using QObject::QObject;
    std::vector<std::unique_ptr<PulsePlayback>> players;
};

// The pointer clears itself when the preview is deleted, also when its parent application object
// does so; deleting it again is then harmless.
QPointer<Preview> &latestPreview()
{
    static QPointer<Preview> preview;
    return preview;
}

} // namespace

std::optional<SoundStyle> SoundStyle::fromRawValue(const QString &raw)
{
    for (const SoundStyle style : allCases()) {
        if (style.rawValue() == raw)
            return style;
    }
    return std::nullopt;
}

QString SoundStyle::rawValue() const { return QString::fromLatin1(names[m_value].raw); }
QString SoundStyle::displayName() const { return QString::fromLatin1(names[m_value].display); }
QString SoundStyle::startTone() const { return QString::fromLatin1(names[m_value].start); }
QString SoundStyle::stopTone() const { return QString::fromLatin1(names[m_value].stop); }

std::optional<QUrl> SoundStyle::url(const QString &toneName)
{
    const QString path = QStringLiteral(":/Sounds/%1.wav").arg(toneName);
    if (!QFile::exists(path))
        return std::nullopt;
    // The file check needs the ":/" form and the URL needs "qrc:/", so ":/Sounds/wendlow-stop.wav"
    // becomes "qrc:/Sounds/wendlow-stop.wav".
    return QUrl(QStringLiteral("qrc") + path);
}

std::optional<SoundStyle> SoundStyle::saved(Moment moment)
{
    // An unset key means chime, while a stored "off", or another name no style has, gives none.
    const auto raw = Defaults::shared().string(QString::fromLatin1(moment == Moment::start ? startKey : stopKey));
    if (!raw)
        return chime;
    return fromRawValue(*raw);
}

std::optional<SoundStyle> SoundStyle::current(Moment moment)
{
    const auto start = saved(Moment::start);
    if (moment == Moment::start || !start)
        return start;
    return saved(Moment::stop);
}

void SoundStyle::apply(std::optional<SoundStyle> start, std::optional<SoundStyle> stop, bool differentStop)
{
    const auto raw = [](std::optional<SoundStyle> style) {
        return style ? SoundChoice::Tone(style->rawValue()) : std::nullopt;
    };
    const auto [startTone, stopTone] = SoundChoice::resolve(raw(start), raw(stop), differentStop);
    // Silence has to be stored as a word, because a missing key would read back as chime.
    const QString off = QStringLiteral("off");
    Defaults &defaults = Defaults::shared();
    defaults.setString(QString::fromLatin1(startKey), startTone.value_or(off));
    defaults.setString(QString::fromLatin1(stopKey), stopTone.value_or(off));
}

float SoundStyle::volume()
{
    // A stored 0 or 0.05 gives 0.1, and 1.5 gives 1.0, so the tones cannot be muted through the
    // volume.
    const double value = Defaults::shared().number(QString::fromLatin1(volumeKey)).value_or(0.7);
    if (value <= 0.1)
        return 0.1f;
    if (value > 1.0)
        return 1.0f;
    return float(value);
}

void SoundStyle::preview(std::optional<SoundStyle> start, std::optional<SoundStyle> stop)
{
    // Deleting the previous preview destroys its players and also drops its pending stop tone,
    // whose timer is bound to it.
    delete latestPreview().data();
    auto *preview = new Preview(QCoreApplication::instance());
    latestPreview() = preview;
    const std::optional<QString> entries[2] = {start ? std::optional(start->startTone()) : std::nullopt,
                                               stop ? std::optional(stop->stopTone()) : std::nullopt};
    for (int i = 0; i < 2; ++i) {
        if (!entries[i])
            continue;
        const auto clip = Tones::load(*entries[i]);
        if (!clip)
            continue;
        PulsePlayback *player = preview->players.emplace_back(std::make_unique<PulsePlayback>()).get();
        player->prepare();
        const float level = volume();
        // The start tone has index 0 and no delay, the stop tone index 1 and 700 ms, even when
        // there is no start tone. With the preview as context the callback cannot run after its
        // player is gone.
        QTimer::singleShot(i * 700, preview, [player, clip, level] { player->play(clip, level); });
    }
}
