/*
 * Fetches the update feed, compares its version with the installed one and reports the outcome by
 * notice, log and signal. The daily timer and the user's request both end in check(), which runs
 * one request at a time. The reply's signals limit redirects and size, finished() judges the
 * answer, and conclude() closes each check that check() began. m_userWaiting tells whether someone
 * asked, and so whether a failure or an up-to-date result is shown or just logged.
 */
#include "Services/Updater.h"

#include "Store/Defaults.h"
#include "Surfaces/Notice.h"
#include "TextKit/AppVersion.h"
#include "Utils/Log.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

Updater::Updater(const QString &installedVersion, UpdateCheckLimits limits, QObject *parent)
    : QObject(parent)
    , m_installed(installedVersion.isEmpty() ? AppVersion::current().version : installedVersion)
    , m_limits(limits)
{
    m_deadline.setSingleShot(true);
    // Bounds the whole fetch, while the request's transfer timeout concerns a stalled transfer.
    // The flag is set before abort(), because abort() emits finished() and the reason must be
    // known by then.
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        if (!m_reply)
            return;
        m_pastDeadline = true;
        m_reply->abort();
    });
    m_daily.setInterval(dailyMs);
    connect(&m_daily, &QTimer::timeout, this, [this] {
        // The setting is read at each tick, so a change takes effect without restarting the timer.
        if (automaticallyChecksForUpdates())
            checkForUpdatesInBackground();
    });
}

Updater::~Updater()
{
    if (m_reply)
        m_reply->abort();
}

QString Updater::feedAddress() const
{
    return Defaults::shared().string(feedAddressKey).value_or(QString()).trimmed();
}

void Updater::start()
{
    // A second start would restart the daily interval and put off the next check.
    if (m_started)
        return;
    m_started = true;
    m_daily.start();
}

bool Updater::automaticallyChecksForUpdates() const
{
    return Defaults::shared().boolValue(automaticChecksKey).value_or(true);
}

void Updater::setAutomaticallyChecksForUpdates(bool on)
{
    Defaults::shared().setBool(automaticChecksKey, on);
}

void Updater::checkForUpdatesInBackground()
{
    // The automatic setting isn't looked at here; the daily timer tests it before calling.
    if (m_started && hasAddress())
        check(false);
}

void Updater::checkForUpdates()
{
    if (!hasAddress()) {
        Notice::show(noAddressText());
        Q_EMIT checkFinished(Outcome::noAddress, true);
        return;
    }
    check(true);
}

