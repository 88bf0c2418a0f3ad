/*
 * Turns dropped MIME data into outcomes handed to a callback, by one of two paths. Local file URLs
 * are delivered before read() returns. Otherwise audio data is copied out on the calling thread,
 * written to a folder by a single worker thread, and its outcome is posted back to the application
 * object's thread. A drop that fits neither path is left to items(), which packs it for other
 * handling.
 */
#include "DropPasteboard.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QThreadPool>
#include <QUrl>

#include <exception>

namespace DropPasteboard {

namespace {

QList<QUrl> localFiles(const QMimeData *mimeData)
{
    QList<QUrl> files;
    for (const QUrl &url : mimeData->urls()) {
        if (url.isLocalFile())
            files.append(url);
    }
    return files;
}

void deliverOnMainThread(const Deliver &deliver, const AudioIntake::Outcome &outcome)
{
    // Queued, so the worker returns at once and the callback runs later, from the event loop of
    // the application object's thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [deliver, outcome] { deliver(outcome); },
        Qt::QueuedConnection);
}

} // namespace

bool read(const QMimeData *mimeData, const Inbox &inbox, const Deliver &deliver)
{
    if (!mimeData)
        return false;
    const QList<QUrl> files = localFiles(mimeData);
    // Files win over data: a drop with both delivers one outcome per local URL and leaves its data
    // unread.
    if (!files.isEmpty()) {
        for (const QUrl &url : files)
            deliver(AudioIntake::Outcome::ofFile(url));
        return true;
    }

    const QString type = AudioIntake::audioType(mimeData->formats());
    if (type.isEmpty())
        return false;
    QString folder;
    try {
        folder = inbox();
    } catch (const std::exception &) {
        // The drop still counts as taken when no folder could be made: the caller gets a problem
        // outcome and true.
        deliver(AudioIntake::Outcome::ofProblem(AudioIntake::couldNotGetMessage()));
        return true;
    }
    // Read before the job starts, so the worker holds its own copies and does not touch mimeData.
    const QByteArray data = mimeData->data(type);
    workQueue()->start([data, folder, type, deliver] {
        deliverOnMainThread(deliver, data.isEmpty()
                                         ? AudioIntake::Outcome::ofProblem(AudioIntake::couldNotGetMessage())
                                         : AudioIntake::written(data, folder, AudioIntake::fileName({}, type)));
    });
    return true;
}

QList<AudioIntake::Item> items(const QMimeData *mimeData)
{
    if (!mimeData)
        return {};
    AudioIntake::Item item;
    const QList<QUrl> urls = mimeData->urls();
    if (!urls.isEmpty())
        item.url = urls.first();
    item.types = mimeData->formats();
    const QString type = AudioIntake::audioType(item.types);
    if (!type.isEmpty())
        item.data = mimeData->data(type);
    return {item};
}

QThreadPool *workQueue()
{
    static QThreadPool *const queue = [] {
        auto *made = new QThreadPool;
        // One thread makes the writes run one after another.
        made->setMaxThreadCount(1);
        made->setObjectName(QStringLiteral("com.pardu.wendlow.intake"));
        return made;
    }();
    return queue;
}

} // namespace DropPasteboard
