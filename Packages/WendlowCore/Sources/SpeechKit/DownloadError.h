#pragma once

#include <QString>

#include <memory>

// What went wrong in a model download, as the downloader saw it: a domain, a code within it, a
// text for the log and optionally the error underneath. DownloadProblem classifies it for the user.
struct DownloadError
{
    enum class Domain {
        network,      // code: QNetworkReply::NetworkError
        http,         // code: the HTTP status of an answer other than 200
        offline,      // the computer has no network connection
        file,         // code: FileCode
        posix,        // code: errno
        verification, // code: VerificationCode
        cancelled,
        address,      // the base address is not an acceptable one
    };
    enum FileCode { cannotCreateFile = 1, cannotWriteToFile = 2, cannotMoveFile = 3 };
    enum VerificationCode { wrongSize = 1, wrongHash = 2 };

    Domain domain = Domain::network;
    int code = 0;
    QString detail;
    std::shared_ptr<const DownloadError> underlying;

    static DownloadError make(Domain domain, int code, const QString &detail = {},
                              std::shared_ptr<const DownloadError> underlying = {})
    {
        return DownloadError{domain, code, detail, std::move(underlying)};
    }
    // A description for the log (never a user text).
    QString description() const;
};
