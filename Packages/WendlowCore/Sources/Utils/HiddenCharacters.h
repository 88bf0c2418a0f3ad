#pragma once

#include <QString>

// Characters a reader cannot see that still change what a text shows or does: control
// characters, direction marks, embeddings, overrides and isolates, and the Unicode line and
// paragraph separators. "\u202Eevil" shows as "live" until the override goes.
namespace HiddenCharacters {

enum class Breaks {
    removed, // a label on one line: tabs and line feeds go too
    kept,    // a vocabulary text: tabs and line feeds stay, typed as they are
};

bool isHidden(char32_t c, Breaks breaks = Breaks::removed);
// The text without its hidden characters.
QString removed(const QString &text, Breaks breaks = Breaks::removed);

} // namespace HiddenCharacters
