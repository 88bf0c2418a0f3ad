#pragma once

class StoredRecord;
class SqliteStatement;

// How one record type is kept in the store file: its table and the statements that read and
// write it. The first column of every table is the unique `id`.
struct StoreEntity
{
    int index;               // position in the schema
    const char *table;
    const char *createSql;
    const char *columns;     // the stored fields, in schema order, for the shape check
    const char *selectSql;   // every row, id first
    const char *upsertSql;   // one row, bound by StoredRecord::bindValues
    const char *deleteSql;   // one row by id
    StoredRecord *(*make)(const SqliteStatement &row);
};
