#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <optional>

// The real wendlow program as a child of a test, with a home and XDG folders of its own (the
// test's bus and desktop). Its log (every com.pardu.wendlow category) is collected line by line.
class WendlowProgram
{
public:
    WendlowProgram();
    ~WendlowProgram();

    static QString binary();

    QString home() const { return m_home.path(); }
    QString configHome() const { return home() + QStringLiteral("/.config"); }
    QString dataHome() const { return home() + QStringLiteral("/.local/share"); }
    QProcessEnvironment &environment() { return m_environment; }

    // A user default written into the program's INI file before it starts.
    void setDefault(const QString &key, const QVariant &value);
    // Setup marked complete, the welcome finished.
    void markSetUp();
    // A tiny speech model stands in for Parakeet V3: "predictable" hears "hello", "wrong-shape"
    // fails every recognition.
    void installTinySpeechModel(const QString &tiny = QStringLiteral("predictable"));

    bool start(const QStringList &arguments = {}, const QString &workingFolder = {});
    // With arguments that are bytes (RawArguments), such as a file name that is not UTF-8.
    bool startWithBytes(const QList<QByteArray> &arguments, const QString &workingFolder = {});
    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // Waits until a log line holds the text; true when it came.
    bool waitForLog(const QString &text, int timeoutMs = 20000);
    bool hasLog(const QString &text);
    QStringList log();
    // Sends a signal and waits for the exit; the exit code, or none when it did not end.
    std::optional<int> stop(int signal, int timeoutMs = 20000);
    std::optional<int> waitForExit(int timeoutMs = 20000);

private:
    void collect();

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QProcess m_process;
    QStringList m_log;
};

// Runs a second copy to its end with the same environment; its exit code, or none.
std::optional<int> runSecondCopy(WendlowProgram &first, const QStringList &arguments, const QString &workingFolder,
                                 QString *errorOutput = nullptr);