void Updater::check(bool userInitiated)
{
    // Set before the test for a running check, so a background check under way also reports to the
    // user. A background call never clears it.
    if (userInitiated)
        m_userWaiting = true;
    if (m_reply) {
        // The running check answers both, within the whole time from the user's request.
        if (userInitiated)
            m_deadline.start(m_limits.deadlineMs);
        return;
    }
    // Counts the checks that stop at the address or key too; m_requests counts those that reach
    // the network. The early stops emit checkFinished without a checkStarted.
    ++m_checks;
    const QUrl address(feedAddress(), QUrl::StrictMode);
    if (!UpdateFeed::isAllowedAddress(address)) {
        conclude(Outcome::failed, QStringLiteral("the feed address is not https"));
        return;
    }
    if (!UpdateFeed::publicKey(Defaults::shared().string(publicKeyKey).value_or(QString()).trimmed())) {
        // Without a key nothing fetched could be trusted, so nothing is fetched.
        conclude(Outcome::untrusted, QStringLiteral("no valid public key"));
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(address);
    // Under this policy a redirect waits until redirectAllowed is emitted, so the handler below
    // can refuse it before the target is contacted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(m_limits.timeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Wendlow/") + m_installed);
    // State of the previous check is cleared before the request starts, or an old size or deadline
    // flag would fail the new one.
    m_body.clear();
    m_tooLarge = false;
    m_pastDeadline = false;
    m_currentUrl = address;
    ++m_requests;
    qCInfo(logApp, "Update check (%s)", m_userWaiting ? "asked" : "background");
    Q_EMIT checkStarted(m_userWaiting);
    m_reply = m_network->get(request);
    m_deadline.start(m_limits.deadlineMs);
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::redirected, this, [this, reply](const QUrl &target) {
        // A target may be relative, so it is resolved against the address reached so far. Keeping
        // that address up to date means each hop is judged against the one before it, not the
        // first.
        const QUrl next = m_currentUrl.resolved(target);
        if (!UpdateFeed::isAllowedRedirect(m_currentUrl, next)) {
            qCWarning(logApp, "Update check: redirect to a less safe address refused");
            reply->abort();
            return;
        }
        m_currentUrl = next;
        Q_EMIT reply->redirectAllowed();
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        // Refuses an oversized feed by its announced length. The count in readyRead covers a
        // length that is absent or too low.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > UpdateFeed::maxBytes) {
            m_tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        // Reads at most one byte past the limit, enough to notice the excess. With 65000 bytes
        // held and a limit of 65536, it takes up to 537, and a total of 65537 is refused.
        m_body += reply->read(UpdateFeed::maxBytes + 1 - m_body.size());
        if (m_body.size() > UpdateFeed::maxBytes) {
            m_tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, &Updater::finished);
}

void Updater::finished()
{
    QNetworkReply *reply = m_reply;
    // Cleared first, so a slot of checkFinished can begin a new check and a repeated call returns
    // at once.
    m_reply = nullptr;
    if (!reply)
        return;
    // Deleted later because this runs inside the reply's own signal.
    reply->deleteLater();
    m_deadline.stop();
    // Both flags are tested before the reply's error, which after an abort would only say that the
    // operation was cancelled.
    if (m_pastDeadline) {
        conclude(Outcome::failed, QStringLiteral("no whole answer within %1 s").arg(m_limits.deadlineMs / 1000.0));
        return;
    }
    if (m_tooLarge) {
        conclude(Outcome::failed, QStringLiteral("the feed is larger than allowed"));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        conclude(Outcome::failed, reply->errorString());
        return;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        conclude(Outcome::failed, QStringLiteral("HTTP status %1").arg(status));
        return;
    }
    // Picks up what is still unread in the reply, under the same limit.
    m_body += reply->read(UpdateFeed::maxBytes + 1 - m_body.size());
    if (m_body.size() > UpdateFeed::maxBytes) {
        conclude(Outcome::failed, QStringLiteral("the feed is larger than allowed"));
        return;
    }
    const auto read = UpdateFeed::read(m_body, Defaults::shared().string(publicKeyKey).value_or(QString()));
    if (const auto *problem = std::get_if<UpdateFeed::Problem>(&read)) {
        // Key and signature problems mean the origin is unproven. The remaining problems lie in
        // content whose signature matched, so they count as plain failures.
        const bool untrusted = *problem == UpdateFeed::Problem::notSigned || *problem == UpdateFeed::Problem::badSignature
            || *problem == UpdateFeed::Problem::noKey || *problem == UpdateFeed::Problem::badKey;
        conclude(untrusted ? Outcome::untrusted : Outcome::failed, UpdateFeed::describe(*problem));
        return;
    }
    const auto &release = std::get<UpdateFeed::Release>(read);
    const auto installed = UpdateFeed::parseVersion(m_installed);
    // An installed version outside the strict form falls back to its leading numbers: 1.4.0-beta
    // counts as 1.4.0, so a feed with 1.4.0 is not newer but 1.4.1 is.
    const QVersionNumber current = installed ? *installed : QVersionNumber::fromString(m_installed);
    if (UpdateFeed::compare(release.version, current) > 0)
        conclude(Outcome::newer, QString(), &release);
    else
        conclude(Outcome::upToDate, QString());
}

void Updater::conclude(Outcome outcome, const QString &why, const UpdateFeed::Release *release)
{
    // Taken and cleared before anything is shown or emitted, so a check begun from a slot doesn't
    // inherit this request.
    const bool asked = m_userWaiting;
    m_userWaiting = false;
    switch (outcome) {
    case Outcome::newer: {
        qCInfo(logApp, "Update check: %s is available", qPrintable(release->versionText));
        // Copied for the button, which may be pressed after the release is gone.
        const QUrl page = release->releasePage;
        Notice::show(newerText(release->versionText, m_installed),
                     Notice::Action{releasePageLabel(), [page] { QDesktopServices::openUrl(page); }});
        break;
    }
    case Outcome::upToDate:
        qCInfo(logApp, "Update check: up to date");
        if (asked)
            Notice::show(upToDateText(m_installed));
        break;
    case Outcome::failed:
    case Outcome::untrusted:
        qCWarning(logApp, "Update check failed: %s", qPrintable(why));
        if (asked) {
            // An unusable address gets its own text, since advice to check the connection wouldn't
            // help.
            const bool unsafe = !UpdateFeed::isAllowedAddress(QUrl(feedAddress(), QUrl::StrictMode));
            Notice::show(unsafe ? unsafeAddressText() : outcome == Outcome::untrusted ? untrustedText() : failedText());
        }
        break;
    // checkForUpdates() reports this outcome itself, so nothing is shown here.
    case Outcome::noAddress:
        break;
    }
    Q_EMIT checkFinished(outcome, asked);
}

QString Updater::noAddressText()
{
    return QStringLiteral("This copy of Wendlow has no update address, so it never looks for updates.");
}

QString Updater::newerText(const QString &available, const QString &installed)
{
    return QStringLiteral("Wendlow %1 is available. You have %2.").arg(available, installed);
}

QString Updater::upToDateText(const QString &installed)
{
    return QStringLiteral("Wendlow is up to date. You have the newest version, %1.").arg(installed);
}

QString Updater::failedText()
{
    return QStringLiteral("Wendlow couldn’t check for updates. Check your connection and try again later.");
}

QString Updater::untrustedText()
{
    return QStringLiteral("Wendlow couldn’t confirm the update information came from its makers, so it ignored it.");
}

QString Updater::unsafeAddressText()
{
    return QStringLiteral("The update address isn’t a secure (https) address, so Wendlow doesn’t use it.");
}

QString Updater::releasePageLabel()
{
    return QStringLiteral("See What’s New");
}

namespace Updates {

Updater &controller()
{
    // Created on first use and never deleted, so its destructor doesn't run at exit.
    static Updater *updater = new Updater;
    return *updater;
}

} // namespace Updates
