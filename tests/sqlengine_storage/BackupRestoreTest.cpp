/*
 * Tests the catalog's backup and restore. The fixture creates Src with two rows and backs it up
 * once. Each test then restores that file under a new or an existing name, with or without moves
 * and Replace, and checks rows, file placement and catalog rows. Failure tests check that a
 * refused backup or restore leaves the data directory, the catalog and any target database as they
 * were. Later tests run SQLite connections beside a backup to see that it holds only committed
 * transactions, and check which leftover temporary names removeStaleLeftovers deletes.
 */
#include "StorageFixture.h"

#include <sqlite3.h>

#include "sqlengine/Leftovers.h"

#include <atomic>
#include <filesystem>
#include <thread>

using namespace sqlengine;
using namespace storagetest;
namespace fs = std::filesystem;

namespace {

// A database "Src" holding two rows, backed up to root/Backup/src.bak.
class BackupRestoreTest : public StorageTest {
protected:
    // The base SetUp must run first, since it provides root, dataDir and catalog. The backup names
    // the database as "src", so every test starts from a lookup that ignores case.
    void SetUp() override
    {
        StorageTest::SetUp();
        backupDir = root + "/Backup";
        fs::create_directories(backupDir);
        backupPath = backupDir + "/src.bak";
        source = catalog->createDatabase("Src");
        writeRows(source.fileName, {"new 1", "new 2"});
        catalog->backupDatabase("src", backupPath);
    }

    // Registers a second database, Target, holding the single row "old". A restore over it then
    // shows through its rows whether the content was replaced or left alone.
    DatabaseInfo makeTarget()
    {
        DatabaseInfo target = catalog->createDatabase("Target");
        writeRows(target.fileName, {"old"});
        return target;
    }

    std::string backupDir;
    std::string backupPath;
    DatabaseInfo source;
};

}  // namespace

TEST_F(BackupRestoreTest, FileListNamesDataAndLogFiles)
{
    // The list holds the data file and then the log file, with the logical names and the physical
    // paths Src had when it was backed up.
    const auto files = catalog->readFileList(backupPath);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].type, 'D');
    EXPECT_EQ(files[0].logicalName, "Src");
    EXPECT_EQ(files[0].physicalName, source.fileName);
    EXPECT_EQ(files[1].type, 'L');
    EXPECT_EQ(files[1].logicalName, "Src_log");
    EXPECT_EQ(files[1].physicalName, source.logFileName);
    EXPECT_EQ(filesIn(backupDir), (std::vector<std::string> {"src.bak"}))
        << "no temporary files left";
}

TEST_F(BackupRestoreTest, BackupFailuresLeaveNoFile)
{
    // An unknown database gives 911, and a path whose folder is missing gives 3201 with the
    // operating-system message. Master's own file and Src's log file are refused as targets with
    // the same 3201.
    errorOf([&] { catalog->backupDatabase("Nope", backupDir + "/nope.bak"); }, 911);
    const std::string message
        = errorOf([&] { catalog->backupDatabase("Src", root + "/NoFolder/x.bak"); }, 3201);
    EXPECT_EQ(message, "Cannot open backup device '" + root
                           + "/NoFolder/x.bak'. Operating system error 3(The system cannot find "
                             "the path specified.).");
    errorOf([&] { catalog->backupDatabase("Src", catalog->masterPath()); }, 3201);
    errorOf([&] { catalog->backupDatabase("Src", source.logFileName); }, 3201);
    // Only master and Src remain, and no failed call left a file behind. The missing NoFolder was
    // not created either.
    EXPECT_EQ(catalog->databases().size(), 2u);
    EXPECT_EQ(filesIn(backupDir), (std::vector<std::string> {"src.bak"}));
    EXPECT_EQ(filesIn(root), (std::vector<std::string> {"Backup", "Data"}));
}

