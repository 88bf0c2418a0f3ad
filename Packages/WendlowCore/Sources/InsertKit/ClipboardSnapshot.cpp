#include "ClipboardSnapshot.h"

#include <QClipboard>
#include <QMimeData>

namespace {
const QString qtImageFormat = QStringLiteral("application/x-qt-image");
}

ClipboardSnapshot ClipboardSnapshot::take(const QClipboard *clipboard)
{
    ClipboardSnapshot snapshot;
    const QMimeData *data = clipboard->mimeData(QClipboard::Clipboard);
    if (!data)
        return snapshot;
    for (const QString &format : data->formats()) {
        if (format == qtImageFormat) {
            if (data->hasImage())
                snapshot.m_image = data->imageData();
            continue;
        }
        const QByteArray bytes = data->data(format);
        if (!bytes.isNull())
            snapshot.m_formats.append({format, bytes});
    }
    return snapshot;
}

void ClipboardSnapshot::restore(QClipboard *clipboard) const
{
    clipboard->clear(QClipboard::Clipboard);
    if (isEmpty())
        return;
    auto *data = new QMimeData;
    for (const auto &[format, bytes] : m_formats)
        data->setData(format, bytes);
    if (m_image.isValid())
        data->setImageData(m_image);
    clipboard->setMimeData(data, QClipboard::Clipboard);
}
