/*
 * Tests the SQL helpers against a user database QMXSM_001, which the fixture fills with three
 * T_Account rows and two T_Goods rows and then opens as the link's user database. It checks
 * counting, executing, max-id lookup, splitting scripts and running them. It also checks that
 * these helpers report failure only by their return value, without prompting the operator.
 */
#include "LinkFixture.h"
#include "database/SqlHelpers.h"
#include "dataaccess/RowSetModel.h"

#include <QStandardItemModel>
#include <QTableView>

using dataaccess::DbError;

namespace {

class SqlHelpersTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        connectMaster();
        createAccountSet("QMXSM_001", "op");
        run("create table QMXSM_001..T_Account (AccCode varchar(20), AccName varchar(40))");
        run("insert into QMXSM_001..T_Account values ('1001', 'a')");
        run("insert into QMXSM_001..T_Account values ('1002', 'b')");
        run("insert into QMXSM_001..T_Account values ('1003', 'c')");
        run("create table QMXSM_001..T_Goods (Code varchar(20))");
        run("insert into QMXSM_001..T_Goods values ('g1')");
        run("insert into QMXSM_001..T_Goods values ('g2')");
        ASSERT_TRUE(link->ConnectUserDB("QMXSM_001", false));
    }

    // Counts T_Goods rows through the link's user database; the fixture leaves 2.
    int goodsCount() { return UserDBQueryCount("select count(*) from T_Goods"); }
};

}  // namespace

TEST_F(SqlHelpersTest, QueryCountReadsTheFirstCellWheneverTheTextSaysCount)
{
    struct Case {
        const char* sql;
        int expected;
    };
    // Text containing count in any letter case, even inside T_Account, has its first cell read, so
    // the first query gives 1001. Other queries give their row count, and no rows or an error give
    // 0.
    const Case cases[] = {
        {"select AccCode, AccName from T_Account order by AccCode", 1001},  // T_ACCOUNT
        {"select * from T_Goods", 2},
        {"select count(*) from T_Goods", 2},
        {"select Code as cOuNtEd from T_Goods where 1=0", 0},
        {"select * from T_Goods where Code='none'", 0},
        {"select * from NoSuchTable", 0},
        {"select count(*) from NoSuchTable", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QueryCount(link->UserDB(), c.sql), c.expected) << c.sql;
    EXPECT_EQ(UserDBQueryCount("select * from T_Goods"), 2);
}

TEST_F(SqlHelpersTest, ExecuteSqlAnswersSuccessSilently)
{
    // Two statements in one call, the first followed by a line comment, both run, taking the count
    // from 2 to 4.
    EXPECT_TRUE(ExecuteSQL(link->UserDB(), "insert into T_Goods values ('g3') -- a note\r\n"
                                           "insert into T_Goods values ('g4')"));
    EXPECT_EQ(goodsCount(), 4);
    // "--" inside a literal is text, not a comment.
    EXPECT_TRUE(UserDBExecute("insert into T_Goods values ('x--y')"));
    EXPECT_EQ(UserDBQueryCount("select count(*) from T_Goods where Code='x--y'"), 1);
    EXPECT_FALSE(ExecuteSQL(link->UserDB(), "insert into NoSuchTable values (1)"));
    EXPECT_FALSE(UserDBExecute("this is not sql"));
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(SqlHelpersTest, GetMaxIdIsZeroForAnEmptyTableAndLetsErrorsThrough)
{
    // An empty table gives 0 and a missing table throws DbError instead.
    EXPECT_EQ(GetMaxID(link->UserDB(), "T_Options", "KeyID"), 0);
    run("insert into QMXSM_001..T_Options values (7, 'a', 'b')");
    run("insert into QMXSM_001..T_Options values (3, 'c', 'd')");
    EXPECT_EQ(GetMaxID(link->UserDB(), "T_Options", "KeyID"), 7);
    EXPECT_THROW(GetMaxID(link->UserDB(), "NoSuchTable", "KeyID"), DbError);
}

TEST(SplitScriptStatements, CutsAtSemicolonsOutsideLiteralsAndNames)
{
    struct Case {
        QString script;
        QStringList statements;
    };
    // Only statements ended by a semicolon are kept, so text after the last one, or a script with
    // none, adds nothing. A line comment is dropped up to its line end. Semicolons inside quotes,
    // doubled quotes or brackets never cut.
    const Case cases[] = {
        {"a;\r\nb;\r\n\r\n", {"a", "\r\nb"}},
        {"a\r\nb\r\n", {}},
        {"a; b", {"a"}},
        {"insert into T values ('x;y');[a;b];", {"insert into T values ('x;y')", "[a;b]"}},
        {"x -- c;d\r\n;", {"x \r\n"}},
        {"'it''s;';", {"'it''s;'"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitScriptStatements(c.script), c.statements) << c.script.toStdString();
}

TEST_F(SqlHelpersTest, RunUserDbScriptStopsAtTheFirstFailureKeepingWhatRan)
{
    EXPECT_TRUE(RunUserDBScript("insert into T_Goods values ('a;1')\r\n;\r\n"
                                "insert into T_Goods values ('b')\r\n;\r\n\r\n"));
    EXPECT_EQ(goodsCount(), 4);
    // Text with no terminating semicolon is not run at all, so the count stays 4.
    EXPECT_TRUE(RunUserDBScript("insert into T_Goods values ('no terminator')"));
    EXPECT_EQ(goodsCount(), 4);
    // 'c' is inserted and kept, the failing insert stops the run, and 'd' never runs, so 4 becomes
    // 5.
    EXPECT_FALSE(RunUserDBScript("insert into T_Goods values ('c');"
                                 "insert into NoSuchTable values (1);"
                                 "insert into T_Goods values ('d');"));
    EXPECT_EQ(goodsCount(), 5);
    EXPECT_EQ(UserDBQueryCount("select count(*) from T_Goods where Code='d'"), 0);
    EXPECT_TRUE(prompter.calls().isEmpty());
}
