/*
 * Tests how an instance's data folder is created and opened. Creation writes master.mdf and
 * mastlog.ldf, refuses a second time, and leaves nothing behind on an empty password or empty
 * path. Opening with Catalog never creates anything. Master is the only database and has dbid 1.
 * Login accepts only "sa" in any letter case with the exact password, and the password is kept
 * only as a salted argon2id hash. storedHash reads that hash straight from the master file through
 * SQLite, without going through Catalog.
 */
#include "StorageFixture.h"

#include <sqlite3.h>

#include <filesystem>

using namespace sqlengine;
using namespace storagetest;

namespace {

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override { root = makeTempDir(); }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::string root;
};

// Returns the stored hash of the SA row, or an empty string when the query yields no row.
std::string storedHash(const std::string& masterPath)
{
    sqlite3* db = nullptr;
    // Read-only, so checking the hash cannot change the master file.
    sqlite3_open_v2(masterPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT passwordhash FROM syslogins WHERE name = 'SA'", -1, &stmt,
                       nullptr);
    std::string hash;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        hash = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return hash;
}

}  // namespace

TEST_F(InstanceTest, CreatesInANewFolderAndRefusesASecondTime)
{
    // Neither "a" nor "b" exists yet, so create has to make every missing parent folder.
    const std::string dir = root + "/a/b/Data";
    EXPECT_FALSE(Instance::exists(dir));
    Instance::create(dir, kSaPassword);
    EXPECT_TRUE(Instance::exists(dir));
    EXPECT_TRUE(fileExists(dir + "/master.mdf"));
    EXPECT_TRUE(fileExists(dir + "/mastlog.ldf"));

    // A second create in the same folder fails with 5170, and the next check shows the first
    // password still works, so nothing was overwritten.
    errorOf([&] { Instance::create(dir, "other"); }, 5170);
    EXPECT_TRUE(Catalog(dir).verifyLogin("sa", kSaPassword)) << "the first instance stays";
}

TEST_F(InstanceTest, EmptyPasswordCreatesNothing)
{
    const std::string dir = root + "/Data";
    errorOf([&] { Instance::create(dir, ""); }, 15116);
    EXPECT_FALSE(Instance::exists(dir));
    // The failure comes before anything touches the disk: not even the folder is made.
    EXPECT_FALSE(fileExists(dir));
}

TEST_F(InstanceTest, OpeningIsNotCreating)
{
    // root is an empty temporary folder with no instance, so opening it fails with 17, just as
    // opening an empty path does.
    errorOf([&] { Catalog catalog(root); }, 17);
    errorOf([&] { Catalog catalog(""); }, 17);
    EXPECT_FALSE(Instance::exists(""));
    errorOf([&] { Instance::create("", kSaPassword); }, 5133);
    EXPECT_FALSE(Instance::exists(root));
    EXPECT_TRUE(filesIn(root).empty());
}

TEST_F(InstanceTest, MasterIsTheFirstDatabase)
{
    Instance::create(root, kSaPassword);
    Catalog catalog(root);
    const auto all = catalog.databases();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].name, "master");
    EXPECT_EQ(all[0].dbid, 1);
    EXPECT_EQ(all[0].fileName, catalog.masterPath());
    EXPECT_EQ(catalog.masterPath(), catalog.dataDir() + "/master.mdf");
}

TEST_F(InstanceTest, LoginChecksOnlySaAndItsPassword)
{
    Instance::create(root, kSaPassword);
    Catalog catalog(root);
    struct Case {
        const char* login;
        const char* password;
        bool accepted;
    };
    // The name is compared without regard to case ("SA", "Sa"), but the password must match
    // exactly. Other letter case, an empty password, a trailing space, another login and an empty
    // login are all refused.
    const Case cases[] = {
        {"sa", kSaPassword, true},     {"SA", kSaPassword, true}, {"Sa", kSaPassword, true},
        {"sa", "secret#1", false},     {"sa", "", false},         {"sa", "Secret#1 ", false},
        {"admin", kSaPassword, false}, {"", kSaPassword, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(catalog.verifyLogin(c.login, c.password), c.accepted)
            << c.login << " / " << c.password;
}

TEST_F(InstanceTest, PasswordIsStoredOnlyAsASaltedHash)
{
    Instance::create(root, kSaPassword);
    const std::string hash = storedHash(root + "/master.mdf");
    // rfind with start 0 checks for a prefix, so the hash must begin with the argon2id marker.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_EQ(hash.find(kSaPassword), std::string::npos);

    const std::string other = makeTempDir();
    Instance::create(other, kSaPassword);
    // Two instances with the same password get different hashes, which shows each hash carries its
    // own salt.
    EXPECT_NE(storedHash(other + "/master.mdf"), hash) << "same password, different salt";
    std::filesystem::remove_all(other);
}

TEST_F(InstanceTest, NewSaPasswordReplacesTheOld)
{
    Instance::create(root, kSaPassword);
    Catalog catalog(root);
    ASSERT_TRUE(catalog.verifyLogin("sa", kSaPassword));
    catalog.setSaPassword("Neu-2");
    EXPECT_FALSE(catalog.verifyLogin("sa", kSaPassword));
    // A freshly opened Catalog sees the new password, so the change reached the file and not only
    // this object.
    EXPECT_TRUE(Catalog(root).verifyLogin("sa", "Neu-2"));

    // An empty password is refused with 15116, as it is on create, and the previous password stays
    // valid.
    errorOf([&] { catalog.setSaPassword(""); }, 15116);
    EXPECT_TRUE(catalog.verifyLogin("sa", "Neu-2"));
}
