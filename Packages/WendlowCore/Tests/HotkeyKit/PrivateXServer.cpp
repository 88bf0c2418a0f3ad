#include "PrivateXServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

PrivateXServer::PrivateXServer(QStringList screens)
    : m_screens(screens.isEmpty() ? QStringList{QStringLiteral("640x480x24")} : std::move(screens))
{
}

PrivateXServer::~PrivateXServer()
{
    kill();
}

bool PrivateXServer::start()
{
    kill();
    const QString displayFile = m_dir.filePath(QStringLiteral("display-%1").arg(++m_starts));
    QString screens;
    for (qsizetype i = 0; i < m_screens.size(); ++i)
        screens += QStringLiteral(" -screen %1 %2").arg(i).arg(m_screens.at(i));
    // The shell only opens the file the server writes its display number to.
    m_process.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("exec Xvfb -displayfd 3 -nolisten tcp -noreset%1 3>\"$0\"").arg(screens),
                     displayFile});
    if (!m_process.waitForStarted(10000))
        return false;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QFile file(displayFile);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray line = file.readLine().trimmed();
            if (!line.isEmpty() && file.atEnd()) {
                m_displayName = ':' + line;
                return true;
            }
        }
        QThread::msleep(20);
    }
    return false;
}

void PrivateXServer::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}
