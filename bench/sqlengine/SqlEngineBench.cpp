// Figures of the embedded engine against plain SQLite and cp:
//   bench_sqlengine [work-dir] [rounds] [restore-repeats]
// Every insert is a durable commit (WAL, synchronous=FULL) on both sides.
#include "sqlengine/Engine.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

const char* kTable = "create table T_ClientLog (KeyID int not null, MashineIP varchar(30) null, "
                     "MashineName varchar(64) null,"
                     " ConnectPort int null, DBName varchar(32) null, AccName varchar(255) null, "
                     "LoginUser varchar(32) null,"
                     " LoginTime datetime null, LogoutTime datetime null, Closed tinyint null,"
                     " constraint PK_T_ClientLog primary key (KeyID))";

std::string loginNotice(int i)
{
    return " declare @MaxID int  select @MaxID = ISNULL(max(KeyID),0)+1 from T_ClientLog  insert "
           "into "
           "T_ClientLog(KeyID, MashineIP, MashineName, ConnectPort, DBName,AccName, LoginUser, "
           "LoginTime, Closed) "
           "values( @MaxID,'192.168.1."
           + std::to_string(i % 250) + "','PC-" + std::to_string(i) + "',"
           + std::to_string(1024 + i) + ",'001','Company','admin', GetDate(), 0) ";
}

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

