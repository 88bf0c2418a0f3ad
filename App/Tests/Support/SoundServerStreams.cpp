/*
 * Asks the sound server about streams through the pactl program in two ways: a listing of the
 * moment, filtered by this process's id, and a subscription that runs on while its output is
 * gathered and searched.
 */
#include "SoundServerStreams.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace {

int ourStreams(const QString &kind)
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), kind});
    pactl.waitForFinished(5000);
    const QString out = QString::fromUtf8(pactl.readAllStandardOutput());
    // The closing quote belongs to the pattern: without it, process 123 would also match 1234.
    return int(out.count(QStringLiteral("application.process.id = \"%1\"").arg(QCoreApplication::applicationPid())));
}

} // namespace

int ourSinkInputs()
{
    return ourStreams(QStringLiteral("sink-inputs"));
}

int ourRecordStreams()
{
    return ourStreams(QStringLiteral("source-outputs"));
}

NewPlaybackStreams::NewPlaybackStreams()
{
    m_events.start(QStringLiteral("pactl"), {QStringLiteral("subscribe")});
    if (!m_events.waitForStarted(30000))
        return;
    // The subscription itself is not announced: a client that connects after it is.
    const QDeadlineTimer deadline(60000);
    // Each round connects a new client to provoke an event. If none is heard in time, or the
    // subscription ends, m_listening stays false.
    while (!m_listening && !deadline.hasExpired() && m_events.state() == QProcess::Running) {
        QProcess client;
        client.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        client.waitForFinished(30000);
        m_events.waitForReadyRead(1000);
        m_heard += m_events.readAllStandardOutput();
        m_listening = m_heard.contains(" on client #");
    }
}

NewPlaybackStreams::~NewPlaybackStreams()
{
    m_events.kill();
    m_events.waitForFinished(10000);
}

int NewPlaybackStreams::count()
{
    m_heard += m_events.readAllStandardOutput();
    // Searches all the output since the start, so the count never falls and an event split over
    // two reads is still found.
    return int(m_heard.count("Event 'new' on sink-input #"));
}
