#pragma once

#include <QObject>
#include <QString>

// The software updater: it looks for a newer version in a signed feed and only tells the
// user; it never downloads or installs anything. The feed address and its public key are
// settings; an empty address (the default) means no checks and no network at all.
class Updater : public QObject
{
    Q_OBJECT

public:
    static inline const QString feedAddressKey = QStringLiteral("updateFeedAddress");
    static inline const QString publicKeyKey = QStringLiteral("updatePublicKey");
    static inline const QString automaticChecksKey = QStringLiteral("updateAutomaticChecks");

    explicit Updater(QObject *parent = nullptr);

    QString feedAddress() const;
    bool hasAddress() const { return !feedAddress().isEmpty(); }

    // Once, at launch (never in demo-data mode).
    void start();
    bool isStarted() const { return m_started; }
    // Whether launches look for updates by themselves; absent reads as true.
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);
    void checkForUpdatesInBackground();
    // The user asked ("Check for Updates…").
    void checkForUpdates();

    int checksStarted() const { return m_checks; }

    static QString noAddressText();

Q_SIGNALS:
    void checkStarted(bool userInitiated);

private:
    void check(bool userInitiated);

    bool m_started = false;
    int m_checks = 0;
};

// The one updater of the application, made on first use without being started.
namespace Updates {
Updater &controller();
}
