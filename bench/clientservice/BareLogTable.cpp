#include "BareLogTable.h"

namespace {

void BindText(sqlite3_stmt* s, int index, const std::string& text)
{
    sqlite3_bind_text(s, index, text.data(), int(text.size()), SQLITE_STATIC);
}

}  // namespace

BareLogTable::BareLogTable(const std::string& file)
{
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK)
        return;
    sqlite3_exec(db_,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE T_ClientLog (KeyID int NOT NULL PRIMARY KEY, MashineIP varchar(64),"
                 " MashineName varchar(255), ConnectPort int, DBName varchar(32),"
                 " AccName varchar(255), LoginUser varchar(64), LoginTime datetime,"
                 " LogoutTime datetime, Closed tinyint NOT NULL);"
                 "CREATE INDEX IX_T_CLIENTLOG_CLOSED ON T_ClientLog (Closed);",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_,
                       "INSERT INTO T_ClientLog(KeyID, MashineIP, MashineName, ConnectPort, DBName,"
                       " AccName, LoginUser, LoginTime, Closed)"
                       " VALUES((SELECT ifnull(max(KeyID), 0) + 1 FROM T_ClientLog), ?1, '', ?2,"
                       " ?3, ?4, ?5, datetime('now', 'localtime'), 0)",
                       -1, &insert_, nullptr);
    sqlite3_prepare_v2(
        db_,
        "UPDATE T_ClientLog SET LogoutTime = datetime('now', 'localtime'), Closed = 1"
        " WHERE MashineIP = ?1 AND ConnectPort = ?2 AND Closed = 0",
        -1, &close_, nullptr);
}

BareLogTable::~BareLogTable()
{
    flush();
    sqlite3_finalize(insert_);
    sqlite3_finalize(close_);
    sqlite3_close(db_);
}

void BareLogTable::queueLogin(const std::string& ip, int port, const std::string& db,
                              const std::string& acc, const std::string& user)
{
    writes_.push_back({true, ip, port, db, acc, user});
}

void BareLogTable::queueClose(const std::string& ip, int port)
{
    writes_.push_back({false, ip, port, {}, {}, {}});
}

void BareLogTable::run(const Write& w)
{
    sqlite3_stmt* s = w.login ? insert_ : close_;
    BindText(s, 1, w.ip);
    sqlite3_bind_int(s, 2, w.port);
    if (w.login) {
        BindText(s, 3, w.db);
        BindText(s, 4, w.acc);
        BindText(s, 5, w.user);
    }
    if (sqlite3_step(s) == SQLITE_DONE && w.login)
        ++written_;
    sqlite3_reset(s);
}

void BareLogTable::flush()
{
    if (writes_.empty())
        return;
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    for (const Write& w : writes_)
        run(w);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    writes_.clear();
}

long BareLogTable::openRows()
{
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "SELECT count(*) FROM T_ClientLog WHERE Closed = 0", -1, &s, nullptr);
    const long open = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    sqlite3_finalize(s);
    return open;
}
