#include "SqliteBaseline.h"

#include "Child.h"

#include <sqlite3.h>

double SqliteInsertsPerSecond(const std::string& file, double seconds)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        return 0;
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE log(id INTEGER PRIMARY KEY, ip TEXT, name TEXT, port INTEGER,"
                 " db TEXT, acc TEXT, usr TEXT, login TEXT, logout TEXT, closed INTEGER);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO log(ip, name, port, db, acc, usr, login, closed)"
                       " VALUES('127.0.0.1', 'localhost', ?1, '001', 'acc', 'user',"
                       " datetime('now'), 0)",
                       -1, &insert, nullptr);
    long rows = 0;
    const double start = Now();
    const double end = start + seconds;
    while (Now() < end && rows < 1000000) {
        sqlite3_bind_int(insert, 1, int(rows % 60000));
        sqlite3_step(insert);
        sqlite3_reset(insert);
        ++rows;
    }
    const double elapsed = Now() - start;
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return double(rows) / elapsed;
}
