#include "Session/Tones.h"

#include "Session/SoundStyle.h"

#include <QCoreApplication>
#include <QHash>
#include <QSoundEffect>


namespace Tones {

namespace {

QHash<QString, QSoundEffect *> &players()
{
    static QHash<QString, QSoundEffect *> table;
    return table;
}

QSoundEffect *prepared(const QString &name)
{
    auto &table = players();
    if (QSoundEffect *player = table.value(name))
        return player;
    const auto location = SoundStyle::url(name);
    if (!location)
        return nullptr;
    // Owned by the application, so the players and their audio streams end before it does.
    auto *player = new QSoundEffect(QCoreApplication::instance());
    player->setSource(*location);
    if (player->status() == QSoundEffect::Error) {
        delete player;
        return nullptr;
    }
    table.insert(name, player);
    return player;
}

} // namespace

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
    QSoundEffect *player = prepared(toneName);
    if (!player)
        return;
    player->setVolume(SoundStyle::volume());
    player->stop();
    player->play();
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
