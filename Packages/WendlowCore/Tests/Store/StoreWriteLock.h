#pragma once

#include <QString>

struct sqlite3;

// A second connection that holds the write lock of a store file, as another process would,
// until it goes out of scope.
class StoreWriteLock
{
public:
    explicit StoreWriteLock(const QString &storePath);
    ~StoreWriteLock();
    StoreWriteLock(const StoreWriteLock &) = delete;
    StoreWriteLock &operator=(const StoreWriteLock &) = delete;

    bool isHeld() const { return m_held; }

private:
    sqlite3 *m_db = nullptr;
    bool m_held = false;
};
