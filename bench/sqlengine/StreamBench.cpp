// Statements per second of the engine beside plain SQLite doing the same work, in process:
// a point select by primary key, a single-row insert in its own transaction, a 1,000-row result
// streamed, a procedure call; and the peak memory of streaming 10k and 1M rows.
//   bench_sqlengine_stream [work-dir] [rounds]
//   [insert|select|stream|call|executesql|writers|memory]
// A section named alone runs by itself, for a profiler.
#include "sqlengine/BatchStream.h"
#include "sqlengine/Engine.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

long residentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Counts rows and keeps the highest resident size seen while they come.
class Counter final : public sqlengine::BatchConsumer {
public:
    sqlengine::StreamControl row(const std::vector<sqlengine::Value>&) override
    {
        if (++rows % 4096 == 0)
            peakKb = std::max(peakKb, residentKb());
        return sqlengine::StreamControl::Continue;
    }
    void error(const sqlengine::ServerMessage& e, sqlengine::ErrorEnds) override
    {
        std::fprintf(stderr, "Msg %d: %s\n", e.number, e.text.c_str());
        std::exit(1);
    }
    long rows = 0;
    long peakKb = 0;
};

class PlainDb {
public:
    explicit PlainDb(const std::string& path)
    {
        sqlite3_open(path.c_str(), &db_);
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
             "CREATE TABLE P (K INT NOT NULL PRIMARY KEY, V TEXT)");
    }
    ~PlainDb() { sqlite3_close(db_); }
    void exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    // Runs a prepared statement with one integer parameter per round; answers rounds per second.
    double rate(const char* sql, int rounds, int firstKey)
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
        auto start = Clock::now();
        for (int i = 0; i < rounds; ++i) {
            sqlite3_bind_int(s, 1, firstKey + i);
            while (sqlite3_step(s) == SQLITE_ROW)
                sqlite3_column_text(s, 1);
            sqlite3_reset(s);
        }
        double r = rounds / secondsSince(start);
        sqlite3_finalize(s);
        return r;
    }

private:
    sqlite3* db_ = nullptr;
};

// Kept out of line so that a profiler can single it out.
template <typename Make>
[[gnu::noinline]] double engineRate(sqlengine::Session& session, int rounds, Make make)
{
    Counter c;
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i)
        session.run(make(i), c);
    return rounds / secondsSince(start);
}

// A prepared statement run as a driver runs it: sp_executesql as a remote procedure call with
// its texts typed and one typed parameter.
[[gnu::noinline]] double engineExecuteSqlRate(sqlengine::Session& session, int rounds)
{
    Counter c;
    std::vector<sqlengine::CallParameter> parameters(3);
    parameters[0].value = std::string("select V from P where K = @k");
    parameters[1].value = std::string("@k int");
    parameters[0].type = parameters[1].type = "nvarchar(max)";  // as the endpoint passes them
    parameters[2].name = "@k";
    parameters[2].type = "int";
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        parameters[2].value = std::int64_t {(i * 7919) % rounds};
        session.call("sp_executesql", parameters, c);
    }
    return rounds / secondsSince(start);
}

void line(const char* what, double engine, double plain)
{
    std::printf("%-28s engine %10.1f /s   sqlite %10.1f /s   (%.0f%%)\n", what, engine, plain,
                100.0 * engine / plain);
}

// Rows the selects read when the timed inserts are skipped: one transaction each side.
void fill(sqlengine::Session& session, PlainDb& plain, int rounds)
{
    std::string batch = "begin tran ";
    for (int i = 0; i < rounds; ++i)
        batch += "insert into P values (" + std::to_string(i) + ", 'v" + std::to_string(i) + "') ";
    session.execute(batch + "commit");
    plain.exec("BEGIN");
    for (int i = 0; i < rounds; ++i)
        plain.exec(
            ("INSERT INTO P VALUES (" + std::to_string(i) + ", 'v" + std::to_string(i) + "')")
                .c_str());
    plain.exec("COMMIT");
}

