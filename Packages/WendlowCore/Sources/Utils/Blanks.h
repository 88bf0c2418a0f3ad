#pragma once

#include <QString>
#include <QStringList>

// Trimming and comparing of vocabulary texts. Blanks are the Unicode space separators and the
// tab; line breaks are not blanks.
namespace Blanks {

bool isBlank(QChar c);
QString trimmed(const QString &text);
// Splits at every comma, trims each piece and drops the empty ones, keeping order and repeats.
QStringList commaParts(const QString &text);
// The form two texts are compared in: lower-cased without regard to locale, canonically composed.
QString comparisonKey(const QString &text);

} // namespace Blanks
