/*
 * Tests Catalog: creating, finding, listing and dropping databases and renaming logical files,
 * with the error numbers and messages for refused names and files. The catalog rows live in
 * master's sysdatabases in the data directory. A second Catalog on the same directory, or a plain
 * SQLite connection, therefore sees each change. The last test runs two Catalog objects on
 * separate threads and checks that neither loses the other's writes.
 */
#include "StorageFixture.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <thread>

using namespace sqlengine;
using namespace storagetest;

namespace {

using CatalogTest = StorageTest;

// What a T-SQL reader of master..sysdatabases sees, through its own connection.
std::string selectFileName(const std::string& masterPath, const std::string& name)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(masterPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::string result = "<none>";
    if (sqlite3_prepare_v2(
            db,
            "SELECT FileName, dbid, crdate, LogFileName, DataLogicalName, LogLogicalName "
            "FROM sysdatabases WHERE name = ?",
            -1, &stmt, nullptr)
        == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

}  // namespace

TEST_F(CatalogTest, CreatedDatabaseIsFoundIgnoringCaseAndListed)
{
    const DatabaseInfo info = catalog->createDatabase("QMXSMAccList");
    // Default files are name.mdf and name_log.ldf in the data directory, with logical names name
    // and name_log. crdate is a 23-character text.
    EXPECT_EQ(info.fileName, dataDir + "/QMXSMAccList.mdf");
    EXPECT_EQ(info.logFileName, dataDir + "/QMXSMAccList_log.ldf");
    EXPECT_EQ(info.dataLogicalName, "QMXSMAccList");
    EXPECT_EQ(info.logLogicalName, "QMXSMAccList_log");
    EXPECT_GT(info.dbid, 4);
    EXPECT_EQ(info.crdate.size(), 23u) << info.crdate;
    EXPECT_TRUE(fileExists(info.fileName));
    EXPECT_TRUE(fileExists(info.logFileName));

    const auto found = catalog->find("qmxsmacclist");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "QMXSMAccList");
    EXPECT_EQ(found->dbid, info.dbid);
    EXPECT_EQ(selectFileName(catalog->masterPath(), "qmxsmacclist"), info.fileName);

    const DatabaseInfo second = catalog->createDatabase("QMXSM_001");
    EXPECT_GT(second.dbid, info.dbid);
    // A fresh Catalog on the same directory lists master first, then the databases in the order
    // they were created, with rising dbid.
    const auto all = Catalog(dataDir).databases();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].name, "master");
    EXPECT_EQ(all[1].name, "QMXSMAccList");
    EXPECT_EQ(all[2].name, "QMXSM_001");
}

TEST_F(CatalogTest, NewDatabaseIsAnEmptyWritableFile)
{
    const DatabaseInfo info = catalog->createDatabase("Fresh");
    writeRows(info.fileName, {"one", "two"});
    EXPECT_EQ(readRows(info.fileName), (std::vector<std::string> {"one", "two"}));
}

TEST_F(CatalogTest, CreateRefusesExistingNamesAndFiles)
{
    catalog->createDatabase("Books");
    // A name differing only in case gives 1801. An .mdf that no database owns gives 5170, keeps
    // its content, and no log file is made beside it.
    const std::string message = errorOf([&] { catalog->createDatabase("BOOKS"); }, 1801);
    EXPECT_EQ(message, "Database 'BOOKS' already exists. Choose a different database name.");

    std::ofstream(dataDir + "/Stray.mdf") << "not ours";
    errorOf([&] { catalog->createDatabase("Stray"); }, 5170);
    EXPECT_FALSE(catalog->find("Stray"));
    std::ifstream in(dataDir + "/Stray.mdf");
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "not ours");
    EXPECT_FALSE(fileExists(dataDir + "/Stray_log.ldf"));
}

TEST_F(CatalogTest, NamesThatWouldLeaveTheDataDirectoryAreRefused)
{
    const struct {
        const char* name;
        int number;
    } cases[] = {{"", 1038},   {"../escape", 5105}, {"a/b", 5105},
                 {"..", 5105}, {"a\\b", 5105},      {"tab\there", 5105}};
    for (const auto& c : cases)
        errorOf([&] { catalog->createDatabase(c.name); }, c.number);
    errorOf([&] { catalog->createDatabase(std::string(200, 'x')); }, 103);
    EXPECT_EQ(filesIn(dataDir), (std::vector<std::string> {"master.mdf", "mastlog.ldf"}));
    EXPECT_EQ(filesIn(root), (std::vector<std::string> {"Data"}));
}

