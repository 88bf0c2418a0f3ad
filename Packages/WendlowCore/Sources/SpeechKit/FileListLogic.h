#pragma once

#include "FileTranscriptionQueue.h"
#include "TranscriptFile.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <algorithm>

// The rules behind the Files page's list: the order the cards show in, which items can be
// ticked, and the entries, merged text and default file name of a selection. Only an item whose
// state is done can be ticked. Pure: no input or output, no state.
namespace FileListLogic {

using Item = FileTranscriptionQueue::Item;

// The same elements in reverse order: given the queue's items, the newest first.
template <typename T>
QList<T> displayOrder(const QList<T> &elements)
{
    QList<T> reversed(elements);
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

bool isSelectable(const Item &item);

// For every done item whose id is among the ids, in the order of the items (oldest first): its
// file name and its text.
QList<TranscriptFile::Entry> entries(const QSet<QUuid> &ids, const QList<Item> &items);

// The entries joined as TranscriptFile::combined joins them.
QString mergedText(const QSet<QUuid> &ids, const QList<Item> &items);

// "Merged text.txt" for no entry, "Interview.txt" for one, "Interview and 2 more.txt" for three
// whose oldest is Interview.m4a.
QString mergedFileName(const QSet<QUuid> &ids, const QList<Item> &items);

} // namespace FileListLogic
