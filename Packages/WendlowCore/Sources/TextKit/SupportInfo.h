#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The support report: a short, fixed-form description of the computer and of Wendlow's state,
// one fact per line, that the user copies or mails to support. It never holds what the user
// dictated, named or fixed: every field is a reading of the system or of a setting, and the
// last notice comes in the wording meant for support.
//
// A plain value: the text, the mail link and the crash-report reader are pure functions of
// their inputs and the file system, usable from any thread.
struct SupportInfo
{
    struct CrashReport
    {
        QString fileName;
        // Without line feeds; empty lines kept.
        QStringList firstLines;

        bool operator==(const CrashReport &) const = default;
    };

    QString appVersion;
    QString system;
    QString processor;
    QString memory;
    QString microphone;
    QString speechModel;
    QString cleanup;
    QString microphonePermission;
    QString accessibilityPermission;
    std::optional<QString> lastMessage;
    std::optional<QString> lastMessageDate;
    std::optional<CrashReport> crash;

    bool operator==(const SupportInfo &) const = default;

    // The report, lines joined with "\n". A line break inside a value becomes a space.
    QString text() const;
    // The prefilled mail to the support address; the report part of the body is cut to that
    // many user-perceived characters, with a note, when it is longer. Always a link for a
    // valid address.
    std::optional<QUrl> emailUrl(qsizetype maxBodyCharacters) const;

    static QString subject(const QString &appVersion);
    static QString bodyLeadIn();
    static QString cutNote();
    static QString footer();
    static QString noneFound();

    // The support address: the setting "supportAddress" when it holds one plain address, else
    // the built-in one. A plain address has one "@" and none of "?", "&", "#", "%", ",", ";",
    // blanks, quotes or angle brackets, so nothing can add recipients, headers or attachments.
    static inline const QString supportAddressKey = QStringLiteral("supportAddress");
    static inline const QString builtInSupportAddress = QStringLiteral("support@pardu.com");
    static QString supportAddress();
    static bool isPlainAddress(const QString &address);

    // The newest file of the folder (by modification time; the first listed among equals) whose
    // name begins with "Wendlow" and ends in ".ips" or ".crash", both case-sensitive, with its
    // first `lines` lines. None when the folder cannot be listed, nothing qualifies, or the
    // newest one is not a regular file of valid UTF-8 (older files are not tried).
    static std::optional<CrashReport> newestCrash(const QString &folder, int lines);
    // At most this much of a crash report is read.
    static constexpr qint64 crashReadLimit = 256 * 1024;
};
