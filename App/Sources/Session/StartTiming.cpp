/*
 * Keeps the times of the latest trigger and what followed it in file-wide variables, and works out
 * the delays and the log line from them. trigger() comes first, as it clears the marks of the
 * dictation before. The first-audio time is atomic because the recorder's audio thread writes it.
 */
#include "Session/StartTiming.h"

#include "Utils/Log.h"

#include <QTimer>

#include <chrono>

namespace StartTiming {

namespace {

double triggerAt = 0;
double toneAt = 0;
std::atomic<double> firstAudioAt{0};
std::optional<MicStartReport> micStart;

QString milliseconds(double from, double to)
{
    // From 12.0 to 12.25 reads "250 ms"; a `to` of 0 was not marked and reads "none".
    if (!(to > 0))
        return QStringLiteral("none");
    return QString::asprintf("%.0f ms", (to - from) * 1000.0);
}

void report()
{
    if (const auto text = line(triggerAt, toneAt, firstAudioAt.load(), micStart))
        qCInfo(logStartTiming).noquote() << *text;
}

} // namespace

double uptime()
{
    // The system's monotonic clock counts from boot, so it is never 0 here.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void trigger()
{
    triggerAt = uptime();
    toneAt = 0;
    firstAudioAt.store(0);
    micStart.reset();
    // The report reads the variables when the timer fires, so marks set within the three seconds
    // are in it.
    QTimer::singleShot(3000, [] { report(); });
}

std::optional<double> toneDelay()
{
    if (!(triggerAt > 0) || !(toneAt > 0))
        return std::nullopt;
    return toneAt - triggerAt;
}

std::optional<double> firstAudioDelay()
{
    const double firstAudio = firstAudioAt.load();
    if (!(triggerAt > 0) || !(firstAudio > 0))
        return std::nullopt;
    return firstAudio - triggerAt;
}

void markTone()
{
    toneAt = uptime();
}

void setMicStart(const MicStartReport &report)
{
    micStart = report;
}

void markFirstAudio()
{
    double expected = 0;
    // Stores the time only while 0 is held, in one atomic step, so later buffers cannot move it.
    firstAudioAt.compare_exchange_strong(expected, uptime());
}

std::optional<QString> line(double trigger, double tone, double firstAudio, const std::optional<MicStartReport> &mic)
{
    if (!(trigger > 0))
        return std::nullopt;
    return QStringLiteral("start timing: tone fired after %1, first audio captured after %2%3")
        .arg(milliseconds(trigger, tone), milliseconds(trigger, firstAudio),
             mic ? QStringLiteral("; ") + mic->summary() : QString());
}

} // namespace StartTiming
