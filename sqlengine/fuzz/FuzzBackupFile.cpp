// libFuzzer target over the engine's backup-file reader: the input (after one byte of options)
// is written as a backup file and RESTORE FILELISTONLY and RESTORE DATABASE run on it. Each must
// end in a result or a SqlError, and nothing but the restored database may change: another
// database and the catalog stay as they were.
//
// Options: bit 0 sets the checksum right, so damage reaches the image checks and SQLite;
// bit 1 moves both files by their logical names; bit 2 adds REPLACE.
//
// QMX_FUZZ_WRITE_SEEDS=<folder> writes seed inputs (real backups of small databases) and exits.
#include "sqlengine/Engine.h"
#include "sqlengine/ImageChecksum.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Bit values of the first input byte. Each bit is tested on its own, so any mix of the three can
// occur in one input.
constexpr std::uint8_t kFixChecksum = 1;
constexpr std::uint8_t kMoveFiles = 2;
constexpr std::uint8_t kReplace = 4;

// Shared by every input of the run. SetUp fills both once, and RemoveWorkDir drops the session
// before it deletes the folder the session works in.
std::unique_ptr<sqlengine::Session> session;
fs::path workDir;

// A failed check aborts the process, which libFuzzer records as a crash for the current input.
void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "backup-file fuzz check failed: %s\n", what);
        std::abort();
    }
}

// Makes a T-SQL string literal by doubling each single quote, so O'Neil becomes 'O''Neil'. Paths
// and logical names read from the backup pass through it.
std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

// Makes a bracketed identifier by doubling each closing bracket, so a]b becomes [a]]b].
std::string Bracketed(const std::string& name)
{
    std::string out = "[";
    for (char c : name) {
        out += c;
        if (c == ']')
            out += ']';
    }
    return out + "]";
}

std::string DataDir()
{
    return (workDir / "data").string();
}

std::string BackupPath()
{
    return (workDir / "input.bak").string();
}

// The session is reset first so the engine lets go of its files before the folder goes. The
// error_code form keeps a failed removal from throwing during exit.
void RemoveWorkDir()
{
    session.reset();
    std::error_code ignored;
    fs::remove_all(workDir, ignored);
}

void SetUp()
{
    // The process id keeps parallel fuzzing processes in separate folders. remove_all clears a
    // folder left behind by an earlier process with the same id.
    workDir = fs::temp_directory_path() / ("fuzz-backup-" + std::to_string(::getpid()));
    fs::remove_all(workDir);
    fs::create_directories(workDir);
    std::atexit(RemoveWorkDir);
    sqlengine::Instance::create(DataDir(), "fuzz");
    session = sqlengine::Session::open(DataDir(), "sa", "fuzz", "");
    // Keep and its three rows are the state that CheckInstance compares after every input. No
    // restore of FuzzDb may change them.
    session->execute("create database Keep");
    session->execute("create table Keep..T (KeyID int primary key, Name varchar(20))");
    session->execute("insert into Keep..T values (1, 'a'), (2, 'b'), (3, 'c')");
}

// Expects exactly one result set holding one row and reads its first column as a 64-bit integer.
// Any other shape aborts.
std::int64_t Count(const std::string& sql)
{
    const sqlengine::BatchResult r = session->execute(sql);
    Require(r.resultSets.size() == 1 && r.resultSets[0].rows.size() == 1, "a count gives one row");
    return std::get<std::int64_t>(r.resultSets[0].rows[0][0]);
}

// A backup's bytes with the checksum the writer would have given them.
std::string WithRightChecksum(std::string bytes)
{
    // The layout as this code reads it: a 32-bit little-endian header length at bytes 12 to 15,
    // then the 8-byte digest 8 bytes after the header ends. For a header length of 100, digestAt =
    // 16 + 100 + 8 = 124. The sum covers bytes 8 to 123 and 132 to the end, and the result goes
    // into bytes 124 to 131.
    constexpr std::size_t kFixed = 16;
    // Inputs too short for the fixed part, or whose header length points past the end, come back
    // unchanged, so they still reach the reader as damaged files.
    if (bytes.size() < kFixed)
        return bytes;
    std::uint32_t headerLength = 0;
    for (int i = 3; i >= 0; --i)
        headerLength = (headerLength << 8) | static_cast<unsigned char>(bytes[12 + i]);
    const std::size_t digestAt = kFixed + std::size_t(headerLength) + 8;
    if (bytes.size() < digestAt + 8)
        return bytes;
    sqlengine::ImageChecksum sum;
    sum.update(bytes.data() + 8, digestAt - 8);
    sum.update(bytes.data() + digestAt + 8, bytes.size() - digestAt - 8);
    const std::uint64_t value = sum.value();
    // The digest is stored low byte first.
    for (int i = 0; i < 8; ++i)
        bytes[digestAt + i] = static_cast<char>(value >> (8 * i));
    return bytes;
}

// An engine error is an expected outcome here. Only a crash or a failed Require ends the run.
void Run(const std::string& sql)
{
    try {
        session->execute(sql);
    } catch (const sqlengine::SqlError&) {
    }
}

