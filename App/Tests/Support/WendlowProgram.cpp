/*
 * Runs the program as a child process in a temporary home and gathers what it prints. The
 * constructor makes the folders and the environment; settings and the speech model are added to
 * them before start or startWithBytes hands the environment over. Output is not gathered in the
 * background: the log and wait methods pull it from the process into m_log. runSecondCopy starts
 * another process in the environment of the first.
 */
#include "WendlowProgram.h"

#include "RawArguments.h"

#include "../../../Packages/WendlowCore/Tests/SpeechKit/Fixtures/TinyModels.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QSettings>

#include <csignal>

WendlowProgram::WendlowProgram()
    : m_environment(QProcessEnvironment::systemEnvironment())
{
    const QString base = m_home.path();
    for (const QString &folder : {QStringLiteral("/.config"), QStringLiteral("/.local/share"), QStringLiteral("/.cache"),
                                  QStringLiteral("/.local/state"), QStringLiteral("/runtime")})
        QDir().mkpath(base + folder);
    // The XDG rules ask that only the owner can enter the runtime folder.
    QFile::setPermissions(base + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_environment.insert(QStringLiteral("HOME"), base);
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), base + QStringLiteral("/.config"));
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), base + QStringLiteral("/.local/share"));
    m_environment.insert(QStringLiteral("XDG_CACHE_HOME"), base + QStringLiteral("/.cache"));
    m_environment.insert(QStringLiteral("XDG_STATE_HOME"), base + QStringLiteral("/.local/state"));
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), base + QStringLiteral("/runtime"));
    m_environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("com.pardu.wendlow.*=true"));
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The variable could otherwise be inherited from the shell that runs the test.
    m_environment.remove(QStringLiteral("WENDLOW_DEMO"));
    // Standard output and error arrive as one stream, so collect has only one channel to read.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

WendlowProgram::~WendlowProgram()
{
    // SIGKILL cannot be ignored, and the child has to be gone before the temporary home is removed
    // with the members.
    if (isRunning())
        stop(SIGKILL, 5000);
}

QString WendlowProgram::binary()
{
    return QStringLiteral(WENDLOW_PROGRAM);
}

void WendlowProgram::setDefault(const QString &key, const QVariant &value)
{
    // The settings object writes its changes when it goes out of scope, so the value is in the
    // file on return.
    QSettings settings(configHome() + QStringLiteral("/com.pardu.wendlow/Wendlow.conf"), QSettings::IniFormat);
    settings.setValue(key, value);
}

void WendlowProgram::markSetUp()
{
    setDefault(QStringLiteral("setupComplete"), true);
    setDefault(QStringLiteral("WendlowWelcomeShown"), true);
}

void WendlowProgram::installTinySpeechModel(const QString &tiny)
{
    const ModelManifest manifest = TinyModels::manifest(tiny);
    const QString manifests = home() + QStringLiteral("/manifests");
    QDir().mkpath(manifests);
    QFile file(manifests + QStringLiteral("/parakeet-v3.json"));
    if (file.open(QIODevice::WriteOnly))
        file.write(manifest.toJson());
    file.close();
    m_environment.insert(QStringLiteral("WENDLOW_SPEECH_MANIFESTS"), manifests);
    // The folder is named after the last part of the repository: "owner/name" gives "name".
    const QString folder = dataHome() + QStringLiteral("/com.pardu.wendlow.speech/speech-models/")
        + manifest.repository.section(QLatin1Char('/'), -1);
    TinyModels::install(tiny, folder);
}

bool WendlowProgram::start(const QStringList &arguments, const QString &workingFolder)
{
    m_process.setProcessEnvironment(m_environment);
    m_process.setWorkingDirectory(workingFolder.isEmpty() ? home() : workingFolder);
    m_process.start(binary(), arguments);
    return m_process.waitForStarted(10000);
}

bool WendlowProgram::startWithBytes(const QList<QByteArray> &arguments, const QString &workingFolder)
{
    const RawArguments raw = RawArguments::of(binary(), arguments);
    m_process.setProcessEnvironment(m_environment);
    m_process.setWorkingDirectory(workingFolder.isEmpty() ? home() : workingFolder);
    m_process.start(raw.program, raw.arguments);
    return m_process.waitForStarted(10000);
}

// Takes whole lines only. A half-written line stays in the process's buffer until its end arrives,
// so hasLog does not see it before.
void WendlowProgram::collect()
{
    while (m_process.canReadLine())
        m_log << QString::fromUtf8(m_process.readLine()).trimmed();
}

QStringList WendlowProgram::log()
{
    collect();
    return m_log;
}

bool WendlowProgram::hasLog(const QString &text)
{
    collect();
    for (const QString &line : std::as_const(m_log))
        if (line.contains(text))
            return true;
    return false;
}

bool WendlowProgram::waitForLog(const QString &text, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!hasLog(text)) {
        // One last look catches lines that came between the previous look and the deadline or the
        // exit.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return hasLog(text);
        // The test's own events go on while it waits, so timers and bus calls in this process are
        // still served.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        m_process.waitForReadyRead(50);
    }
    return true;
}

std::optional<int> WendlowProgram::waitForExit(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (m_process.state() != QProcess::NotRunning) {
        if (deadline.hasExpired())
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        m_process.waitForFinished(50);
    }
    collect();
    // A last line without a line break is left behind by collect and is taken here, once no more
    // can follow.
    const QString rest = QString::fromUtf8(m_process.readAll()).trimmed();
    if (!rest.isEmpty())
        m_log << rest.split(QLatin1Char('\n'));
    // An exit by a signal gives none, just as a timeout does, so stop with SIGKILL returns none
    // even when it worked.
    return m_process.exitStatus() == QProcess::NormalExit ? std::optional<int>(m_process.exitCode()) : std::nullopt;
}

std::optional<int> WendlowProgram::stop(int signal, int timeoutMs)
{
    // A process that has ended has the id 0, and kill with 0 would signal the test's own process
    // group.
    if (m_process.state() == QProcess::NotRunning)
        return waitForExit(0);
    ::kill(pid_t(m_process.processId()), signal);
    return waitForExit(timeoutMs);
}

std::optional<int> runSecondCopy(WendlowProgram &first, const QStringList &arguments, const QString &workingFolder,
                                 QString *errorOutput)
{
    QProcess second;
    second.setProcessEnvironment(first.environment());
    second.setWorkingDirectory(workingFolder);
    second.start(WendlowProgram::binary(), arguments);
    // This blocks without running the test's event loop. A copy that cannot start ends here too,
    // as does one still running after 20 seconds, which is killed.
    if (!second.waitForFinished(20000)) {
        second.kill();
        second.waitForFinished(2000);
        return std::nullopt;
    }
    if (errorOutput)
        *errorOutput = QString::fromUtf8(second.readAllStandardError());
    return second.exitStatus() == QProcess::NormalExit ? std::optional<int>(second.exitCode()) : std::nullopt;
}
