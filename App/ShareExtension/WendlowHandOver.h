#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// Hands files to Wendlow: to the running copy through Open of its org.freedesktop.Application
// interface when its name has an owner on the bus, else by starting the installed program
// with the files. It only asks; the files then belong to Wendlow.
class WendlowHandOver : public QObject
{
    Q_OBJECT

public:
    static inline const QString serviceName = QStringLiteral("com.pardu.wendlow");
    static inline const QString objectPath = QStringLiteral("/com/pardu/wendlow");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Application");

    // How an open ended: Wendlow took the files (it answered Open, or it was started with
    // them), it did not take them, or a running copy did not answer within the wait (the call
    // stays with it, so it may still take them when it answers).
    enum class Answer { opened, notOpened, noAnswer };
    Q_ENUM(Answer)

    explicit WendlowHandOver(const QDBusConnection &bus, QObject *parent = nullptr);

    // Asks once; done() follows, always after this call has returned.
    void open(const QList<QUrl> &files);
    // How long the answer to Open is awaited; the bus's default (25 s) unless set.
    void setReplyTimeout(int milliseconds) { m_replyTimeoutMs = milliseconds; }

    // The wendlow program beside this one, else the one on PATH; empty when there is none.
    static QString wendlowApp();
    // What the program is started with: every file after "--", so none is read as an option.
    static QStringList launchArguments(const QList<QUrl> &files);

Q_SIGNALS:
    void done(WendlowHandOver::Answer answer);

private:
    void callOpen(const QList<QUrl> &files);
    void launch(const QList<QUrl> &files);
    bool isRunning() const;

    QDBusConnection m_bus;
    int m_replyTimeoutMs = -1;
};
