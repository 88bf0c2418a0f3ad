#pragma once

#include <QString>
#include <QUuid>

// Names made of a UUID in upper case (8-4-4-4-12 hexadecimal digits), as the program gives its
// recordings and its received-files folders, with whatever stands before and after it.
namespace UuidName {

// A fresh one between `before` and `after`.
QString make(const QString &before = {}, const QString &after = {});

// The same name for a given UUID.
QString of(const QUuid &uuid, const QString &before = {}, const QString &after = {});

// Whether the name is exactly `before`, such a UUID and `after`.
bool matches(const QString &name, const QString &before = {}, const QString &after = {});

} // namespace UuidName
