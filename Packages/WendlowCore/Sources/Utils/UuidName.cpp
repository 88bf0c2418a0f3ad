#include "UuidName.h"

#include <QUuid>

namespace UuidName {

namespace {

constexpr qsizetype uuidLength = 36;

QString upper(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

QString make(const QString &before, const QString &after)
{
    return before + upper(QUuid::createUuid()) + after;
}

QString of(const QUuid &uuid, const QString &before, const QString &after)
{
    return before + upper(uuid) + after;
}

bool matches(const QString &name, const QString &before, const QString &after)
{
    if (name.size() != before.size() + uuidLength + after.size() || !name.startsWith(before)
        || !name.endsWith(after))
        return false;
    // Anything that is not a UUID reads as the nil one, whose text then differs.
    const QString middle = name.mid(before.size(), uuidLength);
    return upper(QUuid::fromString(middle)) == middle;
}

} // namespace UuidName
