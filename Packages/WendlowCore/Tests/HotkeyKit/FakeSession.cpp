/*
 * Writes start, stop and cancel requests into calls before checking the phase, so refused ones are
 * listed too. holdToTalkEnded() is listed only when it turns a listening session into a toggle
 * one, which then keeps listening.
 */
#include "FakeSession.h"

void FakeSession::start(StartedBy startedBy)
{
    calls.append(startedBy == StartedBy::toggle ? QStringLiteral("start toggle") : QStringLiteral("start holdToTalk"));
    if (m_phase != Phase::idle || refuseStarts)
        return;
    m_phase = Phase::listening;
    m_startedBy = startedBy;
}

void FakeSession::stop()
{
    calls.append(QStringLiteral("stop"));
    if (m_phase == Phase::listening)
        m_phase = Phase::transcribing;
}

void FakeSession::cancel()
{
    calls.append(QStringLiteral("cancel"));
    if (m_phase != Phase::idle && m_phase != Phase::inserting)
        m_phase = Phase::idle;
}

void FakeSession::holdToTalkEnded()
{
    if (m_phase == Phase::listening && m_startedBy == StartedBy::holdToTalk) {
        m_startedBy = StartedBy::toggle;
        calls.append(QStringLiteral("now toggle"));
    }
}
