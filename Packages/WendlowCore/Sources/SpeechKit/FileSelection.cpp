/*
 * Keeps a set of ticked ids in step with a list of items that callers pass in anew, and adds an id
 * only after FileListLogic::isSelectable accepts its item.
 */
#include "FileSelection.h"

#include "FileListLogic.h"

void FileSelection::toggle(const QUuid &id, const QList<Item> &items)
{
    // remove() reports whether the id was held, so unticking needs no look at the items.
    if (m_ids.remove(id))
        return;
    for (const Item &item : items) {
        if (item.id == id && FileListLogic::isSelectable(item)) {
            m_ids.insert(id);
            return;
        }
    }
}

void FileSelection::selectAll(const QList<Item> &items)
{
    m_ids.clear();
    for (const Item &item : items) {
        if (FileListLogic::isSelectable(item))
            m_ids.insert(item.id);
    }
}

void FileSelection::prune(const QList<Item> &items)
{
    QSet<QUuid> kept;
    for (const Item &item : items) {
        if (FileListLogic::isSelectable(item) && m_ids.contains(item.id))
            kept.insert(item.id);
    }
    m_ids = kept;
}

bool FileSelection::allSelected(const QList<Item> &items) const
{
    bool anyDone = false;
    for (const Item &item : items) {
        if (!FileListLogic::isSelectable(item))
            continue;
        anyDone = true;
        if (!m_ids.contains(item.id))
            return false;
    }
    // False when no item is done, so an empty list does not count as fully ticked.
    return anyDone;
}
