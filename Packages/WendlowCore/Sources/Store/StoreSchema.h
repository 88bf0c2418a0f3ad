#pragma once

#include <QList>
#include <QString>

struct StoreEntity;

// The persistent schema: version 1.0.0 with the record types Dictation, ExactFix, NameTerm.
struct StoreSchema
{
    QString version;
    QList<const StoreEntity *> entities;
};
