#pragma once
// The master catalog of one instance: which databases exist, where their files lie,
// the sa login, and the file-level operations (create, drop, backup, restore).
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sqlengine {

struct DatabaseInfo {
    std::string name;
    int dbid = 0;
    std::string fileName;     // full .mdf path
    std::string logFileName;  // full .ldf path
    std::string dataLogicalName;
    std::string logLogicalName;
    std::string crdate;  // "YYYY-MM-DD HH:MM:SS.mmm", local time
};

struct BackupFileEntry {
    std::string logicalName;
    std::string physicalName;
    char type;  // 'D' data or 'L' log
};

enum class RestoreMode { NoReplace, Replace };

// One object per thread of use; it keeps its own connection to master.mdf.
// Every failure is a SqlError with SQL Server's number and text.
class Catalog {
public:
    // Instance::create and Instance::exists in terms of the catalog file.
    static void createInstance(const std::string& dataDir, const std::string& saPassword);
    static bool instanceExists(const std::string& dataDir);

    explicit Catalog(std::string dataDir);  // SqlError 17 when no instance is there
    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    const std::string& dataDir() const;  // absolute, without trailing separator
    std::string masterPath() const;      // dataDir/master.mdf

    std::vector<DatabaseInfo> databases() const;  // ordered by dbid: master first
    std::optional<DatabaseInfo> find(const std::string& name) const;  // letter case ignored

    bool verifyLogin(const std::string& login, const std::string& password) const;  // only sa
    void setSaPassword(const std::string& password);  // empty: SqlError

    // dataDir/<name>.mdf and dataDir/<name>_log.ldf, logical names <name> and <name>_log.
    // 1801 when the name exists, 5170 when a file is already there.
    DatabaseInfo createDatabase(const std::string& name);
    // 3701 when absent, 3702 when a session uses it, 3708 for master.
    void dropDatabase(const std::string& name);

    // Consistent snapshot, even while others write; the file appears only when complete.
    // 911 when the database is absent, 3201 when the folder is missing or the path is a
    // database file of this instance.
    void backupDatabase(const std::string& name, const std::string& backupPath);
    // 3201 when the file cannot be opened, 3241 when it is no backup or damaged.
    std::vector<BackupFileEntry> readFileList(const std::string& backupPath) const;
    // moves: logical name (case ignored) -> physical path; a logical file without a move goes
    // to its original file name inside dataDir. 3154 when the database exists and mode is
    // NoReplace, 3234 for an unknown logical name, 3101 when the database to replace is in use,
    // 3142 when a target file exists and mode is NoReplace, 1834 when a target file belongs to
    // another database, 5133 when a target folder is missing, 3156 when both files would share
    // one path, 3201/3241 as readFileList. The old database stays whole until the new one is
    // complete; the new one keeps the backup's logical names.
    DatabaseInfo restoreDatabase(const std::string& name, const std::string& backupPath,
                                 const std::vector<std::pair<std::string, std::string>>& moves,
                                 RestoreMode mode);
    // 911 when the database is absent, 5041 when no file has the old name (case ignored),
    // 1828 when the new name is taken by the database's other file.
    void renameLogicalFile(const std::string& database, const std::string& oldLogical,
                           const std::string& newLogical);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sqlengine
