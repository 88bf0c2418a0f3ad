/*
 * Copies the contents of selections so that they can be put back later. take reads what this
 * process owns directly through Qt and sends the rest to a worker thread, where X11SelectionReader
 * fetches the raw targets; ofOwn and ofTargets turn both kinds into the same list of formats plus
 * at most one image. restore then hands that list back to Qt as new mime data.
 */
#include "ClipboardSnapshot.h"

#include <QImage>
#include <QMimeData>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

namespace {

const QString qtImageFormat = QStringLiteral("application/x-qt-image");

// A pool of its own, at most two threads, so that a read waiting for a slow owner does not hold up
// the global pool. It is never deleted.
QThreadPool *readers()
{
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(2);
        made->setObjectName(QStringLiteral("com.pardu.wendlow.clipboard"));
        return made;
    }();
    return pool;
}

QByteArray selectionName(QClipboard::Mode mode)
{
    return mode == QClipboard::Selection ? QByteArrayLiteral("PRIMARY") : QByteArrayLiteral("CLIPBOARD");
}

bool owns(const QClipboard *clipboard, QClipboard::Mode mode)
{
    return mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
}

} // namespace

ClipboardSnapshot ClipboardSnapshot::ofOwn(const QMimeData *data)
{
    ClipboardSnapshot snapshot;
    if (!data)
        return snapshot;
    for (const QString &format : data->formats()) {
        if (format == qtImageFormat) {
            if (data->hasImage())
                snapshot.m_image = data->imageData();
            continue;
        }
        const QByteArray bytes = data->data(format);
        // Null means that no data came for the format; data that is empty but not null is kept.
        if (!bytes.isNull())
            snapshot.m_formats.append({format, bytes});
    }
    return snapshot;
}

ClipboardSnapshot ClipboardSnapshot::ofTargets(const X11SelectionReader::Contents &contents)
{
    ClipboardSnapshot snapshot;
    snapshot.m_complete = contents.complete;
    std::optional<QByteArray> utf8;
    std::optional<QByteArray> latin1;
    for (const auto &[name, bytes] : contents.targets) {
        // The text targets of X are one format to Qt, which offers them all again from it.
        if (name == "UTF8_STRING") {
            utf8 = bytes;
        } else if (name == "STRING" || name == "TEXT") {
            // The first of STRING and TEXT wins, and it counts only if there is no UTF8_STRING.
            if (!latin1)
                latin1 = bytes;
        } else if (name == "COMPOUND_TEXT" || name == qtImageFormat.toLatin1()) {
            continue;
        } else if (name.startsWith("image/") && !snapshot.m_image.isValid()) {
            // The first image that decodes becomes the image object, and image targets after it
            // are dropped, since Qt offers the object in its own image types. One that does not
            // decode before then is kept as raw bytes.
            const QImage image = QImage::fromData(bytes);
            if (!image.isNull())
                snapshot.m_image = image;
            else
                snapshot.m_formats.append({QString::fromLatin1(name), bytes});
        } else if (!name.startsWith("image/")) {
            snapshot.m_formats.append({QString::fromLatin1(name), bytes});
        }
    }
    if (utf8 || latin1) {
        const bool hasPlain = std::any_of(snapshot.m_formats.cbegin(), snapshot.m_formats.cend(),
                                          [](const auto &f) { return f.first == QLatin1String("text/plain"); });
        // A text/plain target from the owner takes precedence. Otherwise the text goes to the
        // front as UTF-8, so a Latin-1 byte E9 is stored as C3 A9.
        if (!hasPlain)
            snapshot.m_formats.prepend({QStringLiteral("text/plain"),
                                        utf8 ? *utf8 : QString::fromLatin1(*latin1).toUtf8()});
    }
    return snapshot;
}

QFuture<QList<ClipboardSnapshot>> ClipboardSnapshot::take(const QClipboard *clipboard,
                                                         const QList<QClipboard::Mode> &modes)
{
    QList<std::optional<ClipboardSnapshot>> own;
    QList<QByteArray> asked;
    for (const QClipboard::Mode mode : modes) {
        if (owns(clipboard, mode)) {
            own.append(ofOwn(clipboard->mimeData(mode)));
        } else {
            own.append(std::nullopt);
            asked.append(selectionName(mode));
        }
    }
    // own has one slot per requested mode, empty where a read is needed, and next walks through
    // the answers in the order of asked. With an owned clipboard and a foreign primary selection,
    // answer 0 fills slot 1. A missing answer becomes an incomplete snapshot.
    const auto assemble = [own](const QList<X11SelectionReader::Contents> &read) {
        QList<ClipboardSnapshot> snapshots;
        qsizetype next = 0;
        for (const std::optional<ClipboardSnapshot> &snapshot : own)
            snapshots.append(snapshot ? *snapshot : ofTargets(read.value(next++, {{}, false})));
        return snapshots;
    };
    if (asked.isEmpty())
        return QtFuture::makeReadyFuture(assemble({}));
    // The worker gets copies only and never touches the QClipboard, which belongs to the main
    // thread.
    return QtConcurrent::run(readers(), [asked, assemble] {
        return assemble(X11SelectionReader::read(asked, QDeadlineTimer(takeLimitMs)));
    });
}

void ClipboardSnapshot::restore(QClipboard *clipboard, QClipboard::Mode mode) const
{
    // Cleared first, so an empty snapshot leaves the selection empty. isComplete is not looked at
    // here; callers check it before.
    clipboard->clear(mode);
    if (isEmpty())
        return;
    auto *data = new QMimeData;
    for (const auto &[format, bytes] : m_formats)
        data->setData(format, bytes);
    if (m_image.isValid())
        data->setImageData(m_image);
    // The clipboard takes ownership of data.
    clipboard->setMimeData(data, mode);
}
