#pragma once

#include <QRegularExpression>
#include <QString>

// Removes hesitation sounds (um, uh, er, ah, hmm) from a transcript and repairs the spacing,
// punctuation and first capital they leave behind.
namespace Fillers {

inline constexpr auto enabledKey = "removeFillers";

// The "removeFillers" switch; true when unset or not a boolean.
bool enabled();
void setEnabled(bool enabled);

QString remove(const QString &text);

const QRegularExpression &pattern();

} // namespace Fillers
