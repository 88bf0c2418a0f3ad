#include "DownloadProblem.h"

#include "ModelLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QStorageInfo>

#include <cerrno>

namespace {

QString gigabytes(qint64 bytes)
{
    const double value = double(bytes) / 1000000000.0;
    return value < 10 ? QString::asprintf("%.1f GB", value) : QString::asprintf("%.0f GB", value);
}

} // namespace

DownloadProblem::DownloadProblem(const DownloadError &error)
    : m_kind(classify(error))
{
}

DownloadProblem::DownloadProblem(const SpeechFailure &failure)
    : m_kind(failure.cause() ? classify(*failure.cause()) : unknown)
{
}

DownloadProblem::Kind DownloadProblem::classify(const DownloadError &error)
{
    using Domain = DownloadError::Domain;
    switch (error.domain) {
    case Domain::offline:
        return noInternet;
    case Domain::network:
        switch (error.code) {
        // Connection dropped, no network session, network access turned off.
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
            return noInternet;
        // Name or connection failures, time-outs, TLS failures, proxies, bad answers.
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::TimeoutError:
        case QNetworkReply::SslHandshakeFailedError:
        case QNetworkReply::InsecureRedirectError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::ProtocolFailure:
            return libraryUnreachable;
        default:
            break;
        }
        break;
    case Domain::http:
        return libraryUnreachable;
    case Domain::file:
        if (error.code == DownloadError::cannotCreateFile || error.code == DownloadError::cannotWriteToFile)
            return diskFull;
        break;
    case Domain::posix:
        if (error.code == ENOSPC)
            return diskFull;
        break;
    case Domain::verification:
    case Domain::cancelled:
    case Domain::address:
        break;
    }
    return error.underlying ? classify(*error.underlying) : unknown;
}

QString DownloadProblem::message(const QString &button) const
{
    switch (m_kind) {
    case noInternet:
        return QStringLiteral("Your computer isn’t connected to the internet. Connect, then click %1.").arg(button);
    case libraryUnreachable:
        return QStringLiteral("Wendlow couldn’t reach the model library (%1). Some school and work networks "
                              "block it. Try another network, such as a phone hotspot, then click %2.")
            .arg(ModelLibrary::hostName(), button);
    case diskFull:
        return QStringLiteral("Your computer ran out of space during the download. Free up some space, then click %1.")
            .arg(button);
    case notEnoughSpace:
        return QStringLiteral("This download needs about %1 free, and your computer has %2. Free up some space, "
                              "then click %3.")
            .arg(gigabytes(m_needed), gigabytes(m_available), button);
    case unknown:
        break;
    }
    return QStringLiteral("The download didn’t finish. Click %1. If it keeps failing, email %2.")
        .arg(button, ModelLibrary::supportAddress());
}

QString DownloadProblem::description() const
{
    switch (m_kind) {
    case notEnoughSpace:
        return QStringLiteral("notEnoughSpace(needed: %1, available: %2)").arg(m_needed).arg(m_available);
    case noInternet:
        return QStringLiteral("noInternet");
    case libraryUnreachable:
        return QStringLiteral("libraryUnreachable");
    case diskFull:
        return QStringLiteral("diskFull");
    case unknown:
        break;
    }
    return QStringLiteral("unknown");
}

std::optional<qint64> DownloadProblem::availableSpace(const QString &path)
{
    QString existing = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return std::nullopt;
        existing = parent;
    }
    const QStorageInfo storage(existing);
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    const qint64 available = storage.bytesAvailable();
    if (available < 0)
        return std::nullopt;
    return available;
}

std::optional<DownloadProblem> DownloadProblem::spaceCheck(qint64 needed, std::optional<qint64> available)
{
    if (!available || *available >= needed)
        return std::nullopt;
    return makeNotEnoughSpace(needed, *available);
}