// Returns an empty list when the reader refuses the file. If the reader accepts it, the list must
// have exactly two rows, and the first column of each row must hold a string, which is taken as a
// logical name.
std::vector<std::string> LogicalNames()
{
    try {
        const sqlengine::BatchResult r
            = session->execute("restore filelistonly from disk = " + Quoted(BackupPath()));
        Require(r.resultSets.size() == 1 && r.resultSets[0].rows.size() == 2,
                "a file list names two files");
        std::vector<std::string> names;
        for (const auto& row : r.resultSets[0].rows)
            names.push_back(std::get<std::string>(row[0]));
        return names;
    } catch (const sqlengine::SqlError&) {
        return {};
    }
}

// Reads what a restored database holds, as a client would.
void ReadRestored()
{
    // Reads at most four user tables and then syscolumns. Errors only end the reading, so a
    // damaged image that restored can still be dropped afterwards.
    try {
        const sqlengine::BatchResult r
            = session->execute("select name from FuzzDb..sysobjects where xtype = 'U'");
        std::size_t read = 0;
        for (const auto& row : r.resultSets.at(0).rows) {
            if (++read > 4)
                break;
            // Names taken from the image go through Bracketed so that odd names still form a valid
            // statement. Rows whose name is not a string are skipped.
            if (const auto* name = std::get_if<std::string>(&row[0]))
                Run("select * from FuzzDb.." + Bracketed(*name));
        }
        Run("select count(*) from FuzzDb..syscolumns");
    } catch (const sqlengine::SqlError&) {
    }
}

// Runs after every input, whether the restore worked or not.
void CheckInstance()
{
    Require(Count("select count(*) from Keep..T") == 3, "another database keeps its rows");
    // A count of zero means either the restore failed without leaving a database or its database
    // was dropped again.
    Require(Count("select count(*) from master..sysdatabases where name = 'FuzzDb'") == 0,
            "the restored database is gone again");
}

// Each seed is an options byte followed by a real backup. Every database gets two seeds: options
// 0, and options 6 (move plus replace), written as files such as S2-0 and S2-6.
void WriteSeeds(const fs::path& folder)
{
    fs::create_directories(folder);
    // S1 is empty. S2 holds non-ASCII text. S3 has an index and decimal and datetime columns. Each
    // batch ends with use master, so the next create and backup run from master.
    const std::vector<std::string> databases {
        "create database S1",
        "create database S2 use S2 create table T (KeyID int primary key, Name varchar(30)) "
        "insert into T values (1, N'\u8d26\u5957'), (2, 'x') use master",
        "create database S3 use S3 create table A (K int) create table B (N decimal(18,2), "
        "D datetime) create unique index IX on A (K) insert into A values (1), (2) use master"};
    for (std::size_t i = 0; i < databases.size(); ++i) {
        session->execute(databases[i]);
        const std::string name = "S" + std::to_string(i + 1);
        const fs::path backup = workDir / (name + ".bak");
        session->execute("backup database " + name + " to disk = " + Quoted(backup.string()));
        std::ifstream in(backup, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        for (const std::uint8_t options : {std::uint8_t(0), std::uint8_t(kMoveFiles | kReplace)}) {
            std::ofstream out(folder / (name + "-" + std::to_string(options)), std::ios::binary);
            out.put(static_cast<char>(options));
            out << bytes;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUp();
    // Seed mode writes its files and exits. The atexit handler still removes the work folder.
    if (const char* seeds = std::getenv("QMX_FUZZ_WRITE_SEEDS")) {
        WriteSeeds(seeds);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An empty input has no options byte, so it is skipped.
    if (size < 1)
        return 0;
    const std::uint8_t options = data[0];
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (options & kFixChecksum)
        bytes = WithRightChecksum(std::move(bytes));
    {
        // The stream lives in its own block so the file is closed, with its bytes written, before
        // the engine opens it.
        std::ofstream out(BackupPath(), std::ios::binary | std::ios::trunc);
        out << bytes;
        Require(bool(out), "the backup file is written");
    }

    // FILELISTONLY runs for every input, not only when files are moved, so its reader is exercised
    // each time.
    const std::vector<std::string> logical = LogicalNames();
    std::string restore = "restore database FuzzDb from disk = " + Quoted(BackupPath());
    std::vector<std::string> with;
    // When the file list did not give two names, the move bit has no effect.
    if ((options & kMoveFiles) && logical.size() == 2) {
        with.push_back("move " + Quoted(logical[0]) + " to "
                       + Quoted((workDir / "data" / "moved.mdf").string()));
        with.push_back("move " + Quoted(logical[1]) + " to "
                       + Quoted((workDir / "data" / "moved_log.ldf").string()));
    }
    if (options & kReplace)
        with.push_back("replace");
    // Joins the clauses. With options 6 and two names the result is "... with move 'a' to
    // '.../moved.mdf', move 'b' to '.../moved_log.ldf', replace".
    for (std::size_t i = 0; i < with.size(); ++i)
        restore += (i == 0 ? " with " : ", ") + with[i];
    try {
        // ReadRestored catches its own errors, so a restore that succeeds always reaches the drop.
        // If the drop fails, FuzzDb is left behind and CheckInstance aborts.
        session->execute(restore);
        ReadRestored();
        session->execute("drop database FuzzDb");
    } catch (const sqlengine::SqlError&) {
    }
    CheckInstance();
    return 0;
}
