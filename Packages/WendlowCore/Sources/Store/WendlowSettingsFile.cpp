/*
 * Converts a settings file between JSON bytes and a WendlowSettingsFile value. Reading goes from
 * readFile() to read(), which bounds the size, parses, lets fromJson() map the fields and then
 * checks format, version and vocabulary limits. A Mismatch thrown while mapping any block rejects
 * the whole file. Writing goes from writeTo() through encoded() to toJson(), which leaves out
 * whatever is not set. vocabularyFrom() gathers the stored names and fixes from a context in a
 * settled order for such a file.
 */
#include "WendlowSettingsFile.h"

#include "ExactFix.h"
#include "ModelContext.h"
#include "NameTerm.h"
#include "Utils/BoundedFile.h"
#include "Utils/StrictJson.h"
#include "Utils/WholeFile.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

namespace {

using namespace StrictJson;

// ISO 8601 internet date-time: whole seconds, then "Z" or a UTC offset.
std::optional<QDateTime> readDate(const QJsonValue &value)
{
    // The pattern is stricter than Qt::ISODate, which also takes fractions of a second and times
    // without an offset. The \z anchor refuses a trailing line break, which $ would let through.
    static const QRegularExpression form(
        QStringLiteral("\\A\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})\\z"));
    if (!value.isString() || !form.match(value.toString()).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODate);
    // The pattern checks the shape only; month 13 matches it and is stopped here.
    if (!date.isValid())
        return std::nullopt;
    // Offsets are folded into UTC: 10:00:00+02:00 becomes 08:00:00.
    return date.toUTC();
}

QString writeDate(const QDateTime &date)
{
    // Milliseconds are dropped and the zone is written as a literal Z after conversion to UTC,
    // which is the form readDate accepts.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

WendlowSettingsFile::Hotkey readHotkey(const QJsonObject &block)
{
    WendlowSettingsFile::Hotkey hotkey;
    hotkey.mode = text(block, QStringLiteral("mode"));
    hotkey.label = text(block, QStringLiteral("label"));
    hotkey.kind = text(block, QStringLiteral("kind"));
    hotkey.key = text(block, QStringLiteral("key"));
    hotkey.modifiers = optionalTextList(block, QStringLiteral("modifiers"));
    // The macOS codes are carried along beside the general description of the hotkey, and toJson()
    // writes them back when present.
    if (const auto mac = optionalObject(block, QStringLiteral("macos"))) {
        WendlowSettingsFile::MacHotkey codes;
        codes.kind = text(*mac, QStringLiteral("kind"));
        // The bounds handed to integer() cover exactly 0 to 65535, so the narrowing cast loses
        // nothing.
        codes.keyCode = uint16_t(integer(*mac, QStringLiteral("keyCode"), 0, std::numeric_limits<uint16_t>::max()));
        codes.modifierFlags = uint64_t(integer(*mac, QStringLiteral("modifierFlags"), 0, maxExactInteger));
        hotkey.macos = codes;
    }
    return hotkey;
}

WendlowSettingsFile::Vocabulary readVocabulary(const QJsonObject &block)
{
    WendlowSettingsFile::Vocabulary vocabulary;
    // A missing list stays unset instead of becoming an empty one, and toJson() keeps that
    // difference.
    vocabulary.hints = optionalTextList(block, QStringLiteral("hints"));
    if (const auto fixes = optionalArray(block, QStringLiteral("fixes"))) {
        QList<WendlowSettingsFile::Fix> list;
        list.reserve(fixes->size());
        for (const QJsonValue &item : *fixes) {
            // One entry that is not an object refuses the file as a whole; it is not skipped, so
            // no import is silently partial.
            if (!item.isObject())
                throw Mismatch{};
            const QJsonObject fix = item.toObject();
            list.append({text(fix, QStringLiteral("heard")), text(fix, QStringLiteral("written"))});
        }
        vocabulary.fixes = list;
    }
    return vocabulary;
}

// Tells whether a text has more than `limit` characters as a reader counts them (grapheme
// clusters), with the cheap tests first. The cap on code points comes before the boundary walk
// because a single character can carry any number of combining marks; such a text counts as too
// long however few characters it shows.
bool longerThan(const QString &text, int limit)
{
    if (text.size() <= limit)
        return false; // never more characters than UTF-16 units
    // A character outside the basic plane takes two UTF-16 units, a high and a low surrogate.
    // Leaving out the low ones counts it once: a letter and one emoji of that kind are 3 units but
    // 2 code points.
    const auto codePoints = text.size() - std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLowSurrogate(); });
    if (codePoints > WendlowSettingsFile::maxEntryCodePoints)
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int characters = 0;
    // The finder starts at 0 and returns -1 after the end, so each positive boundary closes one
    // character. An “e” followed by a combining accent adds 1, not 2. The walk stops as soon as
    // the limit is passed.
    while (finder.toNextBoundary() > 0) {
        if (++characters > limit)
            return true;
    }
    return false;
}

