#include "HiddenCharacters.h"

#include <QChar>

#include <algorithm>

namespace HiddenCharacters {

bool isHidden(char32_t c, Breaks breaks)
{
    if (breaks == Breaks::kept && (c == U'\t' || c == U'\n'))
        return false;
    if (QChar::category(c) == QChar::Other_Control)
        return true;
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)
        || c == 0x2028 || c == 0x2029;
}

QString removed(const QString &text, Breaks breaks)
{
    const auto hidden = [breaks](QChar c) { return isHidden(c.unicode(), breaks); };
    // Every hidden character lies in the Basic Multilingual Plane; a text without one is kept as it is.
    if (std::none_of(text.cbegin(), text.cend(), hidden))
        return text;
    QString kept = text;
    kept.removeIf(hidden);
    return kept;
}

} // namespace HiddenCharacters
