/*
 * Turns a set of ticked ids into export text and a default file name. One filter walks the items
 * rather than the set, so results keep the list's order and ids without a done item drop out.
 */
#include "FileListLogic.h"

namespace FileListLogic {

bool isSelectable(const Item &item)
{
    return item.state.value == FileTranscriptionQueue::State::done;
}

namespace {

QList<const Item *> chosen(const QSet<QUuid> &ids, const QList<Item> &items)
{
    // The pointers lead into the caller's list, so they hold only while that list lives unchanged.
    QList<const Item *> found;
    if (ids.isEmpty())
        return found;
    for (const Item &item : items) {
        if (isSelectable(item) && ids.contains(item.id))
            found.append(&item);
    }
    return found;
}

} // namespace

QList<TranscriptFile::Entry> entries(const QSet<QUuid> &ids, const QList<Item> &items)
{
    QList<TranscriptFile::Entry> list;
    for (const Item *item : chosen(ids, items))
        list.append({item->name(), item->state.text});
    return list;
}

QString mergedText(const QSet<QUuid> &ids, const QList<Item> &items)
{
    return TranscriptFile::combined(entries(ids, items));
}

QString mergedFileName(const QSet<QUuid> &ids, const QList<Item> &items)
{
    const QList<const Item *> found = chosen(ids, items);
    if (found.isEmpty())
        return QStringLiteral("Merged text.txt");
    const QString single = TranscriptFile::suggestedName(found.first()->url);
    if (found.size() == 1)
        return single;
    // Cuts the four characters of ".txt": three items with Interview.txt first give "Interview",
    // then " and 2 more.txt".
    const QString base = single.chopped(int(qstrlen(".txt")));
    return base + QStringLiteral(" and ") + QString::number(found.size() - 1) + QStringLiteral(" more.txt");
}

} // namespace FileListLogic
