/*
 * Runs the clipboard owner as a child process and talks to it over pipes: its output brings a
 * "ready" line and then one line per request, and closing its input comes first when ending it.
 * Start must succeed before requests are read, since it consumes the first line.
 */
#include "ClipboardOwnerProgram.h"

#include "DesktopTest.h"

ClipboardOwnerProgram::ClipboardOwnerProgram(const QString &text, const QString &html) : m_arguments{text}
{
    if (!html.isEmpty())
        m_arguments << html;
}

ClipboardOwnerProgram::~ClipboardOwnerProgram()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ClipboardOwnerProgram::start()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(INSERTKIT_CLIPBOARD_OWNER), m_arguments);
    if (!m_process.waitForStarted(30000))
        return false;
    // The event loop runs meanwhile: the test process may be asked for the clipboard it held.
    if (!DesktopTest::waitUntil([this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                                60000))
        return false;
    // A child that exited without output gives an empty line here, and so false.
    return m_process.readLine().trimmed() == "ready";
}

QStringList ClipboardOwnerProgram::requests()
{
    // Only complete lines are taken; "request STRING" adds "STRING" to those gathered by earlier
    // calls.
    while (m_process.canReadLine()) {
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("request "))
            m_requests << QString::fromUtf8(line.mid(8));
    }
    return m_requests;
}
