#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QPair>

// What the owners of X selections (CLIPBOARD, PRIMARY) offer, read on an X connection of its
// own: every target the owner lists, as bytes. The ICCCM's own targets (TARGETS, MULTIPLE,
// TIMESTAMP, ...) are questions about the selection, not contents, and are left out, as are
// targets whose value is not bytes (window and pixmap ids, atoms).
//
// Blocking, for a worker thread: one deadline bounds all the reading, so an owner that has
// stopped answering costs no more than that; what was not read by then is missing and the
// result says so.
namespace X11SelectionReader {

struct Contents
{
    QList<QPair<QByteArray, QByteArray>> targets; // target name and its bytes, in the owner's order
    bool complete = true; // false when the deadline, the size limit or a lost connection cut it short
};

// Reads each selection ("CLIPBOARD", "PRIMARY") in turn within the deadline. A selection
// without an owner is complete and empty. Without an X display every one is incomplete.
QList<Contents> read(const QList<QByteArray> &selections, QDeadlineTimer deadline);

// At most this many bytes in all are kept of one selection; beyond it the contents are
// incomplete.
inline constexpr qint64 sizeLimit = 256LL * 1024 * 1024;

} // namespace X11SelectionReader