QJsonArray toArray(const QStringList &texts)
{
    QJsonArray array;
    for (const QString &text : texts)
        array.append(text);
    return array;
}

} // namespace

QString WendlowSettingsFile::message(ReadError error)
{
    switch (error) {
    case ReadError::notASettingsFile:
        return QStringLiteral("That file isn’t a Wendlow settings file.");
    case ReadError::tooNew:
        return QStringLiteral("This file came from a newer Wendlow. Update Wendlow, then try again.");
    case ReadError::tooLarge:
        return QStringLiteral("That file is too large to be a Wendlow settings file.");
    }
    return QString();
}

// Maps the fields without judging the format name or how new the version is; read() does that on
// the result. Keys not named here are never looked at, so unknown ones are dropped, not refused.
std::optional<WendlowSettingsFile> WendlowSettingsFile::fromJson(const QJsonObject &top)
{
    try {
        WendlowSettingsFile file;
        file.format = text(top, QStringLiteral("format"));
        file.version = integer(top, QStringLiteral("version"), -maxExactInteger, maxExactInteger);
        // Unlike a Mismatch, a missing or malformed date does not refuse the file: readDate
        // returns nullopt and exportedAt stays unset.
        file.exportedAt = readDate(top.value(QStringLiteral("exportedAt")));
        if (const auto origin = optionalObject(top, QStringLiteral("exportedFrom")))
            file.exportedFrom = Origin{text(*origin, QStringLiteral("app")), text(*origin, QStringLiteral("appVersion")),
                                       text(*origin, QStringLiteral("platform"))};
        if (const auto block = optionalObject(top, QStringLiteral("hotkey")))
            file.hotkey = readHotkey(*block);
        if (const auto block = optionalObject(top, QStringLiteral("vocabulary")))
            file.vocabulary = readVocabulary(*block);
        if (const auto block = optionalObject(top, QStringLiteral("cleanup")))
            file.cleanup = Cleanup{optionalBool(*block, QStringLiteral("enabled")),
                                   optionalBool(*block, QStringLiteral("removeFillers"))};
        file.speechModel = optionalText(top, QStringLiteral("speechModel"));
        if (const auto block = optionalObject(top, QStringLiteral("sounds")))
            file.sounds = Sounds{optionalText(*block, QStringLiteral("start")), optionalText(*block, QStringLiteral("stop"))};
        file.floatingButton = optionalBool(top, QStringLiteral("floatingButton"));
        file.keepHistory = optionalText(top, QStringLiteral("keepHistory"));
        file.appearance = optionalText(top, QStringLiteral("appearance"));
        return file;
    } catch (const Mismatch &) {
        return std::nullopt;
    }
}

namespace {

// JSON forbids U+0000 to U+001F inside a string unless escaped (RFC 8259, section 7); Qt's
// reader lets them through.
bool hasRawControlInText(const QByteArray &bytes)
{
    bool inText = false;
    bool escaped = false;
    // Single bytes are enough to go by: every byte of a multi-byte UTF-8 character is 0x80 or
    // above, so none can pass for a quote or backslash. The unsigned cast below keeps them from
    // counting as negative, and so as less than 0x20, where char is signed.
    for (const char c : bytes) {
        if (!inText) {
            inText = c == '"';
            continue;
        }
        // The byte after a backslash has no effect on where the string ends: \" leaves it open,
        // while in \\" the second backslash is the escaped one and the quote closes the string.
        if (escaped)
            escaped = false;
        else if (c == '\\')
            escaped = true;
        else if (c == '"')
            inText = false;
        else if (static_cast<unsigned char>(c) < 0x20)
            return true;
    }
    return false;
}

} // namespace

