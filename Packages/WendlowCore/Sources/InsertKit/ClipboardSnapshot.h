#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QClipboard;

// Every format of the clipboard's contents, kept to be put back.
class ClipboardSnapshot
{
public:
    static ClipboardSnapshot take(const QClipboard *clipboard);
    void restore(QClipboard *clipboard) const;

    bool isEmpty() const { return m_formats.isEmpty() && !m_image.isValid(); }

private:
    QList<QPair<QString, QByteArray>> m_formats;  // in the owner's order
    QVariant m_image;  // an image the clipboard holds as an object rather than as bytes
};
