/*
 * Runs the share program as a child process and tells its outcome from two signs: the process has
 * ended, or its output holds a line with the failure prefix. Both output channels go into one log,
 * which the waits fill and failure() searches. The waits block in steps of at most 50 ms, so that
 * events are handled in between.
 */
#include "ShareRun.h"

#include "RawArguments.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace {

const QString failurePrefix = QStringLiteral("com.pardu.wendlow.share: Share failed: ");

} // namespace

ShareRun::ShareRun(const QProcessEnvironment &environment, const QString &workingFolder, const QString &program)
{
    m_process.setProgram(program);
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(workingFolder);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

ShareRun::~ShareRun()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ShareRun::start(const QStringList &arguments)
{
    m_process.setArguments(arguments);
    m_process.start();
    return m_process.waitForStarted(5000);
}

bool ShareRun::startWithBytes(const QList<QByteArray> &arguments)
{
    const RawArguments raw = RawArguments::of(m_process.program(), arguments);
    // The process keeps this program from here on, in place of the one given to the constructor.
    m_process.setProgram(raw.program);
    return start(raw.arguments);
}

void ShareRun::read()
{
    m_log += QString::fromUtf8(m_process.readAll());
}

bool ShareRun::waitForOutcome(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Reading comes before the checks, so a failure line from the last step is seen in this
        // round.
        read();
        if (m_process.state() == QProcess::NotRunning || !failure().isEmpty())
            return true;
        // Tested after the outcome, so a timeout of 0 still looks once.
        if (deadline.hasExpired())
            return false;
        m_process.waitForReadyRead(50);
        // Answers over the bus are served by this thread's event loop.
        QCoreApplication::processEvents();
    }
}

bool ShareRun::waitForExit(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        m_process.waitForFinished(50);
        QCoreApplication::processEvents();
    }
    // The loop above does not read, so the output is collected here, after a timeout too.
    read();
    return m_process.state() == QProcess::NotRunning;
}

std::optional<int> ShareRun::exitCode() const
{
    // A program that crashed or was killed has no exit status to report.
    if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return m_process.exitCode();
}

QString ShareRun::failure() const
{
    for (const QString &line : m_log.split(QLatin1Char('\n'))) {
        // The prefix must open the line, and the first such line wins: the prefix followed by
        // "disk full" gives "disk full".
        if (line.startsWith(failurePrefix))
            return line.mid(failurePrefix.size());
    }
    return {};
}