// Eight sessions inserting side by side, each row its own transaction: the rate of all
// together and the longest wait of one insert.
void concurrentWriters(const std::string& data, int rounds)
{
    constexpr int kWriters = 8;
    sqlengine::Session::open(data, "sa", "bench", "B", sqlengine::PageReads::Mapped)
        ->execute("create table W (K int not null primary key)");
    std::vector<std::thread> writers;
    std::vector<double> longest(kWriters, 0);
    std::atomic<int> failures {0};
    auto start = Clock::now();
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            auto session
                = sqlengine::Session::open(data, "sa", "bench", "B", sqlengine::PageReads::Mapped);
            for (int i = 0; i < rounds; ++i) {
                auto began = Clock::now();
                try {
                    session->execute("insert into W values (" + std::to_string(w * rounds + i)
                                     + ")");
                } catch (const std::exception&) {
                    ++failures;  // a lock wait that ran out (1222)
                }
                longest[w] = std::max(longest[w], secondsSince(began));
            }
        });
    for (std::thread& t : writers)
        t.join();
    double seconds = secondsSince(start);
    std::printf("%d writers side by side     %10.1f inserts/s, longest wait %.3f s, %d failed\n",
                kWriters, kWriters * rounds / seconds,
                *std::max_element(longest.begin(), longest.end()), failures.load());
}

// Peak memory while streaming: the table doubles up to 1M rows.
void streamMemory(sqlengine::Session& session)
{
    session.execute("create table Big (K int not null primary key, V varchar(40) null)");
    session.execute("insert into Big values (0, 'a fairly ordinary forty-byte row text')");
    for (int n = 1; n < 1048576; n *= 2)
        session.execute("insert into Big select K + " + std::to_string(n) + ", V from Big");
    for (long rows : {10000L, 1000000L}) {
        Counter c;
        long before = residentKb();
        session.run("select K, V from Big where K < " + std::to_string(rows), c);
        std::printf("stream of %7ld rows: peak resident %ld kB, %+ld kB over the start\n", c.rows,
                    c.peakKb, c.peakKb - before);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    fs::path work = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "bench_stream";
    int rounds = argc > 2 ? std::atoi(argv[2]) : 2000;
    std::string only = argc > 3 ? argv[3] : "";
    auto runs = [&only](const char* section) { return only.empty() || only == section; };
    fs::remove_all(work);
    fs::create_directories(work);
    std::string data = (work / "data").string();
    sqlengine::Instance::create(data, "bench");
    auto session = sqlengine::Session::open(data, "sa", "bench", "", sqlengine::PageReads::Mapped);
    session->execute("create database B use B");
    session->execute("create table P (K int not null primary key, V varchar(20) null)");
    session->execute("create procedure GetRow @k int as select V from P where K = @k");
    PlainDb plain((work / "plain.db").string());

    if (runs("insert")) {
        double engineInsert = engineRate(*session, rounds, [](int i) {
            return "insert into P values (" + std::to_string(i) + ", 'v" + std::to_string(i) + "')";
        });
        double plainInsert = plain.rate("INSERT INTO P VALUES (?1, 'v' || ?1)", rounds, 0);
        line("single-row insert (commit)", engineInsert, plainInsert);
    } else {
        fill(*session, plain, rounds);
    }
    double plainSelect = plain.rate("SELECT K, V FROM P WHERE K = ?1", rounds, 0);
    if (runs("select")) {
        double engineSelect = engineRate(*session, rounds, [rounds](int i) {
            return "select V from P where K = " + std::to_string((i * 7919) % rounds);
        });
        line("point select by key", engineSelect, plainSelect);
    }
    if (runs("stream")) {
        int streams = std::max(20, rounds / 20);
        double engineStream = engineRate(*session, streams, [](int) {
            return std::string("select K, V from P where K < 1000");
        });
        double plainStream = plain.rate("SELECT K, V FROM P WHERE K < 1000 + ?1 * 0", streams, 0);
        line("1,000-row result streamed", engineStream, plainStream);
    }
    if (runs("call")) {
        double engineCall = engineRate(*session, rounds, [rounds](int i) {
            return "exec GetRow " + std::to_string((i * 7919) % rounds);
        });
        line("procedure call", engineCall, plainSelect);
    }
    if (runs("executesql"))
        line("sp_executesql call", engineExecuteSqlRate(*session, rounds), plainSelect);
    if (runs("writers"))
        concurrentWriters(data, std::max(20, rounds / 20));
    if (runs("memory"))
        streamMemory(*session);
    session.reset();
    fs::remove_all(work);
    return 0;
}
