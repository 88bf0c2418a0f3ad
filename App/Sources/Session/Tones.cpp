/*
 * Plays tones by name from a table of players, each holding a decoded clip and its own playback.
 * preload() and play() share one lookup, so a tone that was not preloaded is read when it is first
 * played.
 */
#include "Session/Tones.h"

#include "Session/SoundStyle.h"
#include "Utils/WavFile.h"

#include <QFile>
#include <QHash>

namespace Tones {

namespace {

struct Player
{
    std::shared_ptr<const PulsePlayback::Clip> clip;
    std::unique_ptr<PulsePlayback> playback;
};

// Made once per tone and kept for the life of the application.
QHash<QString, std::shared_ptr<Player>> &players()
{
    static QHash<QString, std::shared_ptr<Player>> table;
    return table;
}

Player *prepared(const QString &name)
{
    auto &table = players();
    if (const auto player = table.value(name))
        return player.get();
    auto clip = load(name);
    // A failed load leaves no entry, so the next call tries the file again.
    if (!clip)
        return nullptr;
    auto player = std::make_shared<Player>(Player{std::move(clip), std::make_unique<PulsePlayback>()});
    player->playback->prepare();
    table.insert(name, player);
    // The raw pointer stays valid: the table shares ownership of the player and no entry is
    // removed.
    return player.get();
}

} // namespace

std::shared_ptr<const PulsePlayback::Clip> load(const QString &toneName)
{
    const auto location = SoundStyle::url(toneName);
    if (!location)
        return nullptr;
    // The leading colon makes QFile read the application's built-in resources: /a.wav opens as
    // :/a.wav.
    QFile file(QLatin1Char(':') + location->path());
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto sound = WavFile::decodeFirstChannel(file.readAll());
    if (!sound)
        return nullptr;
    return std::make_shared<const PulsePlayback::Clip>(PulsePlayback::Clip{std::move(sound->samples), sound->sampleRate});
}

void preload()
{
    if (const auto style = SoundStyle::current(SoundStyle::Moment::start))
        prepared(style->startTone());
    if (const auto style = SoundStyle::current(SoundStyle::Moment::stop))
        prepared(style->stopTone());
    prepared(QString::fromLatin1(SoundStyle::cancelTone));
}

void play(const QString &toneName)
{
    // The volume is read at each play, so a change applies to the next tone without loading the
    // clip again.
    if (Player *player = prepared(toneName))
        player->playback->play(player->clip, SoundStyle::volume());
}

void start()
{
    if (const auto style = SoundStyle::current(SoundStyle::Moment::start))
        play(style->startTone());
}

void stop()
{
    if (const auto style = SoundStyle::current(SoundStyle::Moment::stop))
        play(style->stopTone());
}

} // namespace Tones
