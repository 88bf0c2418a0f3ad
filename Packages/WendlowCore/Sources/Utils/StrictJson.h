#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// Typed reading of JSON values that refuses every mismatch by throwing StrictJson::Mismatch.
// A key holding null counts as absent. Numbers are exact integers only: no fraction, within
// the asked range and within ±(2^53 − 1), beyond which a JSON number is no longer exact.
namespace StrictJson {

struct Mismatch
{
};

inline constexpr qint64 maxExactInteger = (qint64(1) << 53) - 1;

bool isPresent(const QJsonObject &object, const QString &key);

QString text(const QJsonObject &object, const QString &key);
std::optional<QString> optionalText(const QJsonObject &object, const QString &key);
std::optional<bool> optionalBool(const QJsonObject &object, const QString &key);
qint64 integer(const QJsonObject &object, const QString &key, qint64 min, qint64 max);
QJsonObject object(const QJsonObject &object, const QString &key);
std::optional<QJsonObject> optionalObject(const QJsonObject &object, const QString &key);
std::optional<QJsonArray> optionalArray(const QJsonObject &object, const QString &key);
std::optional<QStringList> optionalTextList(const QJsonObject &object, const QString &key);

} // namespace StrictJson
