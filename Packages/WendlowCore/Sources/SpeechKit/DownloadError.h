#pragma once

#include <QString>
#include <QStringList>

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
        // Copies placed by hand in the model folder failed their checks and were removed. code:
        // the VerificationCode of the first; copies: their names.
        refusedCopies,
    };
    enum FileCode { cannotCreateFile = 1, cannotWriteToFile = 2, cannotMoveFile = 3 };
    enum VerificationCode { wrongSize = 1, wrongHash = 2 };

    Domain domain = Domain::network;
    int code = 0;
    QString detail;
    std::shared_ptr<const DownloadError> underlying;
    QStringList copies; // refusedCopies only

    static DownloadError make(Domain domain, int code, const QString &detail = {},
                              std::shared_ptr<const DownloadError> underlying = {})
    {
        return DownloadError{domain, code, detail, std::move(underlying), {}};
    }
    // The refusal of copies placed by hand, named in the model's file order.
    static DownloadError refused(VerificationCode first, const QStringList &copies)
    {
        return DownloadError{Domain::refusedCopies, first, copies.join(QStringLiteral(", ")), {}, copies};
    }
    // A description for the log (never a user text).
    QString description() const;
};
