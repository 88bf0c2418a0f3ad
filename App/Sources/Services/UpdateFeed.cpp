/*
 * Decides whether a fetched feed may be believed and which addresses may be used. read() runs in a
 * fixed order: the key, the signature line, the signature over the rest, then the JSON and its
 * fields, and it returns the first Problem met or a Release. The address rules stand apart from it
 * and are used while fetching. Nothing here keeps state between calls or touches the network.
 */
#include "Services/UpdateFeed.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <openssl/evp.h>

namespace UpdateFeed {

namespace {

constexpr int keyBytes = 32;
constexpr int signatureBytes = 64;

bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // A host name that isn't a literal address gives a null QHostAddress. No name is looked up, so
    // a name that resolves to this computer doesn't count, except localhost.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::optional<QByteArray> strictBase64(const QByteArray &text)
{
    // The trim lets a signature line end in a carriage return. A stray character inside the text
    // fails the decoding instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

std::optional<QByteArray> publicKey(const QString &base64)
{
    // Characters outside Latin-1 become question marks, which base64 doesn't have, so such a key
    // is refused.
    const auto key = strictBase64(base64.toLatin1());
    if (!key || key->size() != keyBytes)
        return std::nullopt;
    return key;
}

bool verify(const QByteArray &message, const QByteArray &signature, const QByteArray &key)
{
    if (key.size() != keyBytes || signature.size() != signatureBytes)
        return false;
    EVP_PKEY *pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                 reinterpret_cast<const unsigned char *>(key.constData()), keyBytes);
    if (!pkey)
        return false;
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    bool valid = false;
    // Ed25519 hashes internally, so no digest is named and the message goes in by one call. That
    // call can also return a negative error, hence the comparison with 1.
    if (context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, pkey) == 1)
        valid = EVP_DigestVerify(context, reinterpret_cast<const unsigned char *>(signature.constData()),
                                 size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
                                 size_t(message.size()))
            == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(pkey);
    return valid;
}

std::optional<QVersionNumber> parseVersion(const QString &text)
{
    // One to four parts of at most nine digits keep each number within an int: 999999999 fits. The
    // \z refuses a trailing line feed, which $ would let through.
    static const QRegularExpression form(QStringLiteral("\\A\\d{1,9}(\\.\\d{1,9}){0,3}\\z"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return QVersionNumber::fromString(text);
}

int compare(const QVersionNumber &a, const QVersionNumber &b)
{
    // Normalizing drops trailing zeros, so 1.4.0 becomes 1.4. Unnormalized, QVersionNumber puts
    // 1.4 below 1.4.0.
    return QVersionNumber::compare(a.normalized(), b.normalized());
}

std::variant<Release, Problem> read(const QByteArray &document, const QString &publicKeyBase64)
{
    if (publicKeyBase64.trimmed().isEmpty())
        return Problem::noKey;
    const auto key = publicKey(publicKeyBase64.trimmed());
    if (!key)
        return Problem::badKey;
    const qsizetype lineEnd = document.indexOf('\n');
    if (lineEnd < 0)
        return Problem::notSigned;
    const auto signature = strictBase64(document.left(lineEnd));
    if (!signature || signature->size() != signatureBytes)
        return Problem::notSigned;
    // Taken as sent, without trimming, because one changed byte would break the signature.
    const QByteArray feed = document.mid(lineEnd + 1);
    if (!verify(feed, *signature, *key))
        return Problem::badSignature;

    // Only signed bytes are read from here on.
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(feed, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return Problem::malformed;
    const QJsonObject object = json.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue page = object.value(QLatin1String("releasePage"));
    if (!version.isString() || !page.isString())
        return Problem::malformed;
    const auto number = parseVersion(version.toString());
    if (!number)
        return Problem::badVersion;
    // Stricter than isAllowedAddress(): http is refused here even for this computer.
    const QUrl url(page.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() || !url.userInfo().isEmpty())
        return Problem::badReleasePage;
    return Release{*number, version.toString(), url};
}

bool isAllowedAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    return url.scheme() == QLatin1String("http") && isLoopback(url.host());
}

bool isAllowedRedirect(const QUrl &from, const QUrl &to)
{
    if (!isAllowedAddress(to))
        return false;
    // An https address may not lead to http on this computer, though that target alone is allowed;
    // http on this computer may lead to either.
    return !(from.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https"));
}

QString describe(Problem problem)
{
    switch (problem) {
    case Problem::noKey:
        return QStringLiteral("no public key");
    case Problem::badKey:
        return QStringLiteral("the public key is not a base64 Ed25519 key");
    case Problem::notSigned:
        return QStringLiteral("the feed carries no signature");
    case Problem::badSignature:
        return QStringLiteral("the signature does not match");
    case Problem::malformed:
        return QStringLiteral("the feed is not the expected JSON");
    case Problem::badVersion:
        return QStringLiteral("the version is not a dotted number");
    case Problem::badReleasePage:
        return QStringLiteral("the release page is not an https address");
    }
    return {};
}

} // namespace UpdateFeed
