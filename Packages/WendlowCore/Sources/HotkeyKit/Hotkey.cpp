/*
 * Implements the hotkey value: a kind, plus the fields that kind uses, with the rest left at their
 * defaults. Names, JSON, equality and the allowed check each go by the kind and read its own
 * fields. The factories and fromJson() take values that could not serve as a hotkey, so
 * isAllowed() is a separate step for the caller. For keys it relies on EventTranslation, which
 * knows what a press can be delivered as.
 */
#include "Hotkey.h"

#include "EventTranslation.h"
#include "KeyNames.h"
#include "Utils/StrictJson.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace {

// These names are part of the stored form: with a changed name, hotkeys saved earlier would no
// longer be read.
const QString modifierField = QStringLiteral("modifier");
const QString keyField = QStringLiteral("key");
const QString mouseButtonField = QStringLiteral("mouseButton");
const QString payloadField = QStringLiteral("_0");
const QString codeField = QStringLiteral("code");
const QString modifiersField = QStringLiteral("modifiers");

} // namespace

Hotkey Hotkey::modifier(ModifierKey key)
{
    Hotkey hotkey;
    hotkey.m_kind = Kind::modifier;
    hotkey.m_modifierKey = key;
    return hotkey;
}

Hotkey Hotkey::key(quint16 code, ModifierSet modifiers)
{
    Hotkey hotkey;
    hotkey.m_kind = Kind::key;
    hotkey.m_code = code;
    hotkey.m_modifiers = modifiers;
    return hotkey;
}

Hotkey Hotkey::mouseButton(int button)
{
    Hotkey hotkey;
    hotkey.m_kind = Kind::mouseButton;
    hotkey.m_button = button;
    return hotkey;
}

Hotkey Hotkey::standard()
{
    return modifier(ModifierKey::leftOption);
}

QString Hotkey::displayName() const
{
    switch (m_kind) {
    case Kind::modifier:
        return m_modifierKey.displayName();
    case Kind::key:
        return m_modifiers.symbols() + KeyNames::name(m_code);
    case Kind::mouseButton:
        if (m_button == 2)
            return QStringLiteral("Middle mouse button");
        // People count buttons from 1, so button 3 reads "Mouse button 4". The sum is made in 64
        // bits because fromJson() accepts the largest int, where adding 1 would overflow.
        return QStringLiteral("Mouse button ") + QString::number(qint64(m_button) + 1);
    }
    return {};
}

// The form for use inside a sentence: only the mouse button names differ from displayName().
QString Hotkey::sentenceName() const
{
    if (m_kind != Kind::mouseButton)
        return displayName();
    if (m_button == 2)
        return QStringLiteral("the middle mouse button");
    return QStringLiteral("mouse button ") + QString::number(qint64(m_button) + 1);
}

// Catches what parses but cannot work: key code 300 is read by fromJson() without complaint, yet
// no press is listed under it. Codes given to unmapped keys start at 256 and fail in the same way.
bool Hotkey::isAllowed() const
{
    switch (m_kind) {
    case Kind::modifier:
        return EventTranslation::modifierPressKeys().contains(m_modifierKey);
    case Kind::key:
        // Every code a key press delivers is below 128, as stored hotkeys require.
        return EventTranslation::keyPressCodes().contains(m_code) && !(m_code == KeyNames::escape && m_modifiers.isEmpty());
    case Kind::mouseButton:
        // Buttons 0 and 1, left and right, are refused; as a hotkey they would fire on ordinary
        // clicks.
        return m_button >= 2 && m_button <= 31;
    }
    return false;
}

bool Hotkey::isOption() const
{
    return m_kind == Kind::modifier
        && (m_modifierKey == ModifierKey::leftOption || m_modifierKey == ModifierKey::rightOption);
}

const QSet<quint16> &Hotkey::typingKeys()
{
    static const QSet<quint16> keys = [] {
        QSet<quint16> set;
        // Besides letters, digits and punctuation the range takes in Return (36), Tab (48), Space
        // (49) and Backspace (51).
        for (quint16 code = 0; code <= 51; ++code) {
            if (code != 10)
                set.insert(code);
        }
        return set;
    }();
    return keys;
}

