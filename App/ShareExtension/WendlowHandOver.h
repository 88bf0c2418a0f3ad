#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// Hands files to Wendlow: to the running copy through Open of its org.freedesktop.Application
// interface when its name has an owner on the bus, else by starting the installed program and
// handing them to it through Open once it has taken its name. It only asks; the files then
// belong to Wendlow.
class WendlowHandOver : public QObject
{
    Q_OBJECT

public:
    static inline const QString serviceName = QStringLiteral("com.pardu.wendlow");
    static inline const QString objectPath = QStringLiteral("/com/pardu/wendlow");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Application");
    // The error a quitting Wendlow answers Open with.
    static inline const QString quittingError = QStringLiteral("com.pardu.wendlow.Error.Quitting");

    // How long a Wendlow this starts has to take its name on the bus: as long as the bus waits
    // for an answer.
    static constexpr int startTimeoutMs = 25000;

    // How an open ended: Wendlow took the files (it answered Open), it did not take them, a
    // running copy did not answer within the wait (the call stays with it, so it may still take
    // them when it answers), the running copy is quitting and refused them, or the Wendlow this
    // started ended or did not take its name within startTimeoutMs.
    enum class Answer { opened, notOpened, noAnswer, quitting, notStarted };
    Q_ENUM(Answer)

    explicit WendlowHandOver(const QDBusConnection &bus, QObject *parent = nullptr);

    // Asks once; done() follows, always after this call has returned.
    void open(const QList<QUrl> &files);
    // How long the answer to Open is awaited; the bus's default (25 s) unless set.
    void setReplyTimeout(int milliseconds) { m_replyTimeoutMs = milliseconds; }
    void setStartTimeout(int milliseconds) { m_startTimeoutMs = milliseconds; }

    // The wendlow program beside this one, else the one on PATH; empty when there is none.
    static QString wendlowApp();
    // What the program is started with when there is no bus to hand the files over on: every
    // file after "--", so none is read as an option.
    static QStringList launchArguments(const QList<QUrl> &files);

Q_SIGNALS:
    void done(WendlowHandOver::Answer answer);

private:
    void callOpen(const QList<QUrl> &files);
    void launch(const QList<QUrl> &files);
    // The Wendlow that was started has taken its name (no problem), or ended or ran out of time.
    void startSettled(const QList<QUrl> &files, const char *problem);
    // Reported from the event loop, as an answer over the bus is.
    void finish(Answer answer);
    bool isRunning() const;

    QDBusConnection m_bus;
    int m_replyTimeoutMs = -1;
    int m_startTimeoutMs = startTimeoutMs;
    // While a started Wendlow is awaited: the parent of the watches on its name, its end and
    // the time, which goes once one of them has fired.
    QObject *m_start = nullptr;
};
