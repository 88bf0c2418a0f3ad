/*
 * Readers fetch a value, check its JSON type and throw Mismatch instead of converting or
 * defaulting. The optional ones first ask isPresent() and give nullopt for a missing or null key;
 * past that, a wrong type still throws. text(), integer() and object() have no such step, so there
 * a missing or null key is a mismatch.
 */
#include "StrictJson.h"

#include <QJsonArray>

#include <cmath>

namespace StrictJson {

bool isPresent(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return !value.isUndefined() && !value.isNull();
}

QString text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        throw Mismatch{};
    return value.toString();
}

std::optional<QString> optionalText(const QJsonObject &object, const QString &key)
{
    if (!isPresent(object, key))
        return std::nullopt;
    return text(object, key);
}

std::optional<bool> optionalBool(const QJsonObject &object, const QString &key)
{
    if (!isPresent(object, key))
        return std::nullopt;
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        throw Mismatch{};
    return value.toBool();
}

qint64 integer(const QJsonObject &object, const QString &key, qint64 min, qint64 max)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        throw Mismatch{};
    const double number = value.toDouble();
    // 3.0 passes as 3, while 3.5 is refused rather than rounded.
    if (!std::isfinite(number) || std::trunc(number) != number)
        throw Mismatch{};
    // Compared as doubles before the cast, since converting a double outside qint64's range is
    // undefined. 2^53 itself is refused because 2^53 + 1 rounds to it: 9007199254740993 would read
    // as 9007199254740992.
    if (number < double(-maxExactInteger) || number > double(maxExactInteger))
        throw Mismatch{};
    const auto whole = qint64(number);
    if (whole < min || whole > max)
        throw Mismatch{};
    return whole;
}

QJsonObject object(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        throw Mismatch{};
    return value.toObject();
}

std::optional<QJsonObject> optionalObject(const QJsonObject &outer, const QString &key)
{
    if (!isPresent(outer, key))
        return std::nullopt;
    // The parameter is named `outer` because `object` would hide the function called here.
    return object(outer, key);
}

std::optional<QJsonArray> optionalArray(const QJsonObject &object, const QString &key)
{
    if (!isPresent(object, key))
        return std::nullopt;
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        throw Mismatch{};
    return value.toArray();
}

std::optional<QStringList> optionalTextList(const QJsonObject &object, const QString &key)
{
    const auto array = optionalArray(object, key);
    if (!array)
        return std::nullopt;
    QStringList texts;
    texts.reserve(array->size());
    // One item that is not text, null included, fails the whole list. An empty array gives an
    // empty list, not nullopt.
    for (const QJsonValue &item : *array) {
        if (!item.isString())
            throw Mismatch{};
        texts.append(item.toString());
    }
    return texts;
}

} // namespace StrictJson