WendlowSettingsFile::ReadResult WendlowSettingsFile::read(const QByteArray &bytes)
{
    const auto refuse = [](ReadError error) { return ReadResult{std::nullopt, error}; };
    // Checked before parsing, so that oversized input costs no parse; callers may pass bytes that
    // did not come through readFile().
    if (bytes.size() > maxFileBytes)
        return refuse(ReadError::tooLarge);
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // The raw scan comes last because it relies on well-formed quotes, which the parser has
    // confirmed by then.
    if (parseError.error != QJsonParseError::NoError || !document.isObject() || hasRawControlInText(bytes))
        return refuse(ReadError::notASettingsFile);
    const auto file = fromJson(document.object());
    // The format name is checked before the version, so another program's JSON with a high version
    // number is called not a settings file rather than too new.
    if (!file || file->format != formatName)
        return refuse(ReadError::notASettingsFile);
    if (file->version > currentVersion)
        return refuse(ReadError::tooNew);

    const QStringList hints = file->vocabulary ? file->vocabulary->hints.value_or(QStringList()) : QStringList();
    const QList<Fix> fixes = file->vocabulary ? file->vocabulary->fixes.value_or(QList<Fix>()) : QList<Fix>();
    // Names and fixes share one limit, and a fix counts once although it holds two texts.
    if (hints.size() + fixes.size() > maxEntries)
        return refuse(ReadError::tooLarge);
    // One overlong text refuses the file; nothing is cut short or left out. Both sides of a fix
    // are held to the same limit as a name.
    const bool tooLong = std::any_of(hints.cbegin(), hints.cend(), [](const QString &hint) { return longerThan(hint, maxEntryLength); })
        || std::any_of(fixes.cbegin(), fixes.cend(), [](const Fix &fix) {
               return longerThan(fix.heard, maxEntryLength) || longerThan(fix.written, maxEntryLength);
           });
    if (tooLong)
        return refuse(ReadError::tooLarge);
    return ReadResult{file, std::nullopt};
}

WendlowSettingsFile::ReadResult WendlowSettingsFile::readFile(const QString &path)
{
    // The limit goes to the file reader as well, so a file over it comes back as tooLarge without
    // reaching read().
    const BoundedFile::Result bounded = BoundedFile::read(path, maxFileBytes);
    switch (bounded.status) {
    case BoundedFile::Status::ok:
        return read(bounded.bytes);
    case BoundedFile::Status::tooLarge:
        return ReadResult{std::nullopt, ReadError::tooLarge};
    case BoundedFile::Status::notARegularFile:
        return ReadResult{std::nullopt, ReadError::notASettingsFile};
    case BoundedFile::Status::cannotOpen:
        break;
    }
    // A file that cannot be opened yields neither settings nor a ReadError; callers must handle
    // that third outcome apart from a refusal.
    return ReadResult{};
}

