#pragma once
// T_ClientLog in plain SQLite for the bare login-cycle server: statements prepared once, the
// writes of a few milliseconds gathered into one durable commit.
#include <sqlite3.h>

#include <string>
#include <vector>

class BareLogTable {
public:
    explicit BareLogTable(const std::string& file);
    ~BareLogTable();
    bool ok() const { return insert_ && close_; }

    // Texts in UTF-8.
    void queueLogin(const std::string& ip, int port, const std::string& db, const std::string& acc,
                    const std::string& user);
    void queueClose(const std::string& ip, int port);
    bool pending() const { return !writes_.empty(); }
    // Writes every queued row in one transaction.
    void flush();
    long rowsWritten() const { return written_; }
    long openRows();

private:
    struct Write {
        bool login;
        std::string ip;
        int port;
        std::string db, acc, user;
    };
    void run(const Write& w);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* close_ = nullptr;
    std::vector<Write> writes_;
    long written_ = 0;
};