TEST_F(BackupRestoreTest, BackupOverwritesAnEarlierFile)
{
    // The copy holds only "later", so the second backup to the same path replaced the first file
    // rather than keeping its content.
    writeRows(source.fileName, {"later"});
    catalog->backupDatabase("Src", backupPath);
    const DatabaseInfo copy = catalog->restoreDatabase(
        "Copy", backupPath,
        {{"Src", dataDir + "/Copy.mdf"}, {"Src_log", dataDir + "/Copy_log.ldf"}},
        RestoreMode::NoReplace);
    EXPECT_EQ(readRows(copy.fileName), (std::vector<std::string> {"later"}));
}

TEST_F(BackupRestoreTest, RestoreUnderANewNameWithMoves)
{
    const std::string elsewhere = root + "/Elsewhere";
    fs::create_directories(elsewhere);
    const DatabaseInfo copy = catalog->restoreDatabase(
        "Copy", backupPath, {{"src", elsewhere + "/C.mdf"}, {"SRC_LOG", elsewhere + "/C_log.ldf"}},
        RestoreMode::NoReplace);

    EXPECT_EQ(copy.fileName, elsewhere + "/C.mdf");
    EXPECT_EQ(copy.logFileName, elsewhere + "/C_log.ldf");
    EXPECT_EQ(copy.dataLogicalName, "Src") << "logical names come from the backup";
    EXPECT_EQ(copy.logLogicalName, "Src_log");
    EXPECT_EQ(readRows(copy.fileName), (std::vector<std::string> {"new 1", "new 2"}));
    EXPECT_EQ(filesIn(elsewhere), (std::vector<std::string> {"C.mdf", "C_log.ldf"}));

    // Lookup by "COPY" ignores case and returns the same file and dbid as the restore did. Src's
    // own rows are untouched.
    const auto found = catalog->find("COPY");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->fileName, copy.fileName);
    EXPECT_EQ(found->dbid, copy.dbid);
    EXPECT_EQ(readRows(source.fileName), (std::vector<std::string> {"new 1", "new 2"}));

    // Arguments are database, old logical name, new logical name; the old name "src" matches Src
    // ignoring case.
    catalog->renameLogicalFile("Copy", "src", "Copy");
    EXPECT_EQ(catalog->find("Copy")->dataLogicalName, "Copy");

    fs::remove_all(elsewhere);  // a database whose folder is gone can still be dropped
    catalog->dropDatabase("Copy");
    EXPECT_FALSE(catalog->find("Copy"));
}

TEST_F(BackupRestoreTest, WithoutMovesFilesKeepTheirNamesInsideTheDataDirectory)
{
    // Dropping Src frees its default file names, so the restore without moves can place Src.mdf
    // and Src_log.ldf in the data directory again.
    catalog->dropDatabase("Src");
    const DatabaseInfo back
        = catalog->restoreDatabase("Src", backupPath, {}, RestoreMode::NoReplace);
    EXPECT_EQ(back.fileName, dataDir + "/Src.mdf");
    EXPECT_EQ(back.logFileName, dataDir + "/Src_log.ldf");
    EXPECT_EQ(readRows(back.fileName), (std::vector<std::string> {"new 1", "new 2"}));

    // Under another name the same default files belong to Src.
    errorOf([&] { catalog->restoreDatabase("Other", backupPath, {}, RestoreMode::Replace); }, 1834);
    EXPECT_FALSE(catalog->find("Other"));
    EXPECT_EQ(readRows(back.fileName), (std::vector<std::string> {"new 1", "new 2"}));
}

TEST_F(BackupRestoreTest, ReplaceSwapsContentAndRemovesOldFiles)
{
    const DatabaseInfo target = makeTarget();
    // The lower-case "target" matches Target. Replace keeps the dbid and the stored name, points
    // the catalog at the moved T2 files, and deletes Target's old files. The catalog still has
    // three databases: master, Src and Target.
    const DatabaseInfo replaced = catalog->restoreDatabase(
        "target", backupPath, {{"Src", dataDir + "/T2.mdf"}, {"Src_log", dataDir + "/T2_log.ldf"}},
        RestoreMode::Replace);

    EXPECT_EQ(replaced.dbid, target.dbid);
    EXPECT_EQ(replaced.name, "Target") << "the database keeps its name as first written";
    EXPECT_EQ(readRows(replaced.fileName), (std::vector<std::string> {"new 1", "new 2"}));
    EXPECT_FALSE(fileExists(target.fileName));
    EXPECT_FALSE(fileExists(target.logFileName));
    EXPECT_EQ(catalog->find("Target")->fileName, dataDir + "/T2.mdf");
    EXPECT_EQ(catalog->databases().size(), 3u);
    EXPECT_EQ(filesIn(dataDir),
              (std::vector<std::string> {"Src.mdf", "Src_log.ldf", "T2.mdf", "T2_log.ldf",
                                         "master.mdf", "mastlog.ldf"}));
}

