/*
 * Passes a list of file URLs from one run to the next as a compact JSON array under a single
 * defaults key, which keep writes and take empties.
 */
#include "Shell/KeptFiles.h"

#include "Store/Defaults.h"
#include "Utils/Log.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace KeptFiles {

QList<QUrl> unfinished(const QList<FileTranscriptionQueue::Item> &items)
{
    QList<QUrl> files;
    for (const FileTranscriptionQueue::Item &item : items) {
        if (!item.isFinished() || item.state.awaitsModel)
            files << item.url;
    }
    return files;
}

void keep(const QList<QUrl> &files)
{
    if (files.isEmpty()) {
        // Removes the key so that a list kept earlier does not outlive an empty one.
        Defaults::shared().remove(defaultsKey);
        return;
    }
    QJsonArray addresses;
    for (const QUrl &file : files)
        addresses.append(file.toString(QUrl::FullyEncoded));
    Defaults::shared().setData(defaultsKey, QJsonDocument(addresses).toJson(QJsonDocument::Compact));
    qCInfo(logApp, "Keeping %lld opened file(s) that were not transcribed for the next launch",
           qint64(files.size()));
}

QList<QUrl> take(qsizetype limit)
{
    const std::optional<QByteArray> data = Defaults::shared().data(defaultsKey);
    if (!data)
        return {};
    // Removed before parsing, so unreadable data or files over the limit are not met again at the
    // next launch.
    Defaults::shared().remove(defaultsKey);
    QList<QUrl> files;
    for (const QJsonValue &address : QJsonDocument::fromJson(*data).array()) {
        // An entry that is not a string becomes an empty URL, which is not a local file and is
        // skipped.
        const QUrl url(address.toString(), QUrl::StrictMode);
        if (url.isLocalFile() && files.size() < limit)
            files << url;
    }
    return files;
}

} // namespace KeptFiles
