/*
 * Empties the clipboard, then fills it through setText(), which offers plain text only.
 */
#include "Surfaces/PlainClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace PlainClipboard {

void put(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace PlainClipboard
