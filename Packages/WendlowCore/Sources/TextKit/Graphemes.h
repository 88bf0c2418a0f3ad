#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <QStringList>

// Text as the user sees it: extended grapheme clusters, not UTF-16 units.
namespace Graphemes {

// Number of user-perceived characters.
qsizetype count(const QString &text);
// The clusters in order.
QStringList split(const QString &text);
// Where each cluster ends, in UTF-16 units, in order.
QList<qsizetype> ends(QStringView text);
// Calls cluster(start, end) for each cluster in order, in UTF-16 units.
void forEach(QStringView text, const std::function<void(qsizetype, qsizetype)> &cluster);
// Letters and numbers of any script are word characters; apostrophes, hyphens, underscores,
// punctuation, symbols and white space are not. A cluster counts by its first code point.
bool isWordCharacter(QStringView cluster);
bool isLetter(const QString &cluster);

} // namespace Graphemes
