#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <optional>
#include <variant>

// The update feed and the rules for fetching it. The feed is one small document:
//
//   <the Ed25519 signature, base64>\n
//   {"version": "1.4.0", "releasePage": "https://…"}
//
// where the signature covers every byte after the first line feed, exactly as sent. Nothing in
// the feed is read before that signature is checked with the public key of the settings.
namespace UpdateFeed {

// The most a feed may weigh; anything larger is refused unread.
inline constexpr qint64 maxBytes = 64 * 1024;

struct Release
{
    QVersionNumber version;
    QString versionText;
    QUrl releasePage;
};

enum class Problem { noKey, badKey, notSigned, badSignature, malformed, badVersion, badReleasePage };

std::variant<Release, Problem> read(const QByteArray &document, const QString &publicKeyBase64);

// 32 raw bytes from the base64 setting; none for anything else.
std::optional<QByteArray> publicKey(const QString &base64);
// Ed25519 (OpenSSL); false for a key or signature of the wrong size.
bool verify(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey);

// "1", "1.4" or "1.4.0": whole numbers joined by dots, compared number by number
// (0.10.0 is newer than 0.9.0); anything else is none.
std::optional<QVersionNumber> parseVersion(const QString &text);
// Below, equal to or above zero; missing parts count as 0 (1.4 is the same as 1.4.0).
int compare(const QVersionNumber &a, const QVersionNumber &b);

// https with a host, or http to this computer only (127.0.0.0/8, ::1, localhost).
bool isAllowedAddress(const QUrl &url);
// A redirect is followed only to an allowed address that is not less safe than the one it
// leaves (never from https to http).
bool isAllowedRedirect(const QUrl &from, const QUrl &to);

QString describe(Problem problem);

} // namespace UpdateFeed
