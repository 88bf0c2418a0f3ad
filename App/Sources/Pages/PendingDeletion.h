#pragma once

#include "Pages/UndoWindow.h"
#include "Store/Dictation.h"

#include <QObject>
#include <QTimer>

class ModelContext;

// One dictation deleted with a chance to undo. The record leaves the store at once; its
// recording stays on disk until the undo window closes, and goes then only when the deletion
// has been saved, so a store that cannot be written never loses a recording whose record it
// still holds. The window runs on its own after the History page is gone.
class PendingDeletion : public QObject
{
    Q_OBJECT

public:
    // The values of the deleted record, kept to bring it back under its old id.
    struct Snapshot
    {
        Dictation::Fields fields;
        QString statusRaw;
    };

    // Deletes the record and saves (a failed save is tried again when the window closes).
    PendingDeletion(ModelContext &context, Dictation &record, QObject *parent = nullptr);
    ~PendingDeletion() override;

    const Snapshot &snapshot() const { return m_snapshot; }
    bool isOpen() const { return m_open; }

    // Puts the record back with all its values and saves; the window closes.
    void undo();
    // Closes the window: the recording is removed once the deletion is saved.
    void finish();
    // What the timer runs: finishes when the window is over, else waits for the rest of it.
    void check();

Q_SIGNALS:
    void closed();

private:
    void close();
    void arm();

    ModelContext &m_context;
    Snapshot m_snapshot;
    UndoWindow m_window;
    QTimer m_timer;
    bool m_saved = false;
    bool m_open = true;
};
