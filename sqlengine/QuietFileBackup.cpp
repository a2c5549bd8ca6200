#include "sqlengine/QuietFileBackup.h"

#include <sqlite3.h>

#include <cstdint>

namespace sqlengine {
namespace {

sqlite3_int64 integerPragma(sqlite3* db, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    sqlite3_int64 value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        value = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return value;
}

bool inWalMode(sqlite3* db)
{
    sqlite3_stmt* s = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr) == SQLITE_OK
        && sqlite3_step(s) == SQLITE_ROW) {
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        wal = mode && sqlite3_stricmp(mode, "wal") == 0;
    }
    sqlite3_finalize(s);
    return wal;
}

sqlite3_file* fileOf(sqlite3* db, int op)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", op, &file) != SQLITE_OK || !file || !file->pMethods)
        return nullptr;
    return file;
}

// Empties the log into the file without waiting: busy readers or a writer keep it.
bool emptyLog(sqlite3* db)
{
    sqlite3_busy_handler(db, nullptr, nullptr);
    const int rc
        = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    return rc == SQLITE_OK;
}

class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* db) : db_(db)
    {
        began_ = sqlite3_exec(db_, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr,
                              nullptr)
                 == SQLITE_OK;
    }
    ~ReadTransaction() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;
    bool began() const { return began_; }

private:
    sqlite3* db_;
    bool began_ = false;
};

// Begun on an empty log, a read transaction reads the file alone, and SQLite copies nothing
// from the log into the file while such a reader lasts. The log can only have been emptied
// again meanwhile with every reader on the file alone, so an empty log seen after the
// transaction began proves it.
bool readsTheFileAlone(sqlite3* db)
{
    sqlite3_file* log = fileOf(db, SQLITE_FCNTL_JOURNAL_POINTER);
    sqlite3_int64 logSize = -1;
    return log && log->pMethods->xFileSize(log, &logSize) == SQLITE_OK && logSize == 0;
}

}  // namespace

bool backupFromQuietFile(sqlite3* source, const std::string& backupPath, const BackupHeader& header)
{
    if (!inWalMode(source) || !emptyLog(source))
        return false;
    ReadTransaction reading(source);
    if (!reading.began() || !readsTheFileAlone(source))
        return false;
    sqlite3_file* file = fileOf(source, SQLITE_FCNTL_FILE_POINTER);
    const sqlite3_int64 pageSize = integerPragma(source, "PRAGMA page_size");
    const sqlite3_int64 pageCount = integerPragma(source, "PRAGMA page_count");
    sqlite3_int64 fileSize = -1;
    if (!file || pageSize <= 0 || pageCount <= 0
        || file->pMethods->xFileSize(file, &fileSize) != SQLITE_OK
        || fileSize < pageSize * pageCount)
        return false;
    writeBackupFile(backupPath, header, static_cast<std::uint64_t>(pageSize * pageCount),
                    [file](void* data, std::size_t size, std::uint64_t offset) {
                        return file->pMethods->xRead(file, data, static_cast<int>(size),
                                                     static_cast<sqlite3_int64>(offset))
                               == SQLITE_OK;
                    });
    return true;
}

}  // namespace sqlengine