TEST_F(BackupRestoreTest, ReplaceInPlaceLeavesNoStaleCompanionFiles)
{
    const DatabaseInfo target = makeTarget();
    // The moves point at Target's own current paths, so the restore writes over files the same
    // database is using.
    const std::vector<std::pair<std::string, std::string>> moves
        = {{"Src", target.fileName}, {"Src_log", target.logFileName}};
    catalog->restoreDatabase("Target", backupPath, moves, RestoreMode::Replace);
    EXPECT_EQ(readRows(target.fileName), (std::vector<std::string> {"new 1", "new 2"}));

    // Editing writes beside the database whatever files a write creates. The second in-place
    // restore must still show only the backup's rows.
    writeRows(target.fileName, {"edited"});
    catalog->restoreDatabase("Target", backupPath, moves, RestoreMode::Replace);
    EXPECT_EQ(readRows(target.fileName), (std::vector<std::string> {"new 1", "new 2"}));
}

TEST_F(BackupRestoreTest, WithoutReplaceExistingDatabaseOrFileStaysAsItWas)
{
    const DatabaseInfo target = makeTarget();
    // Without Replace, an existing database of the same name (matched ignoring case) is refused
    // with 3154. The message quotes the name as given, and Target keeps its "old" row.
    const std::string message = errorOf(
        [&] { catalog->restoreDatabase("TARGET", backupPath, {}, RestoreMode::NoReplace); }, 3154);
    EXPECT_EQ(
        message,
        "The backup set holds a backup of a database other than the existing 'TARGET' database.");
    EXPECT_EQ(readRows(target.fileName), (std::vector<std::string> {"old"}));

    // A file that no database owns sits where the move points. Without Replace this gives 3142 and
    // the file keeps its content. The same restore with Replace and both moves then succeeds over
    // it.
    writeFile(dataDir + "/Loose.mdf", "somebody's file");
    errorOf(
        [&] {
            catalog->restoreDatabase("Loose", backupPath, {{"Src", dataDir + "/Loose.mdf"}},
                                     RestoreMode::NoReplace);
        },
        3142);
    EXPECT_EQ(readFile(dataDir + "/Loose.mdf"), "somebody's file");
    EXPECT_FALSE(catalog->find("Loose"));

    const DatabaseInfo loose = catalog->restoreDatabase(
        "Loose", backupPath,
        {{"Src", dataDir + "/Loose.mdf"}, {"Src_log", dataDir + "/Loose_log.ldf"}},
        RestoreMode::Replace);
    EXPECT_EQ(readRows(loose.fileName), (std::vector<std::string> {"new 1", "new 2"}));
}

TEST_F(BackupRestoreTest, UnknownMoveNameCreatesNothing)
{
    const auto before = filesIn(dataDir);
    // A move naming a logical file that the backup lacks gives 3234. The check comes before any
    // write, so the data directory and catalog are unchanged.
    const std::string message = errorOf(
        [&] {
            catalog->restoreDatabase(
                "Copy", backupPath,
                {{"Src", dataDir + "/Copy.mdf"}, {"Typo_log", dataDir + "/x.ldf"}},
                RestoreMode::Replace);
        },
        3234);
    EXPECT_EQ(message, "Logical file 'Typo_log' is not part of database 'Copy'. Use RESTORE "
                       "FILELISTONLY to list the logical file names.");
    EXPECT_EQ(filesIn(dataDir), before);
    EXPECT_FALSE(catalog->find("Copy"));
}

