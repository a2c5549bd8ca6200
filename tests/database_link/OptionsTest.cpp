/*
 * Tests TOptions, the store of account-set options in T_Options, on the user connection to
 * QMXSM_001. A second connection, other, reads the table directly, so the tests can see what has
 * actually been written. They check that names match without case, that changes to existing names
 * wait for Save or the store's end, that new names are inserted at once with the next KeyID, that
 * Close drops pending changes, and that a failed write prompts once.
 */
#include "LinkFixture.h"
#include "database/Options.h"
#include "database/SqlHelpers.h"

#include <QLocale>

namespace {

class OptionsTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // The account set is created through the master connection before the user connection
        // opens on it; other is opened last.
        connectMaster();
        createAccountSet("QMXSM_001", "op");
        ASSERT_TRUE(link->ConnectUserDB("QMXSM_001", false));
        other = dataaccess::CreateConnection(dataaccess::Backend::Embedded, dataDir());
        other->open(TLinkData::BuildConnectionString(".", "QMXSM_001", kPassword));
    }

    void seed()
    {
        // The two seeded rows take KeyIDs 1 and 2.
        run("insert into QMXSM_001..T_Options values (1, 'AccSetName', 'Books')");
        run("insert into QMXSM_001..T_Options values (2, 'CorpTel', '123')");
    }

    // What another connection sees in the table.
    QString stored(const QString& name)
    {
        const dataaccess::RowSet rows
            = other->query("select TxtValue from T_Options where Name='" + name + "'");
        return rows.isEmpty() ? QString("<none>") : rows.fieldText(0, "TxtValue");
    }
    int rowCount() { return QueryCount(*other, "select count(*) from T_Options"); }

    std::unique_ptr<dataaccess::Connection> other;
};

}  // namespace

TEST_F(OptionsTest, NamesIgnoreCaseAndMissingOnesGiveTheDefault)
{
    seed();
    TOptions options(link->UserDB());
    EXPECT_EQ(options.GetValue("accsetname", "x"), "Books");
    EXPECT_EQ(options.GetValue("NoSuchOption", "dflt"), "dflt");
}

TEST_F(OptionsTest, ChangesAreCachedUntilSaveAndAnEqualValueIsNoChange)
{
    seed();
    TOptions options(link->UserDB());
    // Only the name's case differs and the value is equal, so nothing is marked as modified.
    options.SetValue("ACCSETNAME", "Books");
    EXPECT_FALSE(options.Modified());
    options.SetValue("AccSetName", "BOOKS");  // letter case counts in values
    options.SetValue("CorpTel", "456");
    EXPECT_TRUE(options.Modified());
    // Until Save, the table keeps the old value while GetValue already gives the cached one.
    EXPECT_EQ(stored("AccSetName"), "Books");
    EXPECT_EQ(options.GetValue("corptel", ""), "456");
    EXPECT_TRUE(options.Save());
    EXPECT_FALSE(options.Modified());
    EXPECT_EQ(stored("AccSetName"), "BOOKS");
    EXPECT_EQ(stored("CorpTel"), "456");
}

