/*
 * Lists the server's inputs, stores the user's choice and names the device that results from it.
 * Only a source name is stored, and it is resolved against the current devices on each call, so
 * inUseName() can change while the stored choice stays the same.
 */
#include "Microphones.h"

#include "AudioDevices.h"
#include "Store/Defaults.h"
#include "Utils/HiddenCharacters.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace Microphones {

namespace {

// Keeps "no source" as none instead of turning it into an empty name.
std::optional<QString> description(const std::optional<AudioSource> &source)
{
    if (!source)
        return std::nullopt;
    return HiddenCharacters::removed(source->description);
}

} // namespace

QList<Microphone> connected()
{
    QList<Microphone> microphones;
    for (const AudioSource &source : AudioDevices::current().sources()) {
        if (!source.isMonitor)
            microphones.append(Microphone{source.name, source.displayName()});
    }
    return sortedByName(std::move(microphones));
}

std::optional<QString> chosen()
{
    return Defaults::shared().string(key);
}

// Removing the key, rather than storing an empty string, keeps "follow the default" distinct from
// a chosen source.
void setChosen(const std::optional<QString> &uid)
{
    if (uid)
        Defaults::shared().setString(key, *uid);
    else
        Defaults::shared().remove(key);
}

std::optional<QString> systemDefaultName()
{
    return description(AudioDevices::current().defaultInput());
}

std::optional<QString> inUseName()
{
    return description(AudioDevices::current().inputOrDefault(chosen()));
}

QList<Microphone> sortedByName(QList<Microphone> microphones)
{
    // The C locale ignores numeric mode, so the ordering names its locale.
    QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that compare equal, such as two identical headsets or names differing only in case,
    // keep the order in which the server listed them.
    std::stable_sort(microphones.begin(), microphones.end(), [&](const Microphone &a, const Microphone &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return microphones;
}

} // namespace Microphones
