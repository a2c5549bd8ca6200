/*
 * Helpers for the storage tests. They make unique temporary folders, catch an expected SqlError
 * and return its message, and read and write a table t(v) directly in a database file through
 * SQLite. They also list a folder's files and read or write whole files. StorageTest creates an
 * instance in root/Data and opens a Catalog on it in SetUp. TearDown closes that catalog before
 * deleting root.
 */
#include "StorageFixture.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace storagetest {

std::string makeTempDir()
{
    // mkdtemp replaces the XXXXXX in place and creates the folder, so the buffer then holds the
    // unique folder name.
    std::string pattern = (fs::temp_directory_path() / "qmx-storage-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// On a SqlError it checks the number and returns the message. Any other exception propagates. With
// no exception it records a failure and returns an empty string.
std::string errorOf(const std::function<void()>& action, int number)
{
    try {
        action();
    } catch (const sqlengine::SqlError& e) {
        EXPECT_EQ(e.number(), number) << e.what();
        return e.what();
    }
    ADD_FAILURE() << "no SqlError, expected " << number;
    return {};
}

namespace {

// Owns one SQLite connection. It opens the file read-write without the create flag, so a missing
// file throws instead of leaving an empty database behind.
struct Db {
    explicit Db(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path);
        // Waits up to 5000 ms when another connection holds a lock on the file, instead of failing
        // at once.
        sqlite3_busy_timeout(handle, 5000);
    }
    ~Db() { sqlite3_close_v2(handle); }
    void exec(const std::string& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // SQLite may leave the message pointer null, so "?" stands in.
            std::string text = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(text);
        }
    }
    sqlite3* handle = nullptr;
};

}  // namespace

void writeRows(const std::string& mdfPath, const std::vector<std::string>& rows)
{
    Db db(mdfPath);
    // Creates t if it is missing and empties it, so the given rows replace any earlier ones.
    db.exec("CREATE TABLE IF NOT EXISTS t(v TEXT); DELETE FROM t;");
    for (const std::string& row : rows)
        db.exec("INSERT INTO t VALUES ('" + row + "')");
}

std::vector<std::string> readRows(const std::string& mdfPath)
{
    Db db(mdfPath);
    std::vector<std::string> rows;
    sqlite3_stmt* stmt = nullptr;
    // A file without table t fails to prepare and gives an empty list. ORDER BY rowid returns the
    // rows in insertion order.
    if (sqlite3_prepare_v2(db.handle, "SELECT v FROM t ORDER BY rowid", -1, &stmt, nullptr)
        != SQLITE_OK)
        return rows;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return rows;
}

bool fileExists(const std::string& path)
{
    return fs::exists(path);
}

std::vector<std::string> filesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        // Leaves out the WAL and shm files that exist while the fixture's catalog has master open.
        if (name != "master.mdf-wal" && name != "master.mdf-shm")  // the open catalog's own
            names.push_back(std::move(name));
    }
    // Sorted so tests can compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

void StorageTest::SetUp()
{
    root = makeTempDir();
    dataDir = root + "/Data";
    // Data does not exist yet; create makes it.
    sqlengine::Instance::create(dataDir, kSaPassword);
    catalog = std::make_unique<sqlengine::Catalog>(dataDir);
}

void StorageTest::TearDown()
{
    // The catalog is closed before its files are removed. The error_code overload keeps a failed
    // removal from throwing.
    catalog.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep the declaration from being read as a function.
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace storagetest
