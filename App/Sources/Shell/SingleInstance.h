#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

// One running copy per session, through the session bus name "com.pardu.wendlow" and the
// org.freedesktop.Application interface. The first copy claims the name before it opens
// anything; a second copy hands its files (or a bare activation) to it and exits.
class SingleInstance : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    static inline const QString serviceName = QStringLiteral("com.pardu.wendlow");
    static inline const QString objectPath = QStringLiteral("/com/pardu/wendlow");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Application");

    enum class Claim { primary, secondary, noBus };

    explicit SingleInstance(QObject *parent = nullptr);

    // Exports the interface and asks for the name without queueing.
    Claim claim();

    struct Forwarded
    {
        bool answered = false;
        QString problem;
    };
    // From a second copy: files become absolute against `workingFolder` and are sent with
    // Open; no files sends Activate. Waits at most `timeoutMs` for the answer.
    static Forwarded forward(const QStringList &files, const QString &workingFolder, int timeoutMs = 5000);
    static QStringList fileUris(const QStringList &files, const QString &workingFolder);
    // The local files among the URIs: only absolute file: URIs without a remote host.
    static QList<QUrl> acceptedFiles(const QStringList &uris);

public Q_SLOTS:
    void Activate(const QVariantMap &platformData);
    void Open(const QStringList &uris, const QVariantMap &platformData);
    void ActivateAction(const QString &name, const QVariantList &parameter, const QVariantMap &platformData);

Q_SIGNALS:
    void activated();
    // From the event loop after Open has answered its caller.
    void opened(const QList<QUrl> &files);
};
