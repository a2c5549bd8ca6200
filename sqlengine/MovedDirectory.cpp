#include "sqlengine/MovedDirectory.h"

#include "sqlengine/SqliteStatement.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace sqlengine {
namespace {

constexpr const char* kSelectFiles = "SELECT dbid, FileName, LogFileName FROM sysdatabases";

// The directory the catalog was made in: where it says master's own file lies.
std::string recordedDataDir(sqlite3* master)
{
    SqliteStatement s(master, "SELECT FileName FROM sysdatabases WHERE dbid = 1");
    if (!s.step())
        return {};
    return fs::path(s.text(0)).parent_path().string();
}

bool sameDirectory(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;  // one directory reached by two paths
}

bool isMovedFrom(sqlite3* master, const std::string& dataDir, std::string& recorded)
{
    recorded = recordedDataDir(master);
    return !recorded.empty() && !sameDirectory(recorded, dataDir);
}

void exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw sqliteFailure(db, sqlite3_errcode(db));
}

void rewriteRows(sqlite3* master, const std::string& oldDir, const std::string& newDir)
{
    struct Row {
        std::int64_t dbid;
        std::string data, log;
    };
    std::vector<Row> rows;
    for (SqliteStatement s(master, kSelectFiles); s.step();)
        rows.push_back({s.integer(0), s.text(1), s.text(2)});
    SqliteStatement update(master,
                           "UPDATE sysdatabases SET FileName = ?, LogFileName = ? WHERE dbid = ?");
    for (const Row& row : rows) {
        update.bind(1, pathFollowingDirectory(row.data, oldDir, newDir));
        update.bind(2, pathFollowingDirectory(row.log, oldDir, newDir));
        update.bind(3, row.dbid);
        update.step();
        update.reset();
    }
}

}  // namespace

std::string pathFollowingDirectory(const std::string& path, const std::string& oldDir,
                                   const std::string& newDir)
{
    const fs::path inside = fs::path(path).lexically_relative(oldDir);
    if (inside.empty() || inside == "." || *inside.begin() == "..")
        return path;
    return (fs::path(newDir) / inside).string();
}

void followMovedDataDirectory(sqlite3* master, const std::string& dataDir)
{
    std::string recorded;
    if (!isMovedFrom(master, dataDir, recorded))
        return;
    // Another opener may have rewritten it meanwhile: decide again under the write lock.
    exec(master, "BEGIN IMMEDIATE");
    try {
        if (isMovedFrom(master, dataDir, recorded))
            rewriteRows(master, recorded, dataDir);
        exec(master, "COMMIT");
    } catch (...) {
        sqlite3_exec(master, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace sqlengine
