#pragma once

#include "FileTranscriptionQueue.h"

#include <QList>
#include <QSet>
#include <QUuid>

// The files ticked on the Files page: a set of item ids without order. Only ids of items whose
// state is done are ever added; ids of items that went away are dropped by prune(). A plain
// value: two selections are equal when they hold the same ids.
class FileSelection
{
public:
    using Item = FileTranscriptionQueue::Item;

    FileSelection() = default;

    const QSet<QUuid> &ids() const { return m_ids; }
    qsizetype count() const { return m_ids.size(); }
    bool isEmpty() const { return m_ids.isEmpty(); }
    bool contains(const QUuid &id) const { return m_ids.contains(id); }

    // A held id is removed, also when its item has left the list; another is added only when
    // an item with that id is done.
    void toggle(const QUuid &id, const QList<Item> &items);
    // Exactly the ids of the done items.
    void selectAll(const QList<Item> &items);
    void selectNone() { m_ids.clear(); }
    // Keeps only the held ids of done items still in the list.
    void prune(const QList<Item> &items);
    // There is a done item, and every done item is held.
    bool allSelected(const QList<Item> &items) const;

    friend bool operator==(const FileSelection &, const FileSelection &) = default;

private:
    QSet<QUuid> m_ids;
};
