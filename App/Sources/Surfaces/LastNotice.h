#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The last notice's text and time, kept in the user defaults for the support information.
namespace LastNotice {

inline constexpr auto textKey = "WendlowLastNotice";
inline constexpr auto dateKey = "WendlowLastNoticeDate";

struct Entry
{
    QString text;
    QDateTime date;
};

void record(const QString &text);
std::optional<Entry> current();

} // namespace LastNotice