TEST_F(BackupRestoreTest, MissingTargetFolderIsReportedBeforeAnythingIsWritten)
{
    // A move into a missing folder gives 5133, and two moves to one path give 3156. Both are
    // refused before anything is written, as the final listing shows.
    errorOf(
        [&] {
            catalog->restoreDatabase("Copy", backupPath, {{"Src", root + "/none/C.mdf"}},
                                     RestoreMode::Replace);
        },
        5133);
    errorOf(
        [&] {
            catalog->restoreDatabase("Copy", backupPath,
                                     {{"Src", dataDir + "/C.mdf"}, {"Src_log", dataDir + "/C.mdf"}},
                                     RestoreMode::Replace);
        },
        3156);
    EXPECT_FALSE(catalog->find("Copy"));
    EXPECT_EQ(filesIn(dataDir),
              (std::vector<std::string> {"Src.mdf", "Src_log.ldf", "master.mdf", "mastlog.ldf"}));
}

TEST_F(BackupRestoreTest, DamagedOrForeignFilesAreRefusedAndTargetStaysWhole)
{
    const DatabaseInfo target = makeTarget();
    const std::string good = readFile(backupPath);
    ASSERT_GT(good.size(), 4096u);
    // Returns a copy of the good backup with the lowest bit of one byte inverted.
    auto flipped = [&](std::size_t at) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"byte flipped in the image", flipped(good.size() - 1000)},
        {"byte flipped in the header", flipped(30)},
        {"last byte cut", good.substr(0, good.size() - 1)},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"byte appended", good + "x"},
        {"empty file", ""},
        {"text file", "this is no backup\r\n"},
        {"foreign magic", "TAPE" + good.substr(4)},
    };
    const std::string damaged = backupDir + "/damaged.bak";
    const auto before = filesIn(dataDir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(damaged, c.bytes);
        // readFileList, a Replace restore over Target and a fresh NoReplace restore must all
        // refuse with 3241. Target keeps "old", no file changes, and Fresh never appears.
        const std::string message = errorOf([&] { catalog->readFileList(damaged); }, 3241);
        EXPECT_EQ(message,
                  "The media family on device '" + damaged
                      + "' is incorrectly formed. SQL Server cannot process this media family.");
        errorOf([&] { catalog->restoreDatabase("Target", damaged, {}, RestoreMode::Replace); },
                3241);
        errorOf([&] { catalog->restoreDatabase("Fresh", damaged, {}, RestoreMode::NoReplace); },
                3241);
        EXPECT_EQ(readRows(target.fileName), (std::vector<std::string> {"old"}));
        EXPECT_EQ(filesIn(dataDir), before);
        EXPECT_FALSE(catalog->find("Fresh"));
    }
}

TEST_F(BackupRestoreTest, MissingBackupFileCannotBeOpened)
{
    const std::string missing = backupDir + "/missing.bak";
    // A missing file gives 3201 with operating-system error 2 in the message. A directory path and
    // an empty path give the same number. An empty path as a move target gives 5133 instead.
    const std::string message = errorOf([&] { catalog->readFileList(missing); }, 3201);
    EXPECT_EQ(message,
              "Cannot open backup device '" + missing
                  + "'. Operating system error 2(The system cannot find the file specified.).");
    errorOf([&] { catalog->restoreDatabase("Copy", missing, {}, RestoreMode::Replace); }, 3201);
    errorOf([&] { catalog->readFileList(backupDir); }, 3201);
    errorOf([&] { catalog->readFileList(""); }, 3201);
    errorOf([&] { catalog->backupDatabase("Src", ""); }, 3201);
    errorOf(
        [&] {
            catalog->restoreDatabase("Copy", backupPath, {{"Src", ""}}, RestoreMode::Replace);
        },
        5133);
}

