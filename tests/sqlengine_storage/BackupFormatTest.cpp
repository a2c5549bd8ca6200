// The backup file's checksum and what a restore demands of the image inside it.
#include "sqlengine/BackupFile.h"
#include "sqlengine/ImageChecksum.h"
#include "StorageFixture.h"

#include <sqlite3.h>

#include <filesystem>

using namespace sqlengine;
using namespace storagetest;
namespace fs = std::filesystem;

namespace {

// Runs the whole string through one ImageChecksum in a single update call; the split test below
// compares every chunked sum against this one-shot value.
std::uint64_t checksumOf(const std::string& bytes)
{
    ImageChecksum sum;
    sum.update(bytes.data(), bytes.size());
    return sum.value();
}

// A rollback-journal SQLite file of several pages, as the bytes of its file.
std::string sqliteFileBytes(const std::string& path)
{
    // Builds the database through SQLite itself with 1024-byte pages and fifty rows, each padded
    // by printf('%.200c', 'x') to 200 more characters, so the file spans many pages. The
    // connection is closed before the file is read, so the committed pages are in the main file
    // and the bytes form a whole database.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(
        sqlite3_exec(db,
                     "PRAGMA page_size=1024; CREATE TABLE t(v);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)"
                     " INSERT INTO t SELECT 'row ' || i || printf('%.200c', 'x') FROM n;",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    return readFile(path);
}

std::string journalModeOf(const std::string& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr);
    std::string mode = sqlite3_step(s) == SQLITE_ROW
                           ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0))
                           : "";
    sqlite3_finalize(s);
    sqlite3_close(db);
    return mode;
}

}  // namespace

TEST(ImageChecksumTest, KnownValuesAndAnySplitGiveTheSameSum)
{
    // These constants pin the sum to fixed outputs, so any change to how ImageChecksum computes
    // its value fails here.
    EXPECT_EQ(checksumOf(""), 0xEF46DB3751D8E999ULL);
    EXPECT_EQ(checksumOf("a"), 0xD24EC4F1A98C6E5BULL);
    EXPECT_EQ(checksumOf("abc"), 0x44BC2CF5AD770999ULL);

    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes.push_back(static_cast<char>(i * 37 + (i >> 3)));
    // The steps are 1, sizes just below, at and above 32, and 999, which leaves a single trailing
    // byte. With step 7, for example, 1000 bytes arrive as 142 pieces of 7 and a last piece of 6.
    // Each split must give the same value as one update.
    for (std::size_t step : {1u, 7u, 31u, 32u, 33u, 999u}) {
        SCOPED_TRACE(step);
        ImageChecksum sum;
        for (std::size_t at = 0; at < bytes.size(); at += step)
            sum.update(bytes.data() + at, std::min(step, bytes.size() - at));
        EXPECT_EQ(sum.value(), checksumOf(bytes));
    }
    std::string flipped = bytes;
    // Flipping one bit at index 500 must change the sum.
    flipped[500] ^= 0x40;
    EXPECT_NE(checksumOf(flipped), checksumOf(bytes));
}

TEST_F(StorageTest, RestoredDatabaseIsInWalModeWithItsRows)
{
    const DatabaseInfo source = catalog->createDatabase("Src");
    writeRows(source.fileName, {"a", "b"});
    const std::string backup = root + "/src.bak";
    catalog->backupDatabase("Src", backup);
    const DatabaseInfo copy = catalog->restoreDatabase(
        "Copy", backup, {{"Src", dataDir + "/Copy.mdf"}, {"Src_log", dataDir + "/Copy_log.ldf"}},
        RestoreMode::NoReplace);
    EXPECT_EQ(journalModeOf(copy.fileName), "wal");
    EXPECT_EQ(readRows(copy.fileName), (std::vector<std::string> {"a", "b"}));
}

// Backups whose checksum is right but whose content no restore may use, and one of the earlier
// format; each next to a good one so that the refusal is the image's doing.
TEST_F(StorageTest, ImageThatIsNoWholeSqliteFileIsRefused)
{
    const std::string image = sqliteFileBytes(root + "/image.db");
    // With 1024-byte pages this means more than eight pages, so the cases below can cut off one
    // whole page or half a page and still leave an image.
    ASSERT_GT(image.size(), 8u * 1024);
    const BackupHeader header {"Img",
                               "Img",
                               "Img_log",
                               dataDir + "/Img.mdf",
                               dataDir + "/Img_log.ldf",
                               "2020-01-01 00:00:00.000"};
    const std::string backup = root + "/img.bak";
    // Writes the given bytes as the image and wraps them with writeBackupFile under the fixed
    // header, so each case's framing comes from the real writer. Any earlier backup is removed
    // first.
    auto backupOf = [&](const std::string& imageBytes) {
        writeFile(root + "/image.part", imageBytes);
        fs::remove(backup);
        writeBackupFile(backup, header, root + "/image.part");
        return readFile(backup);
    };
    std::string earlierVersion = backupOf(image);
    // Byte 8 of a good backup is overwritten with 1. The case list names the result format version
    // 1, and restore must refuse it.
    earlierVersion[8] = 1;
    const struct {
        const char* what;
        std::string bytes;
        int error;
    } cases[] = {
        {"text instead of a database", backupOf(std::string(4096, 't')), 3241},
        {"last page missing", backupOf(image.substr(0, image.size() - 1024)), 3241},
        {"half a page", backupOf(image.substr(0, image.size() - 512)), 3241},
        {"empty image", backupOf(""), 3241},
        {"format version 1", earlierVersion, 3241},
        {"whole file", backupOf(image), 0},
    };
    // Every refused case is checked against this listing, so a failed restore may leave no file in
    // the data directory.
    const auto before = filesIn(dataDir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(backup, c.bytes);
        // The good case comes last, because the Img it registers would otherwise stand in the way
        // of the refused restores after it.
        if (c.error == 0) {
            catalog->restoreDatabase("Img", backup, {}, RestoreMode::NoReplace);
            EXPECT_EQ(journalModeOf(dataDir + "/Img.mdf"), "wal");
            continue;
        }
        // Each bad image must fail with the case's error number, add no catalog entry for Img, and
        // change no file in the data directory.
        errorOf([&] { catalog->restoreDatabase("Img", backup, {}, RestoreMode::NoReplace); },
                c.error);
        EXPECT_EQ(filesIn(dataDir), before);
        EXPECT_FALSE(catalog->find("Img"));
    }
}
