#pragma once

#include <QString>
#include <QStringList>

// Text as the user sees it: extended grapheme clusters, not UTF-16 units.
namespace Graphemes {

// Number of user-perceived characters.
qsizetype count(const QString &text);
// The clusters in order.
QStringList split(const QString &text);
// Letters and numbers of any script are word characters; apostrophes, hyphens, underscores,
// punctuation, symbols and white space are not. A cluster counts by its first code point.
bool isWordCharacter(const QString &cluster);
bool isLetter(const QString &cluster);

} // namespace Graphemes
