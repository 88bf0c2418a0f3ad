#pragma once

#include "Services/UpdateFeed.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>

#include <QNetworkReply>

class QNetworkAccessManager;

// The longest the update server may stay silent, and the longest a whole check may take.
struct UpdateCheckLimits
{
    int timeoutMs = 20000;
    int deadlineMs = 60000;
};

// The software updater: it looks for a newer version in a signed feed and only tells the
// user, by a notice whose action opens the release page; it never downloads or installs
// anything. The feed address and its Ed25519 public key are settings; an empty address (the
// default) means no checks and no network at all. The feed is fetched over https (http only
// from this computer itself), never through a redirect to a less safe address, at most
// UpdateFeed::maxBytes, and nothing of it is read before its signature matched. A check ends
// when the server stays silent for its limits' `timeoutMs`, and in any case `deadlineMs` after it began,
// however slowly the feed arrives; a user's check that finds one running joins it with a
// deadline of its own. A check that fails says so (when the user asked) and is never told as
// "up to date".
// Launches look for updates when automatic checks are on, and so does every day that
// Wendlow keeps running.
class Updater : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { newer, upToDate, failed, untrusted, noAddress };

    static inline const QString feedAddressKey = QStringLiteral("updateFeedAddress");
    static inline const QString publicKeyKey = QStringLiteral("updatePublicKey");
    static inline const QString automaticChecksKey = QStringLiteral("updateAutomaticChecks");
    static constexpr int dailyMs = 24 * 3600 * 1000;

    // The installed version defaults to this build's.
    explicit Updater(const QString &installedVersion = {}, UpdateCheckLimits limits = {}, QObject *parent = nullptr);
    ~Updater() override;

    QString feedAddress() const;
    bool hasAddress() const { return !feedAddress().isEmpty(); }
    QString installedVersion() const { return m_installed; }

    // Once, at launch (never in demo-data mode).
    void start();
    bool isStarted() const { return m_started; }
    // Whether launches look for updates by themselves; absent reads as true.
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);
    // Only once started, and only a newer version is told.
    void checkForUpdatesInBackground();
    // The user asked ("Check for Updates…"): every outcome is told.
    void checkForUpdates();

    bool isChecking() const { return m_reply != nullptr; }
    // Requests for the feed sent since this updater was made.
    int requestsMade() const { return m_requests; }
    // Checks begun since this updater was made, those refused before any request (an address
    // that is not allowed, no valid key) among them; a check that joins a running one is none.
    int checksStarted() const { return m_checks; }

    static QString noAddressText();
    static QString newerText(const QString &available, const QString &installed);
    static QString upToDateText(const QString &installed);
    static QString failedText();
    static QString untrustedText();
    static QString unsafeAddressText();
    static QString releasePageLabel();

Q_SIGNALS:
    // A request for the feed went out.
    void checkStarted(bool userInitiated);
    void checkFinished(Updater::Outcome outcome, bool userInitiated);

private:
    void check(bool userInitiated);
    void finished();
    void conclude(Outcome outcome, const QString &why, const UpdateFeed::Release *release = nullptr);

    QString m_installed;
    bool m_started = false;
    bool m_userWaiting = false;
    int m_requests = 0;
    int m_checks = 0;
    UpdateCheckLimits m_limits;
    QTimer m_deadline;
    bool m_pastDeadline = false;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QUrl m_currentUrl;
    QByteArray m_body;
    bool m_tooLarge = false;
    QTimer m_daily;
};

// The one updater of the application, made on first use without being started.
namespace Updates {
Updater &controller();
}
