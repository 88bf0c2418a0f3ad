/*
 * Keeps just the newest notice: record() overwrites the text and time under their two keys, and
 * current() gives an entry when both can be read, so half a pair counts as none.
 */
#include "Surfaces/LastNotice.h"

#include "Store/Defaults.h"
#include "Utils/Clock.h"

namespace LastNotice {

void record(const QString &text)
{
    Defaults &defaults = Defaults::shared();
    defaults.setString(QString::fromLatin1(textKey), text);
    defaults.setDate(QString::fromLatin1(dateKey), Clock::now());
}

std::optional<Entry> current()
{
    const Defaults &defaults = Defaults::shared();
    const auto text = defaults.string(QString::fromLatin1(textKey));
    const auto date = defaults.date(QString::fromLatin1(dateKey));
    if (!text || !date)
        return std::nullopt;
    return Entry{*text, *date};
}

} // namespace LastNotice