TEST_F(BackupRestoreTest, SnapshotHoldsOnlyCommittedRowsWhileAnotherConnectionWrites)
{
    // BEGIN IMMEDIATE takes the write lock and the insert stays uncommitted while the backup runs.
    // The snapshot must hold only the two committed rows, while the source gains "pending" once
    // the writer commits.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(source.fileName.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; INSERT INTO t VALUES ('pending');", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);

    const std::string snapshot = backupDir + "/snapshot.bak";
    catalog->backupDatabase("Src", snapshot);
    ASSERT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);

    const DatabaseInfo copy = catalog->restoreDatabase(
        "Snap", snapshot, {{"Src", dataDir + "/Snap.mdf"}, {"Src_log", dataDir + "/Snap_log.ldf"}},
        RestoreMode::NoReplace);
    EXPECT_EQ(readRows(copy.fileName), (std::vector<std::string> {"new 1", "new 2"}));
    EXPECT_EQ(readRows(source.fileName), (std::vector<std::string> {"new 1", "new 2", "pending"}));
}

// Writers commit pairs of rows while backups are taken, with the log emptied into the file
// before some and a reader keeping it full before others: every backup holds whole pairs and
// a sound file.
TEST_F(BackupRestoreTest, BackupsBesideCommittingWritersHoldWholeTransactions)
{
    // stop ends the writer's loop and commits counts its successful transactions. Both are shared
    // with the main thread, hence atomic.
    std::atomic<bool> stop {false};
    std::atomic<int> commits {0};
    std::thread writer([&] {
        sqlite3* db = nullptr;
        sqlite3_open(source.fileName.c_str(), &db);
        // The ten-second busy timeout makes the writer wait on locks held during a backup instead
        // of failing at once. Only transactions that return SQLITE_OK are counted.
        sqlite3_busy_timeout(db, 10000);
        while (!stop)
            if (sqlite3_exec(db,
                             "BEGIN IMMEDIATE; INSERT INTO t VALUES ('a'); INSERT INTO t "
                             "VALUES ('b'); COMMIT;",
                             nullptr, nullptr, nullptr)
                == SQLITE_OK)
                ++commits;
        sqlite3_close(db);
    });
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(source.fileName.c_str(), &reader), SQLITE_OK);
    for (int i = 0; i < 8; ++i) {
        // On odd rounds the reader holds an open read transaction over the backup, which the group
        // comment says keeps the log full. Even rounds back up with no reader.
        const bool holdLog = i % 2 == 1;
        if (holdLog)
            sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM t;", nullptr, nullptr, nullptr);
        const std::string path = backupDir + "/busy" + std::to_string(i) + ".bak";
        catalog->backupDatabase("Src", path);
        if (holdLog)
            sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        const std::string name = "Busy" + std::to_string(i);
        const DatabaseInfo copy
            = catalog->restoreDatabase(name, path,
                                       {{"Src", dataDir + "/" + name + ".mdf"},
                                        {"Src_log", dataDir + "/" + name + "_log.ldf"}},
                                       RestoreMode::NoReplace);
        const std::vector<std::string> rows = readRows(copy.fileName);
        // Rows 0 and 1 are "new 1" and "new 2" from SetUp, and each commit adds "a" then "b". Six
        // rows, for example, must read new 1, new 2, a, b, a, b, with pairs checked at 2 and 4. An
        // odd count would mean half a transaction.
        EXPECT_EQ(rows.size() % 2, 0u) << i;
        for (std::size_t r = 2; r + 1 < rows.size(); r += 2)
            EXPECT_TRUE(rows[r] == "a" && rows[r + 1] == "b") << i << " row " << r;
        sqlite3* check = nullptr;
        sqlite3_open(copy.fileName.c_str(), &check);
        sqlite3_stmt* s = nullptr;
        // The restored copy must also pass SQLite's integrity check, whose first row reads "ok".
        sqlite3_prepare_v2(check, "PRAGMA integrity_check", -1, &s, nullptr);
        ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok") << i;
        sqlite3_finalize(s);
        sqlite3_close(check);
    }
    // The writer is stopped and joined before the reader closes. commits above zero shows the
    // writer really ran beside the backups.
    stop = true;
    writer.join();
    sqlite3_close(reader);
    EXPECT_GT(commits.load(), 0);
}

