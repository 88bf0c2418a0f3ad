#pragma once

#include "AudioIntake.h"

#include <functional>

class QMimeData;
class QThreadPool;

// What a drop on the Files page carries, read from its MIME data: file URLs are delivered at
// once; audio or video data is written into a new per-drop folder off the main thread and
// delivered when it is there. Remote URLs are never fetched. (X11 drops have no file promises.)
namespace DropPasteboard {

using Inbox = std::function<QString()>; // a new per-drop folder, or throws
using Deliver = std::function<void(const AudioIntake::Outcome &outcome)>;

// Runs on the main thread; `deliver` is always called on the main thread. Returns whether the
// drop held local file URLs or audio or video data; when it returns false nothing was
// delivered and `inbox` was not called.
bool read(const QMimeData *mimeData, const Inbox &inbox, const Deliver &deliver);

// The drop as one item for AudioIntake::files, for drops that read() did not take.
QList<AudioIntake::Item> items(const QMimeData *mimeData);

// The one thread on which dropped data is written to disk.
QThreadPool *workQueue();

} // namespace DropPasteboard
