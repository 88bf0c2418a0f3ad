/*
 * Accepts a template file only when its content hashes to the expected git blob id. check() opens
 * the file, limits its size, reads it whole and compares the hash, and the first step that fails
 * sets the error text and ends the check.
 */
#include "ChatTemplate.h"

#include <QCryptographicHash>
#include <QFile>

namespace ChatTemplate {

const char pinnedGitBlob[] = "a18870ad4ba26ac6c43758fc506c1bb6ff206bb4";

namespace {
constexpr qint64 maximumSize = 1024 * 1024;
}

QByteArray gitBlobId(const QByteArray &content)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray("blob ") + QByteArray::number(content.size()));
    // The zero byte that ends the header is added by itself, since a C string would stop at it.
    // Content of 4040 bytes is thus hashed after "blob 4040" and one zero byte.
    hash.addData(QByteArray(1, '\0'));
    hash.addData(content);
    return hash.result().toHex();
}

bool check(const QString &path, QString *error, const QByteArray &expectedGitBlob)
{
    auto refuse = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("chat_template.jinja cannot be read: %1").arg(file.errorString()));
    // Tested before reading, so an oversized file is not loaded into memory.
    if (file.size() > maximumSize)
        return refuse(QStringLiteral("chat_template.jinja is not the expected chat template"));
    const QByteArray content = file.readAll();
    // readAll() reports no error itself; a short result is how a failed read shows.
    if (content.size() != file.size())
        return refuse(QStringLiteral("chat_template.jinja cannot be read completely"));
    if (gitBlobId(content) != expectedGitBlob)
        return refuse(QStringLiteral("chat_template.jinja is not the expected chat template"));
    return true;
}

} // namespace ChatTemplate
