/*
 * Runs one of two target programs as a child process and talks to it in single lines over its
 * standard input and output. `start` launches it with the accessibility and X11 settings in its
 * environment, then waits for its "ready" line and for its window to come to the front. After that
 * `focus`, `set` and `get` all go through `command`, which writes one line and takes the next line
 * read as its answer, so `start` has to come first and answers are matched to commands by order
 * alone.
 */
#include "TargetProgram.h"

#include "DesktopTest.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcessEnvironment>
#include <QTimer>
#include <QUrl>

TargetProgram::TargetProgram(Kind kind, const QString &title) : m_kind(kind), m_title(title) {}

TargetProgram::~TargetProgram()
{
    // End of input is the Qt target's signal to quit, so closing the channel is tried first and
    // killing is left for a target still running after three seconds.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

QString TargetProgram::kindName(Kind kind)
{
    return kind == Kind::qt ? QStringLiteral("qt") : QStringLiteral("gtk");
}

bool TargetProgram::start()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("0"));
    environment.insert(QStringLiteral("GTK_MODULES"), QStringLiteral("gail:atk-bridge"));
    environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("x11"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (m_kind == Kind::qt)
        m_process.start(QStringLiteral(INSERTKIT_QT_TARGET), {m_title});
    else
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(INSERTKIT_GTK_TARGET), m_title});
    if (!m_process.waitForStarted(10000))
        return false;
    if (readLine(20000) != "ready")
        return false;
    // The window manager focuses a new window once it is mapped, which may come after "ready":
    // wait for that, so it does not take the focus later from a window a test activated.
    DesktopTest::waitUntil([this] { return DesktopTest::frontmostProcess() == processId(); }, 10000);
    return true;
}

QByteArray TargetProgram::readLine(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        // Looked at only while no whole line is buffered, so an answer written just before the
        // target exited is still returned.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return QByteArray();
        // Keep this process's own event loop going: it may own the clipboard the target reads.
        QEventLoop loop;
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
        QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
        // Bounds each pass to 50 ms, so the deadline is checked again even when neither signal
        // comes. A line that arrives in parts simply takes another pass.
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return m_process.readLine().trimmed();
}

QByteArray TargetProgram::command(const QByteArray &line)
{
    m_process.write(line + '\n');
    return readLine(10000);
}

QByteArray TargetProgram::encoded(const QString &text)
{
    // Keeps spaces and line ends out of the text, because a command is split at spaces and ends at
    // the line end: "a b" travels as "a%20b".
    return QUrl::toPercentEncoding(text);
}

bool TargetProgram::focus(const QByteArray &widget)
{
    return command("focus " + widget) == "ok";
}

bool TargetProgram::set(const QByteArray &widget, const QString &text)
{
    return command("set " + widget + ' ' + encoded(text)) == "ok";
}

QString TargetProgram::get(const QByteArray &widget)
{
    const QByteArray answer = command("get " + widget);
    if (!answer.startsWith("value"))
        return QStringLiteral("<no answer>");
    // Skips "value " with its space, six characters. For an empty text `readLine` has trimmed the
    // answer to "value", and `mid(6)` past its end gives an empty text.
    return QUrl::fromPercentEncoding(answer.mid(6));
}