const QSet<quint16> &Hotkey::commandShortcuts()
{
    // In order: Z, X, C, V, A, S, Tab, Q, W, F, N, T, P and Space.
    static const QSet<quint16> keys = {6, 7, 8, 9, 0, 1, 48, 12, 13, 3, 45, 17, 35, 49};
    return keys;
}

// Gives advice only; isAllowed() does not look at it. The modifiers must match exactly: code 8 (C)
// with Ctrl alone is warned about, but with Ctrl and Shift it is not.
std::optional<QString> Hotkey::commonShortcutWarning() const
{
    if (m_kind != Kind::key)
        return std::nullopt;
    if (m_modifiers.isEmpty() && typingKeys().contains(m_code)) {
        return displayName()
            + QStringLiteral(" is a key you type with, so every press would also start dictation. "
                             "Choose a key you don\u2019t use for anything else.");
    }
    // The everyday shortcuts are Ctrl shortcuts here.
    if (m_modifiers == ModifierSet::control && commandShortcuts().contains(m_code)) {
        return displayName()
            + QStringLiteral(" is a shortcut you likely use every day, and it still works in your app "
                             "as well as starting dictation. Choose a key you don\u2019t use for anything else.");
    }
    return std::nullopt;
}

// Writes one outer name for the kind with its payload inside; mouse button 3 becomes
// {"mouseButton":{"_0":3}}. fromJson() reads the same shape, so the two must change together.
QByteArray Hotkey::toJson() const
{
    QJsonObject payload;
    QString name;
    switch (m_kind) {
    case Kind::modifier:
        name = modifierField;
        payload.insert(payloadField, m_modifierKey.rawValue());
        break;
    case Kind::key:
        name = keyField;
        payload.insert(codeField, int(m_code));
        payload.insert(modifiersField, int(m_modifiers.rawValue()));
        break;
    case Kind::mouseButton:
        name = mouseButtonField;
        payload.insert(payloadField, m_button);
        break;
    }
    return QJsonDocument(QJsonObject{{name, payload}}).toJson(QJsonDocument::Compact);
}

// Returns nullopt for input it cannot read. A hotkey that comes back is well formed but may still
// fail isAllowed().
std::optional<Hotkey> Hotkey::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // Counts the known names only: none or two of them is refused, while an unknown extra name is
    // ignored.
    const int present = int(object.contains(modifierField)) + int(object.contains(keyField))
        + int(object.contains(mouseButtonField));
    if (present != 1)
        return std::nullopt;

    // A mismatch thrown by the reads below becomes nullopt, so callers have one kind of failure to
    // handle.
    try {
        if (object.contains(modifierField)) {
            const QJsonObject payload = StrictJson::object(object, modifierField);
            const auto key = ModifierKey::fromRawValue(StrictJson::text(payload, payloadField));
            if (!key)
                return std::nullopt;
            return modifier(*key);
        }
        if (object.contains(keyField)) {
            const QJsonObject payload = StrictJson::object(object, keyField);
            // The bounds here and on the next line are those of quint16 and quint8, the types the
            // values are cast to.
            const auto code = StrictJson::integer(payload, codeField, 0, 65535);
            const auto modifiers = StrictJson::integer(payload, modifiersField, 0, 255);
            return key(quint16(code), ModifierSet(quint8(modifiers)));
        }
        // Exactly one name is present and the other two were handled above, so this must be the
        // mouse button.
        const QJsonObject payload = StrictJson::object(object, mouseButtonField);
        return mouseButton(int(StrictJson::integer(payload, payloadField, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max())));
    } catch (const StrictJson::Mismatch &) {
        return std::nullopt;
    }
}

// Fields that the kind does not use are left out of the comparison.
bool Hotkey::operator==(const Hotkey &other) const
{
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::modifier:
        return m_modifierKey == other.m_modifierKey;
    case Kind::key:
        return m_code == other.m_code && m_modifiers == other.m_modifiers;
    case Kind::mouseButton:
        return m_button == other.m_button;
    }
    return false;
}
