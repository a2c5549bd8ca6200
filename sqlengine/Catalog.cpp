/*
 * Keeps the instance catalog, meaning its databases and the sa login, in a SQLite file named
 * master.mdf in the data directory, and creates, drops, backs up and restores databases together
 * with their files. After construction, each Catalog member that uses the one master connection
 * holds Impl's mutex around it, and catalog changes run in a WriteTransaction so they wait on
 * master's write lock instead of failing midway. File work is ordered around the catalog commit.
 * New files are built under a random sibling name and linked or renamed into place, and old ones
 * are moved aside, then dropped after the commit or put back on failure.
 */
#include "sqlengine/Catalog.h"
#include "sqlengine/Errors.h"

#include "sqlengine/BackupFile.h"
#include "sqlengine/Collation.h"
#include "sqlengine/Progress.h"
#include "sqlengine/DatabaseLock.h"
#include "sqlengine/Engine.h"
#include "sqlengine/Leftovers.h"
#include "sqlengine/MovedDirectory.h"
#include "sqlengine/PasswordHash.h"
#include "sqlengine/QuietFileBackup.h"
#include "sqlengine/SqliteStatement.h"

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace sqlengine {
namespace {

// Used both as each connection's busy timeout and as the retry deadline of a snapshot, so a locked
// database is waited on for up to this long before the call fails.
constexpr int kBusyTimeoutMs = 10000;
// master's own row; dropDatabase refuses this dbid.
constexpr int kMasterDbid = 1;
constexpr int kFirstUserDbid = 5;  // 2..4 are the system databases this engine does not keep
// Both names sit directly in the data directory; the row createInstance writes for master records
// these paths.
constexpr const char* kMasterFile = "master.mdf";
constexpr const char* kMasterLogFile = "mastlog.ldf";

// Run once by createInstance on the new master file. Database and login names compare ignoring
// ASCII case (COLLATE NOCASE), so UNIQUE rejects "Sales" beside "sales" and lookups match either
// spelling, while file paths compare exactly.
constexpr const char* kSchema = R"sql(
PRAGMA journal_mode=WAL;
CREATE TABLE sysdatabases (
    name TEXT NOT NULL COLLATE NOCASE UNIQUE,
    dbid INTEGER PRIMARY KEY,
    FileName TEXT NOT NULL,
    LogFileName TEXT NOT NULL,
    DataLogicalName TEXT NOT NULL COLLATE NOCASE,
    LogLogicalName TEXT NOT NULL COLLATE NOCASE,
    crdate TEXT NOT NULL);
CREATE TABLE syslogins (
    name TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
    passwordhash TEXT NOT NULL);
PRAGMA user_version=1;
)sql";

// readRow reads columns by index in this order, so every query whose rows go to readRow starts
// with this text.
constexpr const char* kSelectDatabases
    = "SELECT name, dbid, FileName, LogFileName, DataLogicalName, LogLogicalName, crdate "
      "FROM sysdatabases";

// ---------------------------------------------------------------- errors

SqlError fileExists(const std::string& path)
{
    // Thrown wherever a file must be created new and its name is already taken.
    return sqlError(Err::FileExists, {path});
}

SqlError directoryLookupFailed(const std::string& path, int error)
{
    // Carries the operating system's text for the errno given, e.g. ENOENT for a missing parent
    // directory.
    return sqlError(Err::DirectoryLookup, {path, osErrorText(error)});
}

// ---------------------------------------------------------------- SQLite handles

class Connection {
public:
    Connection(const std::string& path, int flags)
    {
        // NOMUTEX turns off SQLite's own locking of the handle, so one thread at a time may use a
        // Connection; for master, Impl's mutex keeps that rule.
        const int rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // A failed open may still return a handle, which must be closed; with no handle at all
            // the cause is taken as ENOMEM, and an errno of 0 is reported as EIO so the error
            // always names a cause.
            const int error = db_ ? sqlite3_system_errno(db_) : ENOMEM;
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw physicalFileError(path, error ? error : EIO);
        }
        // While another connection holds a conflicting lock, statements wait up to the timeout
        // instead of failing at once with SQLITE_BUSY.
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        beatWhileWorking(db_);
        registerInstanceCollation(db_);
        // FULL makes each commit wait for the disk, so a catalog row committed before files are
        // removed survives a crash.
        exec("PRAGMA synchronous=FULL");
    }
    ~Connection() { sqlite3_close_v2(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* get() const { return db_; }

    void exec(const char* sql)
    {
        // Runs each statement of a multi-statement string in turn, stopping at the first failure,
        // which becomes a SqlError with SQLite's error code.
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw sqliteFailure(db_, sqlite3_errcode(db_));
    }

private:
    sqlite3* db_ = nullptr;
};

// BEGIN IMMEDIATE: catalog writers queue on master's lock instead of failing halfway.
class WriteTransaction {
public:
    // IMMEDIATE takes master's write lock at once, so a transaction that reads and then writes
    // can't fail at its first write because another writer got in between.
    explicit WriteTransaction(Connection& c) : c_(c) { c_.exec("BEGIN IMMEDIATE"); }
    // Reached without a commit when an exception leaves the scope or when COMMIT itself fails; the
    // rollback's result is ignored because a destructor must not throw.
    ~WriteTransaction()
    {
        if (!done_)
            sqlite3_exec(c_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit()
    {
        c_.exec("COMMIT");
        done_ = true;
    }

private:
    Connection& c_;
    bool done_ = false;
};

// ---------------------------------------------------------------- files and names

// Absolute and without "." or ".." steps; empty when the path is empty or unusable.
std::string normalized(const std::string& path)
{
    std::error_code ec;
    const fs::path absolute = path.empty() ? fs::path() : fs::absolute(fs::path(path), ec);
    if (ec || absolute.empty())
        return {};
    std::string s = absolute.lexically_normal().string();
    // Strips trailing separators but keeps a lone "/", e.g. "/data/./x/../db/" becomes "/data/db";
    // a relative path is first resolved against the current working directory.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string childOf(const std::string& dir, const std::string& file)
{
    return (fs::path(dir) / file).string();
}

std::string uniqueSibling(const std::string& path, const char* tag)
{
    // Six random bytes give a 12-digit hex suffix, e.g. "/d/sales.mdf.new-" followed by 12 hex
    // digits; the tag tells what the file is for, and the random part keeps concurrent work from
    // sharing a name.
    unsigned char r[6];
    randombytes_buf(r, sizeof r);
    char hex[sizeof r * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, r, sizeof r);
    return path + "." + tag + "-" + hex;
}

bool iequals(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Only ASCII letters fold, so "SA" equals "sa", but the bytes of any non-ASCII UTF-8
        // character must match exactly; logins and logical file names are compared this way
        // outside SQL.
        if (x != y && !(x < 128 && y < 128 && std::tolower(x) == std::tolower(y)))
            return false;
    }
    return true;
}

bool pathExists(const std::string& path)
{
    std::error_code ec;
    // symlink_status makes a dangling symbolic link count as an existing name, since a link onto
    // it would still collide; an error reading the status counts as absent.
    return fs::exists(fs::symlink_status(path, ec));
}

void syncDirectoryOf(const std::string& path)
{
    // fsync on the parent directory makes a newly linked or renamed entry durable; if the
    // directory can't be opened, the sync is skipped without an error.
    const int fd = ::open(fs::path(path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void createEmptyFile(const std::string& path)
{
    // O_EXCL makes creation fail when any file is already there, so an existing file is never
    // taken over; EEXIST becomes FileExists, and any other errno becomes the directory lookup
    // error.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            throw fileExists(path);
        throw directoryLookupFailed(path, errno);
    }
    ::fsync(fd);
    ::close(fd);
}

// A SQLite file leaves companions beside it; a stale one must never meet a new file.
const char* const kCompanionSuffixes[] = {"", "-wal", "-shm", "-journal"};

void removeSqliteFile(const std::string& path)
{
    // Each removal's result is ignored, so missing companions do no harm; the same call cleans up
    // after a failure and removes a dropped database.
    for (const char* suffix : kCompanionSuffixes)
        std::remove((path + suffix).c_str());
}

// Places `temp` under `target` only when nothing is there yet.
void linkIntoPlace(const std::string& temp, const std::string& target)
{
    // Unlike rename, link fails with EEXIST when the target exists, so a file that appeared there
    // meanwhile is never replaced.
    if (::link(temp.c_str(), target.c_str()) != 0) {
        if (errno == EEXIST)
            throw fileExists(target);
        throw directoryLookupFailed(target, errno);
    }
    ::unlink(temp.c_str());
    // The temporary name was dropped just before; syncing the directory makes the new name
    // durable.
    syncDirectoryOf(target);
}

void checkDatabaseName(const std::string& name)
{
    if (name.empty())
        throw sqlError(Err::EmptyName);
    if (name.size() > 123)
        throw sqlError(Err::IdentifierTooLong, {name.substr(0, 128)});
    // The name becomes a file name: nothing may lead it out of the data directory.
    bool unsafe = name == "." || name == "..";
    // Control characters, slashes and backslashes are refused, as are "." and ".." on their own,
    // so that name + ".mdf" stays a single file name.
    for (unsigned char c : name)
        unsafe = unsafe || c < 0x20 || c == '/' || c == '\\';
    if (unsafe)
        throw sqlError(Err::FileActivation, {name + ".mdf"});
}

std::string nowText()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The milliseconds come from the same clock reading as the seconds, so they agree, giving the
    // "YYYY-MM-DD HH:MM:SS.mmm" layout in local time.
    const auto ms
        = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count()
          % 1000;
    std::tm local {};
    localtime_r(&t, &local);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms));
    return buf;
}

// A fresh, empty database file in WAL mode, built aside and linked into place.
void createDataFile(const std::string& mdfPath)
{
    // The connection closes at the end of its inner scope, before the link, so the file is
    // complete by the time its real name appears; on any failure the temporary file and its
    // companions are removed and the error passes on.
    const std::string temp = uniqueSibling(mdfPath, "new");
    try {
        {
            Connection c(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            c.exec("PRAGMA journal_mode=WAL");
        }
        linkIntoPlace(temp, mdfPath);
    } catch (...) {
        removeSqliteFile(temp);
        throw;
    }
}

DatabaseInfo readRow(const SqliteStatement& s)
{
    // Field order follows kSelectDatabases: name, dbid, the two file paths, the two logical names,
    // crdate.
    return DatabaseInfo {
        s.text(0), static_cast<int>(s.integer(1)), s.text(2), s.text(3), s.text(4), s.text(5),
        s.text(6)};
}

void insertRow(Connection& master, const DatabaseInfo& info)
{
    SqliteStatement s(
        master.get(),
        "INSERT INTO sysdatabases (name, dbid, FileName, LogFileName, DataLogicalName, "
        "LogLogicalName, crdate) VALUES (?, ?, ?, ?, ?, ?, ?)");
    s.bind(1, info.name).bind(2, info.dbid).bind(3, info.fileName).bind(4, info.logFileName);
    s.bind(5, info.dataLogicalName).bind(6, info.logLogicalName).bind(7, info.crdate);
    s.step();
}

int nextDbid(Connection& master)
{
    // The next dbid after the highest in use, but never below kFirstUserDbid: with only master (1)
    // this gives max(2, 5) = 5; with dbids 1, 5 and 7 it gives 8.
    SqliteStatement s(master.get(), "SELECT max(coalesce(max(dbid), 0) + 1, ?) FROM sysdatabases");
    s.bind(1, kFirstUserDbid);
    s.step();
    return static_cast<int>(s.integer(0));
}

// ---------------------------------------------------------------- backup and restore

SqlError backupDeviceMissing(const std::string& backupPath)
{
    // A missing backup directory is reported as ENOTDIR in the backup-device error.
    return sqlError(Err::BackupDeviceOpen, {backupPath, osErrorText(ENOTDIR)});
}

// Pages copied per step of a snapshot, between progress reports.
constexpr int kSnapshotStepPages = 1024;

// Copies the committed state of a database page by page within one read transaction, held
// open on the source across the steps, so writers on other connections neither disturb nor
// wait for it.
void snapshotInto(Connection& source, const std::string& imagePath)
{
    // Sets the source's busy timeout again, so the BEGIN and read below wait for locks instead of
    // failing at once.
    sqlite3_busy_timeout(source.get(), kBusyTimeoutMs);
    Connection image(imagePath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // the image is a scratch file read straight back into the backup file, which is flushed
    image.exec("PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF;");
    // A deferred BEGIN takes no lock until its first read; the SELECT starts the read transaction
    // now, fixing the committed state that the backup steps then copy.
    source.exec("BEGIN; SELECT count(*) FROM sqlite_master;");
    // Both sides use the "main" schema; a null handle means the copy could not start.
    sqlite3_backup* backup = sqlite3_backup_init(image.get(), "main", source.get(), "main");
    if (!backup)
        throw sqlError(Err::BackupFailed, {"BACKUP DATABASE"});
    // One deadline covers the whole copy: time spent waiting on BUSY or LOCKED adds up across
    // steps, and once the deadline has passed the loop exits with that code.
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    int rc;
    while ((rc = sqlite3_backup_step(backup, kSnapshotStepPages)) == SQLITE_OK || rc == SQLITE_BUSY
           || rc == SQLITE_LOCKED) {
        // Each successful step reports pages copied so far out of the total; for a 3000-page
        // database that is 1024/3000, then 2048/3000, and the third step returns SQLITE_DONE,
        // which ends the loop without a report.
        if (rc == SQLITE_OK) {
            const int total = sqlite3_backup_pagecount(backup);
            reportProgress(static_cast<std::uint64_t>(total - sqlite3_backup_remaining(backup)),
                           static_cast<std::uint64_t>(total));
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The backup is finished and the read transaction committed whatever the outcome, so the
    // source is released before any error is thrown; only SQLITE_DONE counts as a complete copy.
    sqlite3_backup_finish(backup);
    sqlite3_exec(source.get(), "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_DONE)
        throw sqlError(Err::BackupFailed, {"BACKUP DATABASE"});
}

struct RestoreTargets {
    std::string data;
    std::string log;
};

std::string defaultTarget(const std::string& dataDir, const std::string& originalPath,
                          const std::string& fallback)
{
    // Only the file name of a path read from a backup is used: it stays inside dataDir.
    std::string base = fs::path(originalPath).filename().string();
    // E.g. a stored "/old/dir/sales.mdf" gives dataDir/sales.mdf, while a stored Windows path such
    // as "C:\Data\sales.mdf", whose whole text is one file name containing backslashes here, falls
    // back to name + ".mdf".
    if (base.empty() || base == "." || base == ".." || base.find('\\') != std::string::npos)
        base = fallback;
    return childOf(dataDir, base);
}

RestoreTargets chooseTargets(const std::string& dataDir, const std::string& name,
                             const BackupHeader& header,
                             const std::vector<std::pair<std::string, std::string>>& moves)
{
    std::optional<std::string> data, log;
    // Each move names a logical file, matched ignoring ASCII case against the backup's data and
    // log names; an unknown name is refused, and a later move for the same file overrides an
    // earlier one.
    for (const auto& [logical, physical] : moves) {
        if (iequals(logical, header.dataLogicalName))
            data = physical;
        else if (iequals(logical, header.logLogicalName))
            log = physical;
        else
            throw sqlError(Err::LogicalFileNotInBackup, {logical, name});
    }
    // A move to an empty path is refused explicitly; normalized would otherwise turn it into an
    // empty target.
    for (const std::optional<std::string>* moved : {&data, &log})
        if (*moved && (*moved)->empty())
            throw directoryLookupFailed(**moved, ENOENT);
    // Files not moved take the file name stored in the backup, inside dataDir; all targets are
    // normalized so they compare exactly with each other and with catalog paths.
    RestoreTargets t {
        normalized(data.value_or(defaultTarget(dataDir, header.dataPhysicalName, name + ".mdf"))),
        normalized(
            log.value_or(defaultTarget(dataDir, header.logPhysicalName, name + "_log.ldf")))};
    // normalized returns empty for an unusable path; the error names the requested move, or an
    // empty path when the default was used.
    if (t.data.empty())
        throw directoryLookupFailed(data.value_or(""), ENOENT);
    if (t.log.empty())
        throw directoryLookupFailed(log.value_or(""), ENOENT);
    // With both files at one path, renaming the log into place would overwrite the data file.
    if (t.data == t.log)
        throw sqlError(Err::RestoreSamePath, {header.logLogicalName, t.log});
    // Each target's parent must already be a directory, and the target itself must not be a
    // directory, since a file can't be renamed over one.
    for (const std::string* target : {&t.data, &t.log}) {
        std::error_code ec;
        if (!fs::is_directory(fs::path(*target).parent_path(), ec))
            throw directoryLookupFailed(*target, ENOENT);
        if (fs::is_directory(*target, ec))
            throw directoryLookupFailed(*target, EISDIR);
    }
    return t;
}

// Link keeps the original name holding the file (the main database file when hard links work);
// Rename frees the name (companions, or the main file when linking fails).
enum class AsideBy { Link, Rename };

struct MovedAside {
    std::string original;
    std::string aside;
    AsideBy by;
};

// Matched on the original path, so a file reached twice, as when an existing database is restored
// onto its own paths, is moved only once.
bool isAside(const std::vector<MovedAside>& moved, const std::string& original)
{
    for (const MovedAside& m : moved)
        if (m.original == original)
            return true;
    return false;
}

// Keeps a database file and its companions for a roll-back. The file itself is linked, so its
// name stays taken until a new file is renamed over it and a kill at any moment leaves a whole
// database there; companions are renamed away, since one met by a new file would be replayed
// into it.
void moveAside(const std::string& path, std::vector<MovedAside>& moved)
{
    for (const char* suffix : kCompanionSuffixes) {
        const std::string original = path + suffix;
        // Paths that don't exist are skipped, so a database without -wal, -shm or -journal adds no
        // entries for them.
        if (!pathExists(original) || isAside(moved, original))
            continue;
        const std::string aside = uniqueSibling(original, "old");
        // A hard link is tried only for the main file (empty suffix); if linking fails, for
        // instance on a filesystem without hard links, the file is renamed instead.
        if (*suffix == '\0' && ::link(original.c_str(), aside.c_str()) == 0) {
            moved.push_back({original, aside, AsideBy::Link});
            continue;
        }
        // On a rename failure, what was already moved stays recorded in `moved`, for the caller's
        // roll-back.
        if (std::rename(original.c_str(), aside.c_str()) != 0)
            throw directoryLookupFailed(original, errno);
        moved.push_back({original, aside, AsideBy::Rename});
    }
}

// Folds a journal or write-ahead log left by a killed writer into the file it belongs to,
// so that moving the companions away loses nothing.
void settleDatabaseFile(const std::string& path)
{
    // A TRUNCATE checkpoint copies a leftover WAL into the main file and empties it; with neither
    // companion present, the file is not opened at all.
    if (pathExists(path + "-wal") || pathExists(path + "-journal"))
        Connection(path, SQLITE_OPEN_READWRITE).exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

bool isPlaced(const std::vector<std::string>& placed, const std::string& path)
{
    return std::find(placed.begin(), placed.end(), path) != placed.end();
}

// After the catalog commit: the old files are no longer anybody's.
void dropAside(const std::vector<MovedAside>& moved, const std::vector<std::string>& placed)
{
    // Every aside name goes. A linked original whose path got no new file still names the old
    // database's file there, e.g. the old data file when the restore moved the database to another
    // directory, so it goes too; one replaced by a new file already names the new file.
    for (const MovedAside& m : moved) {
        std::remove(m.aside.c_str());
        if (m.by == AsideBy::Link && !isPlaced(placed, m.original))
            std::remove(m.original.c_str());
    }
}

// On failure: each old file gets its name back, replacing a new file placed there.
void rollBackAside(const std::vector<MovedAside>& moved, const std::vector<std::string>& placed)
{
    // New files go first, except at a path that was moved aside: there the rename below puts the
    // old file back over the new one.
    for (const std::string& p : placed)
        if (!isAside(moved, p))
            removeSqliteFile(p);
    // Undoes the moves last to first. A linked original that was never replaced still holds the
    // old file, so only its extra link is removed; every other entry is renamed back. Results are
    // ignored, so one failure doesn't stop the rest.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        if (it->by == AsideBy::Link && !isPlaced(placed, it->original))
            std::remove(it->aside.c_str());
        else
            std::rename(it->aside.c_str(), it->original.c_str());
    }
}

void renameInto(const std::string& from, const std::string& to)
{
    // rename replaces a file already at `to` in one step; moveAside has kept any old file there
    // for a roll-back.
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw directoryLookupFailed(to, errno);
}

void updateRow(Connection& master, const DatabaseInfo& info)
{
    // Keeps name and dbid; every other column is rewritten, crdate with the time of the restore.
    SqliteStatement s(master.get(),
                      "UPDATE sysdatabases SET FileName = ?, LogFileName = ?, DataLogicalName = ?, "
                      "LogLogicalName = ?, crdate = ? WHERE dbid = ?");
    s.bind(1, info.fileName).bind(2, info.logFileName).bind(3, info.dataLogicalName);
    s.bind(4, info.logLogicalName).bind(5, info.crdate).bind(6, info.dbid);
    s.step();
}

}  // namespace

// ==================================================================== Catalog

// Long enough that no restore still at work has left its temporary file untouched that long.
constexpr std::chrono::hours kLeftoverAge {1};

// The normalized data directory, the single master connection (opened without CREATE, so a missing
// master file fails), and the mutex that serializes use of that connection.
struct Catalog::Impl {
    std::string dataDir;
    Connection master;
    std::mutex mutex;  // one connection, so one caller at a time

    Impl(std::string dir, const std::string& masterPath)
        : dataDir(std::move(dir)),
          master(masterPath, SQLITE_OPEN_READWRITE)
    {
    }

    std::optional<DatabaseInfo> find(const std::string& name)
    {
        // `name = ?` uses the column's NOCASE collation, so the lookup ignores ASCII case and
        // returns the name as stored.
        SqliteStatement s(master.get(), (std::string(kSelectDatabases) + " WHERE name = ?"));
        s.bind(1, name);
        if (!s.step())
            return std::nullopt;
        return readRow(s);
    }

    std::optional<DatabaseInfo> ownerOfFile(const std::string& path)
    {
        // ?1 appears twice, so one bound path is matched against both file columns by exact text;
        // callers pass normalized paths.
        SqliteStatement s(master.get(), (std::string(kSelectDatabases)
                                         + " WHERE FileName = ?1 OR LogFileName = ?1"));
        s.bind(1, path);
        if (!s.step())
            return std::nullopt;
        return readRow(s);
    }

    void checkRestoreAllowed(const std::string& name, const BackupHeader& header,
                             const RestoreTargets& targets,
                             const std::optional<DatabaseInfo>& existing, RestoreMode mode);
    DatabaseInfo swapIntoPlace(const std::string& name, const BackupHeader& header,
                               const RestoreTargets& targets,
                               const std::optional<DatabaseInfo>& existing, RestoreMode mode,
                               const std::string& tempData, const std::string& tempLog);
};

void Catalog::Impl::checkRestoreAllowed(const std::string& name, const BackupHeader& header,
                                        const RestoreTargets& targets,
                                        const std::optional<DatabaseInfo>& existing,
                                        RestoreMode mode)
{
    // Under NoReplace, an existing database of that name is refused outright.
    if (existing && mode == RestoreMode::NoReplace)
        throw sqlError(Err::RestoreOtherDatabase, {name});
    const std::pair<const std::string*, const std::string*> files[]
        = {{&targets.data, &header.dataLogicalName}, {&targets.log, &header.logLogicalName}};
    // A target path recorded for any other database is refused in every mode, while one recorded
    // for the database being replaced is allowed; under NoReplace any file already at the path is
    // refused too, whether or not the catalog names it.
    for (const auto& [path, logical] : files) {
        const auto owner = ownerOfFile(*path);
        if (owner && (!existing || owner->dbid != existing->dbid))
            throw sqlError(Err::FileInUseByDatabase, {*path, owner->name});
        if (mode == RestoreMode::NoReplace && pathExists(*path))
            throw sqlError(Err::RestoreOverExistingFile, {*logical, *path});
    }
}

// The new files take their names and the catalog row changes in one step; on any failure
// the old files come back under their names.
DatabaseInfo Catalog::Impl::swapIntoPlace(const std::string& name, const BackupHeader& header,
                                          const RestoreTargets& targets,
                                          const std::optional<DatabaseInfo>& existing,
                                          RestoreMode mode, const std::string& tempData,
                                          const std::string& tempLog)
{
    // Everything below runs under master's write lock, and the row is read again here: if the
    // database appeared, vanished or changed dbid since the caller planned, the restore is refused
    // rather than swapping files under the wrong row.
    WriteTransaction tx(master);
    const auto current = find(name);
    if (current.has_value() != existing.has_value() || (current && current->dbid != existing->dbid))
        throw sqlError(Err::RestoreOtherDatabase, {name});
    checkRestoreAllowed(name, header, targets, existing, mode);

    std::vector<MovedAside> moved;
    std::vector<std::string> placed;
    try {
        // The order matters: a leftover WAL is folded in before the old files move, then the old
        // files and anything at the targets are moved aside, and only then are the new files
        // renamed in; when the old paths equal the targets, isAside keeps them from moving twice.
        if (existing) {
            settleDatabaseFile(existing->fileName);
            moveAside(existing->fileName, moved);
            moveAside(existing->logFileName, moved);
        }
        moveAside(targets.data, moved);
        moveAside(targets.log, moved);
        renameInto(tempData, targets.data);
        placed.push_back(targets.data);
        renameInto(tempLog, targets.log);
        placed.push_back(targets.log);

        // An existing database keeps its stored name and dbid; a new one gets nextDbid, e.g. 5 for
        // the first user database.
        DatabaseInfo info {existing ? existing->name : name,
                           existing ? existing->dbid : nextDbid(master),
                           targets.data,
                           targets.log,
                           header.dataLogicalName,
                           header.logLogicalName,
                           nowText()};
        if (existing)
            updateRow(master, info);
        else
            insertRow(master, info);
        // The commit comes before the aside files are dropped: any failure up to here restores
        // both files and row, and after it the old files are referenced by nothing. The syncs make
        // the renames durable.
        tx.commit();
        dropAside(moved, placed);
        syncDirectoryOf(targets.data);
        syncDirectoryOf(targets.log);
        return info;
    } catch (...) {
        // The WriteTransaction destructor rolls back the row change as the exception leaves the
        // function.
        rollBackAside(moved, placed);
        throw;
    }
}

void Catalog::createInstance(const std::string& dataDir, const std::string& saPassword)
{
    // An empty sa password is refused before anything on disk is touched.
    if (saPassword.empty())
        throw sqlError(Err::PasswordPolicy);
    const std::string dir = normalized(dataDir);
    if (dir.empty())
        throw directoryLookupFailed(dataDir, ENOENT);
    std::error_code ec;
    // Errors are ignored here; a directory that is missing or unusable makes the file creation
    // below fail instead.
    fs::create_directories(dir, ec);
    const std::string masterPath = childOf(dir, kMasterFile);
    if (pathExists(masterPath))
        throw fileExists(masterPath);

    // master is built and filled under a temporary name and linked into place last, so master.mdf
    // only ever appears complete; its row already records the final paths.
    const std::string hash = hashPassword(saPassword);
    const std::string logPath = childOf(dir, kMasterLogFile);
    const std::string temp = uniqueSibling(masterPath, "new");
    try {
        {
            Connection c(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            c.exec(kSchema);
            insertRow(c, DatabaseInfo {"master", kMasterDbid, masterPath, logPath, "master",
                                       "mastlog", nowText()});
            SqliteStatement s(c.get(),
                              "INSERT INTO syslogins (name, passwordhash) VALUES ('sa', ?)");
            s.bind(1, hash);
            s.step();
        }
        // The log file is only a placeholder, created empty unless a file of that name already
        // exists.
        if (!pathExists(logPath))
            createEmptyFile(logPath);
        linkIntoPlace(temp, masterPath);
    } catch (...) {
        // On failure the temporary master and its companions go; an empty log file already created
        // stays.
        removeSqliteFile(temp);
        throw;
    }
}

bool Catalog::instanceExists(const std::string& dataDir)
{
    std::error_code ec;
    const std::string dir = normalized(dataDir);
    // True only for a regular file; a directory named master.mdf, or an unusable path, doesn't
    // count.
    return !dir.empty() && fs::is_regular_file(childOf(dir, kMasterFile), ec);
}

Catalog::Catalog(std::string dataDir)
{
    const std::string dir = normalized(dataDir);
    const std::string masterPath = childOf(dir, kMasterFile);
    std::error_code ec;
    // An unusable path, a missing master file, or a master without both catalog tables is each
    // reported as no server found.
    if (dir.empty() || !fs::is_regular_file(masterPath, ec))
        throw sqlError(Err::ServerNotFound);
    impl_ = std::make_unique<Impl>(dir, masterPath);
    {
        SqliteStatement s(
            impl_->master.get(),
            "SELECT count(*) FROM sqlite_master WHERE name IN ('sysdatabases', 'syslogins')");
        if (!s.step() || s.integer(0) != 2)
            throw sqlError(Err::ServerNotFound);
    }
    followMovedDataDirectory(impl_->master.get(), dir);
}

Catalog::~Catalog() = default;

const std::string& Catalog::dataDir() const
{
    return impl_->dataDir;
}

std::string Catalog::masterPath() const
{
    return childOf(impl_->dataDir, kMasterFile);
}

std::vector<DatabaseInfo> Catalog::databases() const
{
    // Ordered by dbid, so master (1) comes first.
    std::lock_guard lock(impl_->mutex);
    SqliteStatement s(impl_->master.get(), (std::string(kSelectDatabases) + " ORDER BY dbid"));
    std::vector<DatabaseInfo> result;
    while (s.step())
        result.push_back(readRow(s));
    return result;
}

std::optional<DatabaseInfo> Catalog::find(const std::string& name) const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->find(name);
}

bool Catalog::verifyLogin(const std::string& login, const std::string& password) const
{
    // sa is the only login ever accepted, matched ignoring ASCII case; any other name fails
    // without touching the catalog.
    if (!iequals(login, "sa"))
        return false;
    std::string hash;
    {
        std::lock_guard lock(impl_->mutex);
        SqliteStatement s(impl_->master.get(),
                          "SELECT passwordhash FROM syslogins WHERE name = 'sa'");
        if (!s.step())
            return false;
        hash = s.text(0);
    }
    // The hash is copied out under the lock and checked after the lock is released, so
    // verification holds up no other catalog call.
    return verifyPassword(hash, password);
}

void Catalog::setSaPassword(const std::string& password)
{
    if (password.empty())
        throw sqlError(Err::PasswordPolicy);
    // The hash is computed before locking; the single UPDATE runs in SQLite's autocommit mode,
    // without a WriteTransaction.
    const std::string hash = hashPassword(password);
    std::lock_guard lock(impl_->mutex);
    SqliteStatement s(impl_->master.get(),
                      "UPDATE syslogins SET passwordhash = ? WHERE name = 'sa'");
    s.bind(1, hash);
    s.step();
}

DatabaseInfo Catalog::createDatabase(const std::string& name)
{
    checkDatabaseName(name);
    // Runs before the mutex is taken, as it touches only the data directory.
    removeStaleLeftovers(impl_->dataDir, kLeftoverAge);  // a creation killed earlier
    std::lock_guard lock(impl_->mutex);
    WriteTransaction tx(impl_->master);
    // The name check, dbid choice and insert share one write transaction, so two creations can't
    // take the same name or dbid.
    if (impl_->find(name))
        throw sqlError(Err::DatabaseExists, {name});

    DatabaseInfo info {name,
                       nextDbid(impl_->master),
                       childOf(impl_->dataDir, name + ".mdf"),
                       childOf(impl_->dataDir, name + "_log.ldf"),
                       name,
                       name + "_log",
                       nowText()};
    // Files already at the new paths, for example left behind by a drop cut short, make the
    // creation fail rather than be adopted.
    if (pathExists(info.fileName))
        throw fileExists(info.fileName);
    if (pathExists(info.logFileName))
        throw fileExists(info.logFileName);

    // Both files exist before the row is committed, so the catalog never names a database without
    // its files; on failure the files made here are removed, and the destructor rolls back the
    // row.
    createDataFile(info.fileName);
    bool logCreated = false;
    try {
        createEmptyFile(info.logFileName);
        logCreated = true;
        insertRow(impl_->master, info);
        tx.commit();
    } catch (...) {
        removeSqliteFile(info.fileName);
        if (logCreated)
            std::remove(info.logFileName.c_str());
        throw;
    }
    return info;
}

void Catalog::dropDatabase(const std::string& name)
{
    std::lock_guard lock(impl_->mutex);
    const auto info = impl_->find(name);
    if (!info)
        throw sqlError(Err::DropMissing, {"database", name});
    if (info->dbid == kMasterDbid)
        throw sqlError(Err::DropSystemDatabase, {"master"});
    // The exclusive lock must be obtained before any change; if it can't be, the drop fails as in
    // use with nothing changed.
    DatabaseExclusiveLock exclusive(info->fileName);
    if (!exclusive.owns())
        throw sqlError(Err::DropInUse, {info->name});

    WriteTransaction tx(impl_->master);
    SqliteStatement s(impl_->master.get(), "DELETE FROM sysdatabases WHERE dbid = ?");
    s.bind(1, info->dbid);
    s.step();
    tx.commit();
    // Files go after the commit: a drop cut short leaves files no database names (in the way
    // only of a new one of that name made without REPLACE), never a database without its files.
    removeSqliteFile(info->fileName);
    std::remove(info->logFileName.c_str());
    // The side file is removed last, while `exclusive` is still in scope.
    exclusive.removeSideFile();
}

void Catalog::backupDatabase(const std::string& name, const std::string& backupPath)
{
    std::optional<DatabaseInfo> info;
    {
        // Only the catalog lookups run under the mutex; the copy itself runs unlocked, so other
        // catalog calls carry on meanwhile. A backup path recorded as any database's file is
        // refused before anything is written.
        std::lock_guard lock(impl_->mutex);
        info = impl_->find(name);
        if (!info)
            throw sqlError(Err::NoSuchDatabase, {name});
        // Writing over a live database file would destroy it.
        if (impl_->ownerOfFile(normalized(backupPath)))
            throw sqlError(Err::BackupDeviceOpen,
                           {backupPath, "32(The process cannot access the file because it is being "
                                        "used by another process.)"});
    }
    std::error_code ec;
    // The target's parent directory must already exist; the backup file itself is written later.
    const std::string target = normalized(backupPath);
    if (target.empty() || !fs::is_directory(fs::path(target).parent_path(), ec))
        throw backupDeviceMissing(backupPath);

    // A backup killed earlier left its snapshot and partial file beside the target.
    removeStaleLeftovers(fs::path(target).parent_path().string(), kLeftoverAge);
    // The header records the database's name, logical names and current file paths, which
    // readFileList and restores later read back.
    const BackupHeader header {info->name,     info->dataLogicalName, info->logLogicalName,
                               info->fileName, info->logFileName,     nowText()};
    Connection source(info->fileName, SQLITE_OPEN_READWRITE);
    // When backupFromQuietFile returns true, the backup is already written and nothing more runs;
    // otherwise a snapshot goes to a scratch image, which is then written out as the backup file,
    // in two progress stages.
    if (backupFromQuietFile(source.get(), backupPath, header))
        return;
    const std::string image = uniqueSibling(backupPath, "image");
    try {
        {
            ProgressStage stage(0, 2);
            snapshotInto(source, image);
        }
        ProgressStage stage(1, 2);
        writeBackupFile(backupPath, header, image);
    } catch (...) {
        // The scratch image and its companions are removed whether the backup succeeded or failed.
        removeSqliteFile(image);
        throw;
    }
    removeSqliteFile(image);
}

std::vector<BackupFileEntry> Catalog::readFileList(const std::string& backupPath) const
{
    const BackupHeader header = readBackupHeader(backupPath);
    // Always two entries, data ('D') then log ('L'), with the logical and physical names stored in
    // the backup header.
    return {BackupFileEntry {header.dataLogicalName, header.dataPhysicalName, 'D'},
            BackupFileEntry {header.logLogicalName, header.logPhysicalName, 'L'}};
}

DatabaseInfo Catalog::restoreDatabase(const std::string& name, const std::string& backupPath,
                                      const std::vector<std::pair<std::string, std::string>>& moves,
                                      RestoreMode mode)
{
    // master can't be restored, whatever the case of the name given.
    if (iequals(name, "master"))
        throw sqlError(Err::RestoreMaster);
    checkDatabaseName(name);
    // The content is checked once, while it is copied; a restore refused before that still
    // reports a damaged backup first.
    const BackupHeader header = readBackupLayout(backupPath);
    // The mutex is held for the whole restore, including the copy, so no other catalog call in
    // this process can change the row or the targets meanwhile.
    std::lock_guard lock(impl_->mutex);
    std::optional<RestoreTargets> planned;
    std::optional<DatabaseInfo> existing;
    std::optional<DatabaseExclusiveLock> exclusive;
    try {
        // Planning errors are caught only to read the full header first: if the backup is damaged,
        // that error is thrown instead; otherwise the planning error is rethrown.
        planned = chooseTargets(impl_->dataDir, name, header, moves);
        existing = impl_->find(name);
        impl_->checkRestoreAllowed(name, header, *planned, existing, mode);
        // Replacing a live database needs its exclusive lock, held in `exclusive` until the
        // function returns.
        if (existing) {
            exclusive.emplace(existing->fileName);
            if (!exclusive->owns())
                throw sqlError(Err::DatabaseInUseExclusive);
        }
    } catch (const SqlError&) {
        readBackupHeader(backupPath);
        throw;
    }
    const RestoreTargets& targets = *planned;
    // A restore killed earlier left its new file, or the old one kept for a roll-back, beside
    // the targets.
    removeStaleLeftovers(fs::path(targets.data).parent_path().string(), kLeftoverAge);
    // Leftovers beside the log are cleared too when the log lives in another directory.
    if (fs::path(targets.log).parent_path() != fs::path(targets.data).parent_path())
        removeStaleLeftovers(fs::path(targets.log).parent_path().string(), kLeftoverAge);

    // The temporary files sit beside their targets, in the same directory, so renameInto can move
    // each one into place in one step.
    const std::string tempData = uniqueSibling(targets.data, "restore");
    const std::string tempLog = uniqueSibling(targets.log, "restore");
    try {
        // The data image is extracted from the backup, with its content checked during the copy,
        // and the log is created empty, both before the swap.
        extractBackupImage(backupPath, tempData);
        createEmptyFile(tempLog);
        DatabaseInfo info
            = impl_->swapIntoPlace(name, header, targets, existing, mode, tempData, tempLog);
        // When the restore moved the data file to a new path, the lock's side file beside the old
        // path is removed.
        if (existing && existing->fileName != info.fileName)
            exclusive->removeSideFile();
        return info;
    } catch (...) {
        // After a successful swap the temporary names no longer exist; on failure they are removed
        // here, along with the data file's companions.
        removeSqliteFile(tempData);
        std::remove(tempLog.c_str());
        throw;
    }
}

void Catalog::renameLogicalFile(const std::string& database, const std::string& oldLogical,
                                const std::string& newLogical)
{
    // An empty new name is refused before the catalog is touched.
    if (newLogical.empty())
        throw sqlError(Err::EmptyName);
    std::lock_guard lock(impl_->mutex);
    WriteTransaction tx(impl_->master);
    const auto info = impl_->find(database);
    if (!info)
        throw sqlError(Err::NoSuchDatabase, {database});
    // The old name is matched ignoring ASCII case, against the data file first and then the log.
    // The new name only may not equal the other file's logical name, so renaming a file to its own
    // name, or changing only its case, is allowed.
    const bool isData = iequals(oldLogical, info->dataLogicalName);
    if (!isData && !iequals(oldLogical, info->logLogicalName))
        throw sqlError(Err::ModifyFileMissing, {oldLogical});
    const std::string& other = isData ? info->logLogicalName : info->dataLogicalName;
    if (iequals(newLogical, other))
        throw sqlError(Err::LogicalNameInUse, {newLogical});

    // Only the logical name changes; the files on disk keep their paths.
    SqliteStatement s(impl_->master.get(),
                      isData ? "UPDATE sysdatabases SET DataLogicalName = ? WHERE dbid = ?"
                             : "UPDATE sysdatabases SET LogLogicalName = ? WHERE dbid = ?");
    s.bind(1, newLogical).bind(2, info->dbid);
    s.step();
    tx.commit();
}

}  // namespace sqlengine
