#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// One run of the real wendlow-share program. A run ends by itself once Wendlow has the files;
// on a failure its window stays open with the message, which the program also logs (at the
// debug level, which the environments of the tests' programs turn on).
class ShareRun
{
public:
    // Runs the share program of the build, or another copy of it.
    ShareRun(const QProcessEnvironment &environment, const QString &workingFolder,
             const QString &program = QStringLiteral(WENDLOW_SHARE_PROGRAM));
    ~ShareRun();

    bool start(const QStringList &arguments);
    // With arguments that are bytes (RawArguments), such as a file name that is not UTF-8.
    bool startWithBytes(const QList<QByteArray> &arguments);
    // Waits until the program has ended or shown a failure; false on timeout.
    bool waitForOutcome(int timeoutMs = 20000);
    // The exit status once it has ended by itself.
    std::optional<int> exitCode() const;
    // The failure shown, empty while there is none.
    QString failure() const;
    QString log() const { return m_log; }
    qint64 processId() const { return m_process.processId(); }
    bool waitForExit(int timeoutMs = 10000);

private:
    void read();

    QProcess m_process;
    QString m_log;
};
