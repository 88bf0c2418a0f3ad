#pragma once

#include <QString>
#include <QTemporaryDir>

// The recordings of a run whose history lives in memory only. While the object lives, the
// recordings of failed and cancelled dictations go to a private folder of this run (in
// $XDG_RUNTIME_DIR, else the temporary folder) instead of "Recordings" of the data folder; the
// folder and every recording in it go with the object, as the records go at quit, so that no
// recording outlives its record and none is left for a later sweep. Main thread.
class TemporaryRecordings
{
public:
    TemporaryRecordings();
    ~TemporaryRecordings();
    TemporaryRecordings(const TemporaryRecordings &) = delete;
    TemporaryRecordings &operator=(const TemporaryRecordings &) = delete;

    // False when no such folder could be made: recordings then go where they always go.
    bool isValid() const { return m_folder.isValid(); }
    QString path() const { return m_folder.path(); }

private:
    static QString parentFolder();

    QTemporaryDir m_folder;
};