TEST_F(OptionsTest, NewOptionsAreInsertedAtOnceWithTheNextKey)
{
    {
        TOptions options(link->UserDB());
        options.SetValue("AccSetName", "Books");
        EXPECT_EQ(stored("AccSetName"), "Books");
        // These names are new, so they are inserted at once; the empty table ends with KeyIDs 1 to
        // 3.
        options.SetInteger("StartYear", 2026);
        options.SetDate("LastBackupDate", QDate(2026, 12, 13));
        EXPECT_EQ(options.GetValue("StartYear", ""), "2026");
    }
    EXPECT_EQ(QueryCount(*other, "select KeyID from T_Options where Name='AccSetName'"), 1);
    EXPECT_EQ(GetMaxID(*other, "T_Options", "KeyID"), 3);
    // The date is stored as text in the system locale's short format.
    EXPECT_EQ(stored("LastBackupDate"),
              QLocale::system().toString(QDate(2026, 12, 13), QLocale::ShortFormat));
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(OptionsTest, ApostrophesAndDashesAreStoredExactly)
{
    seed();
    const QStringList awkward = {"O'Brien & Sons", "a -- b", "x';drop table T_Options;--", "]["};
    {
        TOptions options(link->UserDB());
        for (int i = 0; i < awkward.size(); ++i) {
            // Each pass inserts a new awkward name at once and caches a change to a seeded one, so
            // 4 passes leave 2 + 4 rows; AccSetName ends as the first value, and CorpTel ends as
            // the last one, "][".
            options.SetValue("New'" + QString::number(i) + "--", awkward[i]);  // inserted
            options.SetValue(i == 0 ? "AccSetName" : "CorpTel", awkward[i]);   // cached
            EXPECT_TRUE(options.Save());
        }
    }
    EXPECT_EQ(rowCount(), 2 + awkward.size());
    TOptions reader(*other);
    for (int i = 0; i < awkward.size(); ++i)
        EXPECT_EQ(reader.GetValue("New'" + QString::number(i) + "--", "<none>"), awkward[i]);
    EXPECT_EQ(reader.GetValue("AccSetName", ""), awkward[0]);
    EXPECT_EQ(reader.GetValue("CorpTel", ""), awkward.last());
}

TEST_F(OptionsTest, ANewNameWritesWhatIsCachedFirst)
{
    seed();
    TOptions options(link->UserDB());
    options.SetValue("CorpTel", "789");
    // The new name makes the store write the cached CorpTel before inserting CorpFax, so nothing
    // is left pending.
    options.SetValue("CorpFax", "000");
    EXPECT_EQ(stored("CorpTel"), "789");
    EXPECT_EQ(stored("CorpFax"), "000");
    EXPECT_FALSE(options.Modified());
}

TEST_F(OptionsTest, FreeingAStoreWritesItsChangesAndCloseDropsThem)
{
    seed();
    {
        TOptions options(link->UserDB());
        options.SetValue("CorpTel", "1");
    }
    EXPECT_EQ(stored("CorpTel"), "1");
    {
        TOptions options(link->UserDB());
        options.SetValue("CorpTel", "2");
        // Close drops the cached "2", so Save has nothing to write and succeeds, and the next read
        // goes back to the table.
        options.Close();
        EXPECT_TRUE(options.Save());
        EXPECT_EQ(options.GetValue("CorpTel", ""), "1");  // reopened from the table
    }
    EXPECT_EQ(stored("CorpTel"), "1");
}

TEST_F(OptionsTest, AFailedSaveWritesNothingDropsTheChangesAndSaysSo)
{
    seed();
    TOptions options(link->UserDB());
    options.SetValue("AccSetName", "mine");
    options.SetValue("CorpTel", "mine");
    // Here KeyID 2 is changed behind the store before Save; the test expects neither cached change
    // to be written, the cache dropped, and one prompt.
    ASSERT_TRUE(ExecuteSQL(*other, "update T_Options set TxtValue='theirs' where KeyID=2"));
    EXPECT_FALSE(options.Save());
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls()[0].text, "保存账套选项数据失败。");
    EXPECT_EQ(prompter.calls()[0].caption, "提示");
    EXPECT_EQ(stored("AccSetName"), "Books");
    EXPECT_EQ(stored("CorpTel"), "theirs");
    EXPECT_EQ(options.GetValue("AccSetName", ""), "Books");
    // A new name after a failed write of the cache is still inserted.
    options.SetValue("AccSetName", "again");
    ASSERT_TRUE(ExecuteSQL(*other, "update T_Options set TxtValue='later' where KeyID=1"));
    // The write of the cached "again" fails again, making the second prompt, yet CorpFax is still
    // inserted and AccSetName keeps the other connection's "later".
    options.SetValue("CorpFax", "f");
    EXPECT_EQ(prompter.calls().size(), 2);
    EXPECT_EQ(stored("CorpFax"), "f");
    EXPECT_EQ(stored("AccSetName"), "later");
}

TEST_F(OptionsTest, TheFirstOptionOfAnEmptyTableGetsKeyOne)
{
    TOptions options(link->UserDB());
    options.SetValue("AccSetName", "Books");
    EXPECT_EQ(QueryCount(*other, "select KeyID from T_Options where KeyID=1 and Name='AccSetName' "
                                 "and TxtValue='Books'"),
              1);
}

TEST_F(OptionsTest, ReadErrorsReachTheCaller)
{
    // With the table gone, GetValue throws DbError instead of returning the default.
    run("drop table QMXSM_001..T_Options");
    TOptions options(link->UserDB());
    EXPECT_THROW(options.GetValue("AccSetName", ""), dataaccess::DbError);
}
