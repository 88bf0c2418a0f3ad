#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

// A time of day in the user's locale as hours and minutes ("14:40", "2:40 PM"): the locale's
// short time format, without the seconds some locales keep in it (the C locale's "HH:mm:ss").
namespace ShortTime {

// The locale's short time format with its seconds (and fractions of a second) removed, each with
// the separator before it.
QString format(const QLocale &locale = QLocale());
// A time format without its seconds; literal text in quotes is kept as it is.
QString withoutSeconds(const QString &format);
// The time in that format.
QString text(const QTime &time, const QLocale &locale = QLocale());

} // namespace ShortTime
