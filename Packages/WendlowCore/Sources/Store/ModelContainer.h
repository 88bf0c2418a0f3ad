#pragma once

#include <QString>

#include <memory>

class ModelContext;
class SqliteDatabase;

// An open store: the store file of a data folder, or a memory-only store with the same
// schema. Open one with WendlowStore::container. It stays open until destroyed.
class ModelContainer
{
public:
    // Opens the store file at the path. Where no entry of the name exists at all, a new store
    // is made, for its owner alone whatever the umask; an existing empty file becomes a new
    // store too. An existing file is first checked through a read-only connection and is opened
    // for writing only when it is a store of this schema; its files are then tightened to the
    // owner. Throws StoreError otherwise (a link to a file that does not exist among the
    // refusals); the entry and whatever it leads to are then left exactly as they were.
    static std::unique_ptr<ModelContainer> openFile(const QString &path);
    static std::unique_ptr<ModelContainer> openMemory();

    ~ModelContainer();

    bool isInMemory() const { return m_path.isEmpty(); }
    // The store file; empty for the memory-only store.
    QString storePath() const { return m_path; }

    // The context the application reads and writes records through (main thread).
    ModelContext &mainContext();
    // A further context over the same store, for work that saves before the main context reads.
    std::unique_ptr<ModelContext> makeContext() const;

private:
    ModelContainer(std::shared_ptr<SqliteDatabase> database, const QString &path);

    std::shared_ptr<SqliteDatabase> m_database;
    QString m_path;
    std::unique_ptr<ModelContext> m_main;
};