// Mirrors fromJson(): an unset optional leaves its key out, while a block that is set but holds
// nothing is written as an empty object. A cleanup block with neither switch set thus becomes {}
// and reads back as a block with both unset. A field added to one of the two methods needs its
// counterpart in the other.
QJsonObject WendlowSettingsFile::toJson() const
{
    QJsonObject top;
    top.insert(QStringLiteral("format"), format);
    top.insert(QStringLiteral("version"), version);
    if (exportedAt)
        top.insert(QStringLiteral("exportedAt"), writeDate(*exportedAt));
    if (exportedFrom)
        top.insert(QStringLiteral("exportedFrom"), QJsonObject{{QStringLiteral("app"), exportedFrom->app},
                                                               {QStringLiteral("appVersion"), exportedFrom->appVersion},
                                                               {QStringLiteral("platform"), exportedFrom->platform}});
    if (hotkey) {
        QJsonObject block{{QStringLiteral("mode"), hotkey->mode},
                          {QStringLiteral("label"), hotkey->label},
                          {QStringLiteral("kind"), hotkey->kind},
                          {QStringLiteral("key"), hotkey->key}};
        if (hotkey->modifiers)
            block.insert(QStringLiteral("modifiers"), toArray(*hotkey->modifiers));
        // QJsonValue has no constructor for unsigned 64-bit integers, hence the cast of the flags
        // to qint64; readHotkey caps the values it reads at maxExactInteger.
        if (hotkey->macos)
            block.insert(QStringLiteral("macos"), QJsonObject{{QStringLiteral("kind"), hotkey->macos->kind},
                                                              {QStringLiteral("keyCode"), int(hotkey->macos->keyCode)},
                                                              {QStringLiteral("modifierFlags"), qint64(hotkey->macos->modifierFlags)}});
        top.insert(QStringLiteral("hotkey"), block);
    }
    if (vocabulary) {
        QJsonObject block;
        if (vocabulary->hints)
            block.insert(QStringLiteral("hints"), toArray(*vocabulary->hints));
        if (vocabulary->fixes) {
            QJsonArray fixes;
            for (const Fix &fix : *vocabulary->fixes)
                fixes.append(QJsonObject{{QStringLiteral("heard"), fix.heard}, {QStringLiteral("written"), fix.written}});
            // Inserted even when the list is empty, so that “no fixes” stays distinct from “fixes
            // not given”.
            block.insert(QStringLiteral("fixes"), fixes);
        }
        top.insert(QStringLiteral("vocabulary"), block);
    }
    if (cleanup) {
        QJsonObject block;
        if (cleanup->enabled)
            block.insert(QStringLiteral("enabled"), *cleanup->enabled);
        if (cleanup->removeFillers)
            block.insert(QStringLiteral("removeFillers"), *cleanup->removeFillers);
        top.insert(QStringLiteral("cleanup"), block);
    }
    if (speechModel)
        top.insert(QStringLiteral("speechModel"), *speechModel);
    if (sounds) {
        QJsonObject block;
        if (sounds->start)
            block.insert(QStringLiteral("start"), *sounds->start);
        if (sounds->stop)
            block.insert(QStringLiteral("stop"), *sounds->stop);
        top.insert(QStringLiteral("sounds"), block);
    }
    if (floatingButton)
        top.insert(QStringLiteral("floatingButton"), *floatingButton);
    if (keepHistory)
        top.insert(QStringLiteral("keepHistory"), *keepHistory);
    if (appearance)
        top.insert(QStringLiteral("appearance"), *appearance);
    return top;
}

QByteArray WendlowSettingsFile::encoded() const
{
    // QJsonObject keeps its keys sorted, and forward slashes are not escaped.
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

// `error` may be null; it is written only on failure and left as it was on success.
bool WendlowSettingsFile::writeTo(const QString &path, QString *error) const
{
    const auto failure = WholeFile::replace(path, encoded());
    if (failure && error)
        *error = failure->reason;
    return !failure;
}

WendlowSettingsFile::Origin WendlowSettingsFile::thisProgram(const QString &appVersion)
{
    return Origin{QStringLiteral("Wendlow"), appVersion, QStringLiteral("linux")};
}

// Both lists are set in the result even when nothing is stored, so toJson() then writes empty
// arrays instead of leaving the keys out.
WendlowSettingsFile::Vocabulary WendlowSettingsFile::vocabularyFrom(ModelContext &context)
{
    QStringList hints;
    for (const NameTerm *term : context.fetch<NameTerm>().value_or(QList<NameTerm *>()))
        hints.append(term->term());
    // The fixed locale keeps the order from depending on the user's language settings. Numeric
    // mode asks for “Item 2” ahead of “Item 10”, which a plain comparison would turn round.
    QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that differ only in case compare as equal here; the stable sort keeps them in the
    // order fetched.
    std::stable_sort(hints.begin(), hints.end(), [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });

    QList<ExactFix *> stored = context.fetch<ExactFix>().value_or(QList<ExactFix *>());
    // Oldest first, with fixes of the same date left in the order fetched. Only the pointers in
    // this list move, not the records.
    std::stable_sort(stored.begin(), stored.end(), [](const ExactFix *a, const ExactFix *b) { return a->dateAdded() < b->dateAdded(); });
    QList<Fix> fixes;
    for (const ExactFix *fix : std::as_const(stored))
        fixes.append({fix->wrong(), fix->replacement()});
    return Vocabulary{hints, fixes};
}
