/*
 * Tests that a catalog follows its data folder when the whole folder is moved or copied while no
 * Catalog has it open. Recorded paths inside the old folder are rewritten to the new one, and
 * paths outside it stay as they are. The fixture starts with a database Books holding one row.
 * stopAndMoveTo and stopAndCopyTo close the fixture's catalog before touching the files.
 * selectFileName checks the same paths as T-SQL sees them in master..sysdatabases.
 * pathFollowingDirectory is tested on its own as a pure mapping of path strings.
 */
#include "StorageFixture.h"
#include "sqlengine/MovedDirectory.h"

#include <filesystem>

using namespace sqlengine;
using namespace storagetest;
namespace fs = std::filesystem;

namespace {

// The administrator stops the program and moves or copies the whole data directory.
class MovedDirectoryTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        books = catalog->createDatabase("Books");
        writeRows(books.fileName, {"original"});
    }

    std::string stopAndMoveTo(const std::string& folder)
    {
        // Closes the catalog before the rename, so no open connection still points into the old
        // folder.
        catalog.reset();
        fs::create_directories(root + "/" + folder);
        const std::string moved = root + "/" + folder + "/Data";
        // create_directories made only the parent folder. The target ".../Data" does not exist
        // yet, so the rename moves the folder itself into place.
        fs::rename(dataDir, moved);
        return moved;
    }

    std::string stopAndCopyTo(const std::string& folder)
    {
        catalog.reset();
        const std::string copy = root + "/" + folder + "/Data";
        // This time the target folder itself is created, and the recursive copy fills it with the
        // contents of dataDir.
        fs::create_directories(copy);
        fs::copy(dataDir, copy, fs::copy_options::recursive);
        return copy;
    }

    // What a T-SQL reader of the catalog sees.
    static std::string selectFileName(const std::string& dir, const std::string& name)
    {
        auto session = Session::open(dir, "sa", kSaPassword, "master");
        const BatchResult r = session->execute(
            "select [FileName] from master..sysdatabases where name='" + name + "'");
        // Returns the first cell of the first row. at() throws if the result set or row is
        // missing.
        return std::get<std::string>(r.resultSets.at(0).rows.at(0).at(0));
    }

    // Books as first created, so its fileName is the path under the original dataDir.
    DatabaseInfo books;
};

}  // namespace

// Only paths strictly inside the old folder are rewritten. "/old/DataElse" shares the text prefix
// but not a whole path component, and "/old/Data" itself is left alone.
TEST(PathFollowingDirectory, OnlyPathsInsideTheOldDirectoryFollow)
{
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/old/Data/Books.mdf", "/new/Data/Books.mdf"},
        {"/old/Data/sub/Books.mdf", "/new/Data/sub/Books.mdf"},
        {"/old/DataElse/Books.mdf", "/old/DataElse/Books.mdf"},
        {"/old/Books.mdf", "/old/Books.mdf"},
        {"/elsewhere/Books.mdf", "/elsewhere/Books.mdf"},
        {"/old/Data", "/old/Data"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pathFollowingDirectory(c.path, "/old/Data", "/new/Data"), c.expected) << c.path;
}

// "Far" is restored from the Books backup with both logical files moved into Outside, next to the
// data folder rather than inside it. So after the move it must keep its old paths while master and
// Books follow.
TEST_F(MovedDirectoryTest, AMovedDirectoryOpensItsDatabasesWhereTheyAreNow)
{
    const std::string backup = root + "/books.bak";
    catalog->backupDatabase("Books", backup);
    fs::create_directories(root + "/Outside");
    const std::string far = root + "/Outside/Far.mdf", farLog = root + "/Outside/Far_log.ldf";
    catalog->restoreDatabase("Far", backup, {{"Books", far}, {"Books_log", farLog}},
                             RestoreMode::NoReplace);

    const std::string moved = stopAndMoveTo("Bigger");
    Catalog reopened(moved);
    EXPECT_EQ(reopened.find("master")->fileName, moved + "/master.mdf");
    EXPECT_EQ(reopened.find("master")->logFileName, moved + "/mastlog.ldf");
    EXPECT_EQ(reopened.find("Books")->fileName, moved + "/Books.mdf");
    EXPECT_EQ(reopened.find("Books")->logFileName, moved + "/Books_log.ldf");
    // Placed outside on purpose: it did not move.
    EXPECT_EQ(reopened.find("Far")->fileName, far);
    EXPECT_EQ(reopened.find("Far")->logFileName, farLog);
    EXPECT_EQ(selectFileName(moved, "master"), moved + "/master.mdf");
    EXPECT_EQ(selectFileName(moved, "Books"), moved + "/Books.mdf");

    // The row written before the move is still readable from the new location.
    auto session = Session::open(moved, "sa", kSaPassword, "Books");
    const BatchResult r = session->execute("select v from t");
    EXPECT_EQ(std::get<std::string>(r.resultSets.at(0).rows.at(0).at(0)), "original");
}

// After copying, the copy's catalog resolves every path to the copy's files. Creating, writing to
// and dropping databases there must leave the original catalog, its rows and its files untouched.
TEST_F(MovedDirectoryTest, ACopyWorksOnItsOwnFilesAndLeavesTheOriginalAlone)
{
    const std::string copy = stopAndCopyTo("Copy");
    {
        Catalog copied(copy);
        EXPECT_EQ(copied.find("Books")->fileName, copy + "/Books.mdf");
        EXPECT_EQ(selectFileName(copy, "master"), copy + "/master.mdf");
        EXPECT_EQ(copied.createDatabase("Fresh").fileName, copy + "/Fresh.mdf");
        writeRows(copied.find("Books")->fileName, {"changed in the copy"});
        copied.dropDatabase("Books");
    }
    // Dropping Books in the copy deleted the copy's file only. The original is checked below.
    EXPECT_FALSE(fileExists(copy + "/Books.mdf"));

    Catalog original(dataDir);
    EXPECT_EQ(original.find("Books")->fileName, books.fileName);
    EXPECT_FALSE(original.find("Fresh"));
    EXPECT_EQ(readRows(books.fileName), (std::vector<std::string> {"original"}));
    // filesIn leaves out master's WAL and shm files, so this exact list shows that Fresh never
    // reached the original folder.
    EXPECT_EQ(filesIn(dataDir), (std::vector<std::string> {"Books.mdf", "Books_log.ldf",
                                                           "master.mdf", "mastlog.ldf"}));
    EXPECT_EQ(selectFileName(dataDir, "master"), dataDir + "/master.mdf");
}

// Opening through a symlink must not rewrite paths to the alias. Both openings report the original
// path.
TEST_F(MovedDirectoryTest, ADirectoryReachedThroughALinkKeepsItsPaths)
{
    catalog.reset();
    const std::string alias = root + "/Alias";
    fs::create_directory_symlink(dataDir, alias);
    EXPECT_EQ(Catalog(alias).find("Books")->fileName, books.fileName);
    EXPECT_EQ(Catalog(dataDir).find("Books")->fileName, books.fileName);
}
