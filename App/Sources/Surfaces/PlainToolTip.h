#pragma once

#include <QString>

// The tooltip of a text from data (a file or device name, a vocabulary entry, a topic): escaped
// and marked as rich text, so that it shows as it is, "&" as "&" and "<b>" as "<b>". A tooltip
// guesses its format, and an escaped text without markup would show its "&amp;". Spaces may
// break, so that a long list wraps.
namespace PlainToolTip {

// Empty for an empty text, which shows no tooltip.
QString of(const QString &text);

} // namespace PlainToolTip
