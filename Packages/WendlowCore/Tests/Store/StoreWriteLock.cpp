/*
 * Takes the write lock by BEGIN IMMEDIATE on a connection of its own, and rolls back before
 * closing, so the store stays unchanged.
 */
#include "StoreWriteLock.h"

#include <QFile>

#include <sqlite3.h>

StoreWriteLock::StoreWriteLock(const QString &storePath)
{
    if (sqlite3_open(QFile::encodeName(storePath).constData(), &m_db) == SQLITE_OK)
        m_held = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

StoreWriteLock::~StoreWriteLock()
{
    if (m_held)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(m_db);
}
