#pragma once

#include <QByteArray>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>

// One running copy per session, through the session bus name "com.pardu.wendlow" and the
// org.freedesktop.Application interface. The first copy claims the name before it opens
// anything; a second copy hands its files (or a bare activation) to it and exits. Once the
// running copy has begun to quit, it refuses every hand-over with the error `quittingError`.
class SingleInstance : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    static inline const QString serviceName = QStringLiteral("com.pardu.wendlow");
    static inline const QString objectPath = QStringLiteral("/com/pardu/wendlow");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Application");
    // The D-Bus error a quitting copy answers Open, Activate and ActivateAction with.
    static inline const QString quittingError = QStringLiteral("com.pardu.wendlow.Error.Quitting");

    enum class Claim { primary, secondary, noBus };

    explicit SingleInstance(QObject *parent = nullptr);

    // Exports the interface and asks for the name without queueing.
    Claim claim();

    // The quit has begun: the copy exported in this process refuses every hand-over from now on,
    // those already waiting for the event loop included, so that nothing handed over is taken by
    // a copy that is ending. Returns the files of the hand-overs it answered but had not passed
    // on yet (opened() comes from the event loop after the answer), which it passes on no more:
    // their caller was told they were taken, so the quit keeps them. Nothing when none is exported.
    static QList<QUrl> refuseHandOvers();

    // One hand-over (an Open, a command line) brings at most this many files.
    static constexpr qsizetype handOverLimit = 10000;

    static constexpr int forwardTimeoutMs = 5000;

    struct Forwarded
    {
        bool answered = false;
        bool late = false; // no answer within the wait; the running copy may still take the call
        QString problem;
        bool quitting = false; // the running copy is quitting and refused the call
    };
    // From a second copy: files (paths as bytes) become absolute against `workingFolder` and are
    // sent with Open; no files sends Activate. Waits at most `timeoutMs` for the answer.
    static Forwarded forward(const QList<QByteArray> &files, const QByteArray &workingFolder,
                             int timeoutMs = forwardTimeoutMs);
    // The line a second copy prints when the running one did not take what it forwarded.
    static QString notForwardedText(const Forwarded &forwarded, bool files, int timeoutMs = forwardTimeoutMs);
    // File URIs that keep every byte of the paths (NativePath::fileUrl), less those that are
    // nowhere that can be told.
    static QStringList fileUris(const QList<QByteArray> &files, const QByteArray &workingFolder);
    // The local files among the URIs: only absolute file: URIs without a remote host.
    static QList<QUrl> acceptedFiles(const QStringList &uris);

    struct HandOver
    {
        QList<QUrl> files;
        qsizetype leftOut = 0; // URIs beyond the limit, not looked at
    };
    // The accepted files among the first handOverLimit URIs.
    static HandOver handOver(const QStringList &uris);
    // What the user is told when a hand-over brought more than the limit: `taken` files were
    // taken from its first addresses, `leftOut` addresses were not looked at.
    static QString leftOutMessage(qsizetype taken, qsizetype leftOut);

public Q_SLOTS:
    void Activate(const QVariantMap &platformData);
    void Open(const QStringList &uris, const QVariantMap &platformData);
    void ActivateAction(const QString &name, const QVariantList &parameter, const QVariantMap &platformData);

Q_SIGNALS:
    void activated();
    // From the event loop after Open has answered its caller.
    void opened(const QList<QUrl> &files, qsizetype leftOut);

private:
    // True for a call that comes while the copy quits, which is answered with quittingError.
    bool refused(const char *call);

    bool m_refusing = false;
    // Answered hand-overs on their way to opened(), oldest first.
    QList<std::shared_ptr<HandOver>> m_undelivered;
};
