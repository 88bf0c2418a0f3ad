#pragma once

#include "X11SelectionReader.h"

#include <QByteArray>
#include <QClipboard>
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QMimeData;

// Every format of a selection's contents (the clipboard or the primary selection), kept to be
// put back. Contents of another program are read off the main thread, within half a second in
// all: an owner that does not answer gives an incomplete snapshot, which is never put back.
class ClipboardSnapshot
{
public:
    static constexpr int takeLimitMs = 500;

    // The selections in that order; finishes on the main thread's side of the caller (use
    // .then with a context). Contents this process owns are taken at once.
    static QFuture<QList<ClipboardSnapshot>> take(const QClipboard *clipboard, const QList<QClipboard::Mode> &modes);

    // Contents as Qt holds them (this process's own).
    static ClipboardSnapshot ofOwn(const QMimeData *data);
    // Contents as an X owner offers them, its targets named as Qt names formats.
    static ClipboardSnapshot ofTargets(const X11SelectionReader::Contents &contents);

    void restore(QClipboard *clipboard, QClipboard::Mode mode = QClipboard::Clipboard) const;

    bool isEmpty() const { return m_formats.isEmpty() && !m_image.isValid(); }
    bool isComplete() const { return m_complete; }
    const QList<QPair<QString, QByteArray>> &formats() const { return m_formats; }

private:
    QList<QPair<QString, QByteArray>> m_formats;  // in the owner's order
    QVariant m_image;  // an image, held as an object so that Qt offers it in every image type
    bool m_complete = true;
};