// A quiet database is read from its own file: the backup holds every committed row.
TEST_F(BackupRestoreTest, QuietDatabaseBacksUpEveryCommittedRow)
{
    writeRows(source.fileName, {"one", "two", "three"});
    const std::string path = backupDir + "/quiet.bak";
    catalog->backupDatabase("Src", path);
    const DatabaseInfo copy = catalog->restoreDatabase(
        "Quiet", path, {{"Src", dataDir + "/Quiet.mdf"}, {"Src_log", dataDir + "/Quiet_log.ldf"}},
        RestoreMode::NoReplace);
    EXPECT_EQ(readRows(copy.fileName), (std::vector<std::string> {"one", "two", "three"}));
}

TEST_F(BackupRestoreTest, LeftoversOfAKilledRestoreGoWhenTheyAreStale)
{
    // Each leftover is a file name followed by .restore-, .old-, .new-, .image- or .part- and
    // twelve lower-case hex digits. The kept names differ from these as shown: a four-digit
    // suffix, upper-case hex digits, and a name that is only the suffix.
    const std::vector<std::string> leftovers
        = {"Target.mdf.restore-0123456789ab", "Target_log.ldf.restore-0123456789ab",
           "Target.mdf.old-a1b2c3d4e5f6",     "x.mdf.new-00ff00ff00ff",
           "x.bak.image-0a0b0c0d0e0f",        "x.bak.part-abcdefabcdef"};
    const std::vector<std::string> kept
        = {"notes.old-1234", "Target.mdf.old-A1B2C3D4E5F6", "restore-0123456789ab"};
    for (const std::string& name : leftovers)
        writeFile(dataDir + "/" + name, "left behind");
    for (const std::string& name : kept)
        writeFile(dataDir + "/" + name, "somebody's file");

    // With an age limit of one hour, files written a moment ago must stay.
    removeStaleLeftovers(dataDir, std::chrono::hours(1));
    EXPECT_TRUE(fileExists(dataDir + "/" + leftovers[0])) << "a recent file may still be in use";

    // With a zero age limit every leftover goes, each kept file stays, and Src's rows are
    // untouched.
    removeStaleLeftovers(dataDir, std::chrono::seconds(0));
    for (const std::string& name : leftovers)
        EXPECT_FALSE(fileExists(dataDir + "/" + name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(fileExists(dataDir + "/" + name)) << name;
    EXPECT_EQ(readRows(source.fileName), (std::vector<std::string> {"new 1", "new 2"}));
}

TEST_F(BackupRestoreTest, ReplaceInPlaceOverALeftOverLogLeavesOnlyTheNewFiles)
{
    const DatabaseInfo target = makeTarget();
    // A write-ahead log that a killed writer left holds committed rows of the old file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(target.fileName.c_str(), &db), SQLITE_OK);
    // With automatic checkpoints off, the inserted row stays in the -wal file. The log is copied
    // before close because SQLite checkpoints it into the database and deletes it when the last
    // connection closes. Copying it back leaves the state a killed writer would leave.
    sqlite3_exec(db, "PRAGMA wal_autocheckpoint=0; INSERT INTO t VALUES ('in log')", nullptr,
                 nullptr, nullptr);
    fs::copy_file(target.fileName + "-wal", root + "/saved-wal");
    sqlite3_close(db);
    fs::copy_file(root + "/saved-wal", target.fileName + "-wal");

    catalog->restoreDatabase("Target", backupPath,
                             {{"Src", target.fileName}, {"Src_log", target.logFileName}},
                             RestoreMode::Replace);
    // After the in-place restore only the backup's rows show, and no name containing ".old-" or
    // "-wal" remains in the data directory.
    EXPECT_EQ(readRows(target.fileName), (std::vector<std::string> {"new 1", "new 2"}));
    for (const std::string& name : filesIn(dataDir))
        EXPECT_TRUE(name.find(".old-") == std::string::npos
                    && name.find("-wal") == std::string::npos)
            << name;
}
