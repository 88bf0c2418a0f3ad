/*
 * Turns a low-level download failure into one of a few kinds a user can act on, and that kind into
 * text. The public constructors hand the error to classified(), which follows the chain of
 * underlying errors until one of them settles the kind; message() then words the kind for the user
 * and description() for the log. Apart from that path, spaceCheck() compares a needed size with
 * the free space it is given, as availableSpace() measures it, and yields the kind that carries
 * byte counts.
 */
#include "DownloadProblem.h"

#include "ModelLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QStorageInfo>

#include <cerrno>

namespace {

// Gigabytes with one decimal below 10 GB, whole ones from there. The space needed is rounded
// up and the space available down, so a refused download never reads as if both were equal.
enum class Rounding { up, down };

// Counts in units of 0.1 GB or 1 GB using integers, so no floating-point rounding can blur the
// direction asked for. 3,500,000,000 rounded up is 35 tenths, "3.5 GB"; 3,499,999,999 rounded down
// is 34 tenths, "3.4 GB". The format is chosen before rounding, so 9,999,999,999 rounded up reads
// "10.0 GB".
QString gigabytes(qint64 bytes, Rounding rounding)
{
    // A negative count would put a minus sign into the digit after the point.
    bytes = qMax<qint64>(bytes, 0);
    const bool tenths = bytes < 10000000000;
    const qint64 unit = tenths ? 100000000 : 1000000000;
    const qint64 units = rounding == Rounding::up ? (bytes + unit - 1) / unit : bytes / unit;
    return tenths ? QStringLiteral("%1.%2 GB").arg(units / 10).arg(units % 10)
                  : QStringLiteral("%1 GB").arg(units);
}

// “a”, “b” and “c”.
QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << QStringLiteral("“%1”").arg(name);
    // Needs at least one name: takeLast() must not be called on an empty list, and message() turns
    // that case away before it gets here.
    const QString last = quoted.takeLast();
    return quoted.isEmpty() ? last : quoted.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

DownloadProblem::DownloadProblem(const DownloadError &error)
    : DownloadProblem(classified(error))
{
}

// Without a cause there is nothing to classify, so the kind is unknown.
DownloadProblem::DownloadProblem(const SpeechFailure &failure)
    : DownloadProblem(failure.cause() ? classified(*failure.cause()) : make(unknown))
{
}

// An error that settles the kind returns at once; one that doesn't breaks out of the switch and
// leaves the decision to the error underneath. A cannotMoveFile over a posix ENOSPC thus becomes
// diskFull, while the same error with nothing beneath it becomes unknown.
DownloadProblem DownloadProblem::classified(const DownloadError &error)
{
    using Domain = DownloadError::Domain;
    switch (error.domain) {
    case Domain::offline:
        return make(noInternet);
    case Domain::network:
        switch (error.code) {
        // The library closed the connection during the answer; a computer that went offline
        // meanwhile is told apart before (Domain::offline).
        case QNetworkReply::RemoteHostClosedError:
            return make(connectionBroke);
        // No network session, network access turned off.
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
            return make(noInternet);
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
        case QNetworkReply::UnknownProxyError:
        case QNetworkReply::UnknownNetworkError: // among others, a proxy that denies the connection
        case QNetworkReply::ProtocolFailure:
            return make(libraryUnreachable);
        // Network errors not listed above get no kind of their own, so an underlying error can
        // still decide.
        default:
            break;
        }
        break;
    case Domain::http:
        return make(fileNotInLibrary);
    case Domain::file:
        if (error.code == DownloadError::cannotCreateFile || error.code == DownloadError::cannotWriteToFile)
            return make(diskFull);
        break;
    case Domain::posix:
        if (error.code == ENOSPC)
            return make(diskFull);
        break;
    case Domain::refusedCopies:
        return makeRefusedCopies(error.copies);
    case Domain::verification:
        // What arrived is not the pinned file: too short, too long or another hash.
        if (!error.underlying)
            return make(wrongFile);
        break;
    // Neither has a kind of its own: they end as unknown unless an underlying error says more.
    case Domain::cancelled:
    case Domain::address:
        break;
    }
    return error.underlying ? classified(*error.underlying) : make(unknown);
}

// Kinds with a text of their own return inside the switch; whatever breaks out gets the general
// text at the end.
QString DownloadProblem::message(const QString &button) const
{
    switch (m_kind) {
    case noInternet:
        return QStringLiteral("Your computer isn’t connected to the internet. Connect, then click %1.").arg(button);
    case libraryUnreachable:
        return QStringLiteral("Wendlow couldn’t reach the model library (%1). Some school and work networks "
                              "block it. Try another network, such as a phone hotspot, then click %2.")
            .arg(ModelLibrary::hostName(), button);
    case fileNotInLibrary:
        return QStringLiteral("The model library (%1) answered, but it doesn’t have the file Wendlow asked for. "
                              "Click %2 later, and if it keeps failing, email %3.")
            .arg(ModelLibrary::hostName(), button, ModelLibrary::supportAddress());
    case diskFull:
        return QStringLiteral("Your computer ran out of space during the download. Free up some space, then click %1.")
            .arg(button);
    case notEnoughSpace:
        return QStringLiteral("This download needs about %1 free, and your computer has %2. Free up some space, "
                              "then click %3.")
            .arg(gigabytes(m_needed, Rounding::up), gigabytes(m_available, Rounding::down), button);
    case connectionBroke:
        return QStringLiteral("The connection to the model library (%1) broke off during the download. Click %2. "
                              "If it keeps breaking off, try another network, such as a phone hotspot.")
            .arg(ModelLibrary::hostName(), button);
    case wrongFile:
        return QStringLiteral("The model library (%1) sent a file that isn’t the one Wendlow expected, so Wendlow "
                              "didn’t keep it. Click %2 later, and if it keeps failing, email %3.")
            .arg(ModelLibrary::hostName(), button, ModelLibrary::supportAddress());
    case refusedCopies:
        // make(refusedCopies) leaves the list empty; without names the general text is used, and
        // quotedList() is never called with nothing.
        if (m_copies.isEmpty())
            break;
        // Names and button go into a single arg() call, which fills all places at once. With
        // chained calls, a file name containing "%2" would be taken for the button's place.
        if (m_copies.size() == 1)
            return QStringLiteral("%1 didn’t match the expected file, so Wendlow removed it. Copy it in again from "
                                  "a good download, or click %2 to have Wendlow download it.")
                .arg(quotedList(m_copies), button);
        return QStringLiteral("%1 didn’t match the expected files, so Wendlow removed them. Copy them in again "
                              "from a good download, or click %2 to have Wendlow download them.")
            .arg(quotedList(m_copies), button);
    case unknown:
        break;
    }
    return QStringLiteral("The download didn’t finish. Click %1. If it keeps failing, email %2.")
        .arg(button, ModelLibrary::supportAddress());
}

// Byte counts are logged exactly, not rounded as in message().
QString DownloadProblem::description() const
{
    switch (m_kind) {
    case notEnoughSpace:
        return QStringLiteral("notEnoughSpace(needed: %1, available: %2)").arg(m_needed).arg(m_available);
    case noInternet:
        return QStringLiteral("noInternet");
    case libraryUnreachable:
        return QStringLiteral("libraryUnreachable");
    case fileNotInLibrary:
        return QStringLiteral("fileNotInLibrary");
    case diskFull:
        return QStringLiteral("diskFull");
    case refusedCopies:
        return QStringLiteral("refusedCopies(%1)").arg(m_copies.join(QStringLiteral(", ")));
    case connectionBroke:
        return QStringLiteral("connectionBroke");
    case wrongFile:
        return QStringLiteral("wrongFile");
    case unknown:
        break;
    }
    return QStringLiteral("unknown");
}

std::optional<qint64> DownloadProblem::availableSpace(const QString &path)
{
    // Made absolute and clean first, so that the climb below passes through real parents up to the
    // root instead of stopping at "." for a relative path.
    QString existing = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    // If only /data exists, /data/models/x is tried first, then /data/models, then /data, whose
    // volume is the one measured.
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).path();
        // The root is its own parent; stopping here keeps the loop from running forever.
        if (parent == existing)
            return std::nullopt;
        existing = parent;
    }
    const QStorageInfo storage(existing);
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    const qint64 available = storage.bytesAvailable();
    // Qt reports a size it can't determine as a negative number, which must not pass for a full
    // disk.
    if (available < 0)
        return std::nullopt;
    return available;
}

// Answers a problem only when the space is known to be too small. An unmeasured volume lets the
// download go ahead, and so does exactly enough: 1,000,000,000 needed with as many available
// passes, with one byte fewer it doesn't.
std::optional<DownloadProblem> DownloadProblem::spaceCheck(qint64 needed, std::optional<qint64> available)
{
    if (!available || *available >= needed)
        return std::nullopt;
    return makeNotEnoughSpace(needed, *available);
}