TEST_F(CatalogTest, DropRemovesFilesAndRow)
{
    const DatabaseInfo info = catalog->createDatabase("Gone");
    writeRows(info.fileName, {"x"});
    // Drop matches ignoring case and removes both files and the row. A second drop gives 3701, and
    // dropping master gives 3708. Creating the name again yields an empty database.
    catalog->dropDatabase("gONE");
    EXPECT_FALSE(catalog->find("Gone"));
    EXPECT_EQ(filesIn(dataDir), (std::vector<std::string> {"master.mdf", "mastlog.ldf"}));

    const std::string message = errorOf([&] { catalog->dropDatabase("Gone"); }, 3701);
    EXPECT_EQ(message, "Cannot drop the database 'Gone', because it does not exist or you do not "
                       "have permission.");
    errorOf([&] { catalog->dropDatabase("master"); }, 3708);

    const DatabaseInfo again = catalog->createDatabase("Gone");
    EXPECT_TRUE(readRows(again.fileName).empty()) << "a new database starts empty";
}

TEST_F(CatalogTest, DatabaseWhoseFilesVanishedCanStillBeDropped)
{
    const DatabaseInfo info = catalog->createDatabase("Vanished");
    // Only the data file is removed, yet the drop still succeeds and removes the row.
    std::filesystem::remove(info.fileName);
    catalog->dropDatabase("Vanished");
    EXPECT_FALSE(catalog->find("Vanished"));
}

TEST_F(CatalogTest, RenameLogicalFileMatchesIgnoringCase)
{
    catalog->createDatabase("Acc");
    // Both the database name and the old logical name match ignoring case. Afterwards the old name
    // gives 5041, a new name equal to the other logical name ignoring case gives 1828, an empty
    // name gives 1038, and an unknown database gives 911. None of these changes the stored names.
    catalog->renameLogicalFile("acc", "ACC", "Renamed");
    catalog->renameLogicalFile("ACC", "acc_LOG", "Renamed_log");
    auto info = catalog->find("Acc");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->dataLogicalName, "Renamed");
    EXPECT_EQ(info->logLogicalName, "Renamed_log");

    EXPECT_EQ(errorOf([&] { catalog->renameLogicalFile("Acc", "Acc", "X"); }, 5041),
              "MODIFY FILE failed. File 'Acc' does not exist.");
    errorOf([&] { catalog->renameLogicalFile("Acc", "Renamed", "renamed_LOG"); }, 1828);
    errorOf([&] { catalog->renameLogicalFile("Acc", "Renamed", ""); }, 1038);
    errorOf([&] { catalog->renameLogicalFile("Nope", "Nope", "X"); }, 911);
    info = catalog->find("Acc");
    EXPECT_EQ(info->dataLogicalName, "Renamed");
    EXPECT_EQ(info->logLogicalName, "Renamed_log");
}

TEST_F(CatalogTest, TwoCatalogObjectsSeeEachOthersChanges)
{
    // other is built before the create, so its find must read the current catalog, not state from
    // construction time.
    Catalog other(dataDir);
    catalog->createDatabase("Shared");
    EXPECT_TRUE(other.find("shared"));
    other.dropDatabase("Shared");
    EXPECT_FALSE(catalog->find("Shared"));
}

TEST_F(CatalogTest, ConcurrentWritersEachKeepTheirChanges)
{
    // Each thread uses its own Catalog, creates eight databases, and renames each data logical
    // name to "L" plus its prefix. Exceptions are caught and their text is stored, so a failure is
    // reported on the main thread.
    auto createMany = [&](const std::string& prefix, std::vector<std::string>& errors) {
        try {
            Catalog own(dataDir);
            for (int i = 0; i < 8; ++i) {
                own.createDatabase(prefix + std::to_string(i));
                own.renameLogicalFile(prefix + std::to_string(i), prefix + std::to_string(i),
                                      "L" + prefix);
            }
        } catch (const std::exception& e) {
            errors.push_back(e.what());
        }
    };
    std::vector<std::string> errorsA, errorsB;
    std::thread a(createMany, "A", std::ref(errorsA));
    std::thread b(createMany, "B", std::ref(errorsB));
    a.join();
    b.join();
    EXPECT_TRUE(errorsA.empty() && errorsB.empty())
        << (errorsA.empty() ? errorsB : errorsA).front();

    const auto all = catalog->databases();
    // Master plus two threads of eight gives 17. Every non-master row must carry its own thread's
    // logical name, and dbid must rise in list order.
    ASSERT_EQ(all.size(), 17u);
    for (std::size_t i = 1; i < all.size(); ++i) {
        EXPECT_EQ(all[i].dataLogicalName, "L" + all[i].name.substr(0, 1));
        EXPECT_GT(all[i].dbid, all[i - 1].dbid);
    }
}
