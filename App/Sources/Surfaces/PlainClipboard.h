#pragma once

#include <QString>

// Copying a text for the user: the clipboard is cleared first, then holds the text as plain
// text only.
namespace PlainClipboard {

void put(const QString &text);

} // namespace PlainClipboard
