/*
 * Deletes a dictation at once but holds back the removal of its recording until an undo window
 * ends. The timer runs check, which finishes or waits again; undo and finish both end in close,
 * and after that m_open turns further calls into no-ops.
 */
#include "Pages/PendingDeletion.h"

#include "Store/AudioFiles.h"
#include "Store/ModelContext.h"
#include "Utils/Clock.h"

PendingDeletion::PendingDeletion(ModelContext &context, Dictation &record, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_snapshot{{record.id(), record.date(), record.text(), record.originalText(), record.status(),
                  record.audioFileName(), record.duration()},
                 record.statusRaw()}
    , m_window(Clock::monotonicMs())
{
    m_timer.setSingleShot(true);
    // The timer runs on the same awake time as the window: it fires when the window is over.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PendingDeletion::check);
    // The snapshot was filled before this, so undo does not need the removed record.
    m_context.remove(&record);
    m_saved = m_context.save();
    arm();
}

PendingDeletion::~PendingDeletion() = default;

void PendingDeletion::arm()
{
    m_timer.start(int(m_window.remainingMs(Clock::monotonicMs())));
}

void PendingDeletion::check()
{
    if (!m_open)
        return;
    if (m_window.isOver(Clock::monotonicMs()))
        finish();
    else
        arm();
}

void PendingDeletion::finish()
{
    if (!m_open)
        return;
    // Saves again only if the first save failed; if this one fails too, the recording stays.
    m_saved = m_saved || m_context.save();
    if (m_saved)
        AudioFiles::remove(m_snapshot.fields.audioFileName);
    close();
}

void PendingDeletion::undo()
{
    if (!m_open)
        return;
    auto *record = new Dictation(m_snapshot.fields);
    record->setStatusRaw(m_snapshot.statusRaw);
    m_context.insert(record);
    m_context.save();
    close();
}

void PendingDeletion::close()
{
    m_timer.stop();
    m_open = false;
    // Sent last, so a slot already sees the window as closed.
    Q_EMIT closed();
}
