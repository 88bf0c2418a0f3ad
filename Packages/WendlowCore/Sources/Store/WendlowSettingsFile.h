#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class ModelContext;

// The settings export and import file: one JSON object, format "wendlow-settings", version 1.
// Hotkey, tone, speech-model, mode, lifetime and appearance values are carried as their raw
// texts and numbers; the kits that own those values convert them.
struct WendlowSettingsFile
{
    static inline const QString formatName = QStringLiteral("wendlow-settings");
    static constexpr int currentVersion = 1;
    static constexpr qint64 maxFileBytes = 1000000;
    static constexpr int maxEntries = 5000;
    static constexpr int maxEntryLength = 2000;
    // Beside the characters a reader sees, the code points they are made of: "e" with 100 000
    // combining marks is one character.
    static constexpr int maxEntryCodePoints = 4 * maxEntryLength;
    static inline const QString suggestedFileName = QStringLiteral("Wendlow Settings.wendlow.json");

    enum class ReadError { notASettingsFile, tooNew, tooLarge };
    static QString message(ReadError error);

    struct Origin
    {
        QString app;
        QString appVersion;
        QString platform;
        bool operator==(const Origin &) const = default;
    };

    struct MacHotkey
    {
        QString kind;            // "modifierOnly", "key" or "mouseButton"
        uint16_t keyCode = 0;    // virtual key code, or the mouse button number
        uint64_t modifierFlags = 0;
        bool operator==(const MacHotkey &) const = default;
    };

    struct Hotkey
    {
        QString mode;            // "doubleTap", "tap", "hold", "tapOrHold"
        QString label;
        QString kind;            // "modifier", "combo" or "mouse"
        QString key;
        std::optional<QStringList> modifiers;
        std::optional<MacHotkey> macos;
        bool operator==(const Hotkey &) const = default;
    };

    struct Fix
    {
        QString heard;
        QString written;
        bool operator==(const Fix &) const = default;
    };

    struct Vocabulary
    {
        std::optional<QStringList> hints;
        std::optional<QList<Fix>> fixes;
        bool operator==(const Vocabulary &) const = default;
    };

    struct Cleanup
    {
        std::optional<bool> enabled;
        std::optional<bool> removeFillers;
        bool operator==(const Cleanup &) const = default;
    };

    struct Sounds
    {
        std::optional<QString> start;
        std::optional<QString> stop;
        bool operator==(const Sounds &) const = default;
    };

    struct ReadResult;

    QString format = formatName;
    qint64 version = currentVersion;
    std::optional<QDateTime> exportedAt;
    std::optional<Origin> exportedFrom;
    std::optional<Hotkey> hotkey;
    std::optional<Vocabulary> vocabulary;
    std::optional<Cleanup> cleanup;
    std::optional<QString> speechModel;
    std::optional<Sounds> sounds;
    std::optional<bool> floatingButton;
    std::optional<QString> keepHistory;
    std::optional<QString> appearance;

    bool operator==(const WendlowSettingsFile &) const = default;

    // Checks the size, decodes and validates the bytes of a file.
    static ReadResult read(const QByteArray &bytes);
    // Reads a chosen file safely (regular files only, at most maxFileBytes + 1 bytes) and then
    // as read(). A FIFO, device or folder is not a settings file.
    static ReadResult readFile(const QString &path);

    static std::optional<WendlowSettingsFile> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    // Pretty UTF-8 JSON with sorted keys and dates in whole seconds UTC.
    QByteArray encoded() const;
    // Writes the encoded file atomically (WholeFile): on failure the path keeps what it held,
    // and error (when given) gets the system's description of what went wrong.
    bool writeTo(const QString &path, QString *error = nullptr) const;

    // What this program writes as exportedFrom.
    static Origin thisProgram(const QString &appVersion);
    // Names and terms in natural order and exact fixes oldest first; a failed fetch gives an
    // empty list.
    static Vocabulary vocabularyFrom(ModelContext &context);
};

// The outcome of reading: the file, or the error; neither when the file could not be opened.
struct WendlowSettingsFile::ReadResult
{
    std::optional<WendlowSettingsFile> file;
    std::optional<WendlowSettingsFile::ReadError> error;
};
