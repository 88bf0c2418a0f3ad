/*
 * Turns the struct's fields into a plain-text report, wraps that report in a mailto link, and
 * reads the start of the newest crash report. text() flattens each value to one line before
 * joining, and emailUrl() builds on its result, cutting first and percent-encoding last.
 * newestCrash() stands apart: what it finds shows in a report only once it is stored in the crash
 * field.
 */
#include "SupportInfo.h"

#include "Store/Defaults.h"
#include "Utils/BoundedFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <unistd.h>

namespace {

// One fact per line: line and paragraph breaks and other control characters become spaces.
QString oneLine(const QString &value)
{
    // Characters are replaced one for one, so "a\r\nb" becomes "a", two spaces and "b".
    QString line = value;
    for (QChar &c : line) {
        const auto category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return line;
}

// The first `count` user-perceived characters, or none when the text has no more than that.
std::optional<QString> firstGraphemes(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    // The cut trails one boundary behind the finder, because only a further boundary proves the
    // text longer than the count. With a count of 2, "abc" is cut to "ab" at its third boundary,
    // while "ab" runs into -1 and gives none.
    qsizetype cut = 0;
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            return std::nullopt;
        if (seen == count)
            return text.left(cut);
        ++seen;
        cut = next;
    }
}

QByteArray encoded(const QString &value)
{
    // Line breaks as RFC 6068 wants them in a mail body; everything but unreserved characters
    // percent-encoded, so "&", "=", "+" and "#" of the report stay text.
    QString crlf = value;
    // Existing pairs are folded to "\n" first; otherwise the next step would turn "\r\n" into
    // "\r\r\n".
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QUrl::toPercentEncoding(crlf);
}

std::optional<QString> readUtf8(const QString &path)
{
    BoundedFile::Opened opened = BoundedFile::openRegular(path);
    if (opened.status != BoundedFile::Status::ok)
        return std::nullopt;
    QFile file;
    // From a successful open on, the QFile owns the descriptor and closes it on every return
    // below; after a failed one it is closed by hand.
    if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        return std::nullopt;
    }
    QByteArray bytes = file.read(SupportInfo::crashReadLimit);
    if (opened.size > SupportInfo::crashReadLimit) {
        // Only whole lines of a long report, so no character is cut in half.
        const qsizetype lastBreak = bytes.lastIndexOf('\n');
        // When the part read has no line feed at all, the result is an empty text, not a failure.
        bytes.truncate(lastBreak < 0 ? 0 : lastBreak);
    }
    // Stateless makes an incomplete sequence at the end an error too, instead of holding it back
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString SupportInfo::text() const
{
    QStringList lines;
    lines << QStringLiteral("Wendlow ") + oneLine(appVersion);
    lines << QStringLiteral("System: ") + oneLine(system);
    lines << QStringLiteral("Processor: ") + oneLine(processor);
    lines << QStringLiteral("Memory: ") + oneLine(memory);
    lines << QStringLiteral("Microphone: ") + oneLine(microphone);
    lines << QStringLiteral("Speech model: ") + oneLine(speechModel);
    lines << QStringLiteral("AI cleanup: ") + oneLine(cleanup);
    lines << QStringLiteral("Microphone permission: ") + oneLine(microphonePermission);
    lines << QStringLiteral("Accessibility permission: ") + oneLine(accessibilityPermission);
    // The date is only an addition to the message: without a message it is not shown.
    if (lastMessage) {
        QString line = QStringLiteral("Last message");
        if (lastMessageDate)
            line += QStringLiteral(" (") + oneLine(*lastMessageDate) + QLatin1Char(')');
        lines << line + QStringLiteral(": ") + oneLine(*lastMessage);
    } else {
        lines << QStringLiteral("Last message: none");
    }
    if (crash) {
        lines << QStringLiteral("Newest crash report: ") + oneLine(crash->fileName);
        // The lines were split at line feeds only, so a carriage return left at the end of one
        // becomes a space here.
        for (const QString &line : crash->firstLines)
            lines << QStringLiteral("  ") + oneLine(line);
    } else {
        lines << QStringLiteral("Crash reports: ") + noneFound();
    }
    lines << QString();
    lines << footer();
    return lines.join(QLatin1Char('\n'));
}

std::optional<QUrl> SupportInfo::emailUrl(qsizetype maxBodyCharacters) const
{
    QString report = text();
    // The limit counts the report alone. The note and the lead-in come on top of it, and
    // percent-encoding lengthens the link further.
    if (const auto cut = firstGraphemes(report, maxBodyCharacters))
        report = *cut + cutNote();
    const QString body = bodyLeadIn() + report;
    const QByteArray link = "mailto:" + QUrl::toPercentEncoding(supportAddress(), "@") + "?subject="
                          + encoded(subject(appVersion)) + "&body=" + encoded(body);
    // The parts are already encoded, so the link is parsed as it stands; strict mode makes a
    // malformed one invalid instead of repairing it.
    const QUrl url = QUrl::fromEncoded(link, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString SupportInfo::subject(const QString &appVersion)
{
    return QStringLiteral("Wendlow support (") + oneLine(appVersion) + QLatin1Char(')');
}

QString SupportInfo::bodyLeadIn()
{
    return QStringLiteral("What happened?\n\n\n---\n");
}

QString SupportInfo::cutNote()
{
    return QStringLiteral("\n\n(Cut short. The full support info is on your clipboard: paste it below.)");
}

QString SupportInfo::footer()
{
    return QStringLiteral(
        "(Made by Wendlow's Copy Support Info. It never includes your dictated text, history, vocabulary, or audio.)");
}

QString SupportInfo::noneFound()
{
    return QStringLiteral("none found");
}

QString SupportInfo::supportAddress()
{
    // An unset address becomes an empty string, which the pattern refuses, so it falls back to the
    // built-in one just as a malformed address does.
    const QString stored = Defaults::shared().string(supportAddressKey).value_or(QString());
    return isPlainAddress(stored) ? stored : builtInSupportAddress;
}

bool SupportInfo::isPlainAddress(const QString &address)
{
    // The anchors cover the whole string, and \z, unlike $, refuses a trailing line feed. Each
    // part of the domain must begin and end with a letter or digit: "a@b-c.de" passes, "a@-b.de"
    // does not. A domain without a dot passes as well.
    static const QRegularExpression plain(QStringLiteral(
        "\\A[A-Za-z0-9!$'*+\\-=^_~.]{1,64}@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?"
        "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*\\z"));
    return address.size() <= 254 && plain.match(address).hasMatch();
}

std::optional<SupportInfo::CrashReport> SupportInfo::newestCrash(const QString &folder, int lines)
{
    const QDir dir(folder);
    // QDir takes an empty path for the current directory, so an empty folder name is refused
    // explicitly.
    if (folder.isEmpty() || !dir.exists())
        return std::nullopt;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::optional<QFileInfo> chosen;
    QDateTime chosenDate;
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        const QString suffix = entry.suffix();
        if (!name.startsWith(QStringLiteral("Wendlow")) || (suffix != QStringLiteral("ips") && suffix != QStringLiteral("crash")))
            continue;
        const QDateTime date = entry.lastModified();
        // Only a strictly later date replaces the choice, which keeps the first among equals. A
        // file without a valid date is chosen only while there is no other, and gives way to the
        // next one with a valid date.
        const bool later = !chosen || (date.isValid() && (!chosenDate.isValid() || date > chosenDate));
        if (later) {
            chosen = entry;
            chosenDate = date;
        }
    }
    if (!chosen)
        return std::nullopt;
    const auto text = readUtf8(chosen->filePath());
    if (!text)
        return std::nullopt;
    // A closing line feed leaves an empty last piece: "a\nb\n" gives "a", "b" and "", of which a
    // count of 2 keeps the first two.
    QStringList pieces = text->split(QLatin1Char('\n'));
    // A negative count is treated as 0, giving the file name with no lines.
    if (lines < 0)
        lines = 0;
    if (pieces.size() > lines)
        pieces.resize(lines);
    return CrashReport{chosen->fileName(), pieces};
}
