#pragma once

#include "Utils/OpenFolder.h"

#include <QString>
#include <QTemporaryDir>

// The recordings of a run whose history lives in memory only. While the object lives, the
// recordings of failed and cancelled dictations go to a private folder of this run (in
// $XDG_RUNTIME_DIR, else the temporary folder) instead of "Recordings" of the data folder; the
// folder and every recording in it go with the object, as the records go at quit, so that no
// recording outlives its record and none is left for a later sweep. Main thread.
//
// The run holds its folder by a lock for as long as it lives; the kernel lets go of it when the
// process ends however it ends, so a folder whose lock can be taken belongs to no running copy.
class TemporaryRecordings
{
public:
    TemporaryRecordings();
    ~TemporaryRecordings();
    TemporaryRecordings(const TemporaryRecordings &) = delete;
    TemporaryRecordings &operator=(const TemporaryRecordings &) = delete;

    // False when no such folder could be made: recordings then go where they always go.
    bool isValid() const { return m_held; }
    QString path() const { return m_folder.path(); }

    // Removes the folders that earlier runs left behind (killed, crashed, cut off from their
    // desktop) wherever runs make them, both $XDG_RUNTIME_DIR and the temporary folder: those
    // of this user, of a run folder's name, that are folders themselves (a link is never
    // followed) and that no running copy holds; with the regular files in them. For the launch,
    // whatever the store.
    static void removeAbandoned();

    // "wendlow-recordings-" and six letters or digits, the names runs give their folders.
    static bool isRunFolderName(const QString &name);

private:
    bool hold();

    // Declared before the folder, so that the lock goes only once the folder is removed.
    OpenFolder m_hold;
    QTemporaryDir m_folder;
    bool m_held = false;
};