double plainInsertRate(const std::string& path, int rounds)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db);
    check(
        sqlite3_exec(
            db,
            "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
            "CREATE TABLE t (KeyID INT NOT NULL PRIMARY KEY, ip TEXT, host TEXT, port INT, db TEXT,"
            " acc TEXT, usr TEXT, t TEXT, c INT)",
            nullptr, nullptr, nullptr),
        db);
    sqlite3_stmt* s = nullptr;
    check(
        sqlite3_prepare_v2(
            db,
            "INSERT INTO t VALUES (?1, ?2, ?3, ?4, '001', 'Company', 'admin', datetime('now'), 0)",
            -1, &s, nullptr),
        db);
    auto start = Clock::now();
    for (int i = 1; i <= rounds; ++i) {
        std::string ip = "192.168.1." + std::to_string(i % 250), host = "PC-" + std::to_string(i);
        sqlite3_bind_int(s, 1, i);
        sqlite3_bind_text(s, 2, ip.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, host.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 4, 1024 + i);
        check(sqlite3_step(s), db);
        sqlite3_reset(s);
    }
    double rate = rounds / secondsSince(start);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return rate;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void runOrExit(const std::string& command)
{
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

struct RestoreFigures {
    double restore, cp, cpSync;
};

// Restore against a plain copy and a durable copy of the same file, interleaved so that disk
// noise hits all three alike; medians.
RestoreFigures measureRestore(sqlengine::Session& session, const std::filesystem::path& work,
                              const std::string& data, const std::string& mdf,
                              const std::string& backup, int repeats)
{
    namespace fs = std::filesystem;
    const std::string copy = (work / "copy.mdf").string(), durable = (work / "copy2.mdf").string();
    std::vector<double> restore, cp, cpSync;
    for (int i = 0; i < repeats; ++i) {
        fs::remove(copy);
        auto start = Clock::now();
        runOrExit("cp '" + mdf + "' '" + copy + "'");
        cp.push_back(secondsSince(start));

        fs::remove(durable);
        start = Clock::now();
        runOrExit("cp '" + mdf + "' '" + durable + "' && sync '" + durable + "'");
        cpSync.push_back(secondsSince(start));

        start = Clock::now();
        session.execute(
            "restore database QMXSMBig2 from disk = '" + backup + "' with move 'QMXSMBig' to '"
            + data + "/QMXSMBig2.mdf', move 'QMXSMBig_log' to '" + data + "/QMXSMBig2_log.ldf'");
        restore.push_back(secondsSince(start));
        session.execute("drop database QMXSMBig2");
    }
    return {median(restore), median(cp), median(cpSync)};
}

// Statements of each class over a code list of 2000 rows and the 100000-row log: text keys,
// subqueries, derived tables, grouping, sorting and joins.
void measureQueryClasses(sqlengine::Session& session)
{
    session.execute(
        "create table AccList (Code varchar(20) not null primary key, Name varchar(60) not null,"
        " Opened datetime null)");
    session.beginTransaction();
    for (int i = 0; i < 2000; ++i)
        session.execute("insert into AccList values ('C" + std::to_string(1000 + i) + "', 'Name "
                        + std::to_string(i % 300) + "', '2024-01-" + std::to_string(1 + i % 28)
                        + "')");
    session.commit();
    struct QueryClass {
        const char* name;
        const char* sql;
        int runs;
    };
    const QueryClass classes[] = {
        {"text key lookup", "select Name from AccList where Code = 'c1234'", 3000},
        {"in (subquery)",
         "select count(*) from AccList where Code in (select Code from AccList where Name = 'name "
         "7')",
         300},
        {"derived table filter",
         "select count(*) from (select substring(Code, 2, 10) as K from AccList) V where K = "
         "'1234'",
         300},
        {"group by text", "select MashineIP, count(*) from T_ClientLog group by MashineIP", 20},
        {"distinct + order by", "select distinct Name from AccList order by Name", 300},
        {"join on text", "select count(*) from AccList A join AccList B on A.Code = B.Code", 100},
        {"date literal compare", "select count(*) from AccList where Opened >= '2024-01-15'", 300},
        {"update by key", "update AccList set Name = Name where Code = 'C1500'", 3000},
        {"declare/set/select batch",
         "declare @n int set @n = 5 select @n = count(*) from AccList where Code < 'C1100' select "
         "@n",
         2000},
    };
    // CPU time of this process beside the wall clock: steadier on a machine shared with others.
    for (const QueryClass& q : classes) {
        auto start = Clock::now();
        std::clock_t cpuStart = std::clock();
        for (int i = 0; i < q.runs; ++i)
            session.execute(q.sql);
        double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        std::printf("%-26s %10.1f /s  %8.1f us CPU each\n", q.name, q.runs / secondsSince(start),
                    1e6 * cpu / q.runs);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "bench_sqlengine";
    int rounds = argc > 2 ? std::atoi(argv[2]) : 500;
    int restoreRepeats = std::max(1, argc > 3 ? std::atoi(argv[3]) : 5);
    fs::remove_all(work);
    fs::create_directories(work);
    std::string data = (work / "data").string();
    try {
        sqlengine::Instance::create(data, "bench");
        auto session = sqlengine::Session::open(data, "sa", "bench", "");
        session->execute("create database QMXSMAccList use QMXSMAccList");
        session->execute(kTable);

        // Interleaved twice, best of each, so that disk noise hits both sides alike.
        double plain = 0, notice = 0;
        auto start = Clock::now();
        for (int pass = 0; pass < 2; ++pass) {
            plain = std::max(
                plain, plainInsertRate((work / ("plain" + std::to_string(pass) + ".db")).string(),
                                       rounds));
            start = Clock::now();
            for (int i = 0; i < rounds; ++i)
                session->execute(loginNotice(i));
            notice = std::max(notice, rounds / secondsSince(start));
        }
        std::printf("plain sqlite durable insert:   %10.1f /s\n", plain);
        std::printf("login-notice batch:            %10.1f /s  (%.0f%% of plain)\n", notice,
                    100.0 * notice / plain);

        session->beginTransaction();
        for (int base = 2 * rounds; base < 100000; base += 500) {
            std::string batch = "insert into T_ClientLog(KeyID, MashineIP, Closed) values ";
            for (int k = 1; k <= 500 && base + k <= 100000; ++k)
                batch += (k > 1 ? ",(" : "(") + std::to_string(base + k) + ",'10.0.0.1',1)";
            session->execute(batch);
        }
        session->commit();
        int counts = 2000;
        start = Clock::now();
        for (int i = 0; i < counts; ++i)
            session->execute("select count(*) from T_ClientLog");
        std::printf("select count(*) of 100000 rows: %9.1f /s\n", counts / secondsSince(start));

        measureQueryClasses(*session);

        // About 50 MB of data, then restore versus a plain copy of the file.
        session->execute("create database QMXSMBig");
        session->execute(
            "create table QMXSMBig..T_Blob (KeyID int not null primary key, Data image)");
        session->beginTransaction();
        std::string chunk = "0x" + std::string(2 * 64 * 1024, 'A');
        for (int i = 0; i < 800; ++i)
            session->execute("insert into QMXSMBig..T_Blob values (" + std::to_string(i) + ", "
                             + chunk + ")");
        session->commit();
        std::string backup = (work / "big.bak").string();
        session->execute("backup database QMXSMBig to disk = '" + backup + "'");
        std::string mdf = data + "/QMXSMBig.mdf";
        double size = static_cast<double>(fs::file_size(mdf)) / (1024 * 1024);
        RestoreFigures f = measureRestore(*session, work, data, mdf, backup, restoreRepeats);
        std::printf("restore of %.1f MB, median of %d: %7.3f s, cp %.3f s (ratio %.2f), cp+sync "
                    "%.3f s (ratio %.2f)\n",
                    size, restoreRepeats, f.restore, f.cp, f.restore / f.cp, f.cpSync,
                    f.restore / f.cpSync);
    } catch (const sqlengine::SqlError& e) {
        std::fprintf(stderr, "Msg %d: %s\n", e.number(), e.what());
        return 1;
    }
    fs::remove_all(work);
    return 0;
}
