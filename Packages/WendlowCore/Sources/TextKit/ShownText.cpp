/*
 * Goes through the text code point by code point, leaves out those that hidden() picks, and
 * rebuilds the string from the rest in their order.
 */
#include "ShownText.h"

#include <QList>

#include <string>

namespace {

bool hidden(char32_t c)
{
    if (QChar::category(c) == QChar::Other_Control)
        return true;
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)
        || c == 0x2028 || c == 0x2029;
}

} // namespace

namespace ShownText {

QString withoutHidden(const QString &text)
{
    // Whole code points are tested, so a surrogate pair is never split.
    std::u32string kept;
    for (const char32_t c : text.toUcs4()) {
        if (!hidden(c))
            kept.push_back(c);
    }
    return QString::fromUcs4(kept.data(), qsizetype(kept.size()));
}

} // namespace ShownText
