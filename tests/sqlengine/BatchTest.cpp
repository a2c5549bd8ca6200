// Batches: statements without separators, variables, IF/ELSE blocks, comments, and what stays
// done when a statement fails.
#include "EngineFixture.h"

namespace sqlengine::test {
namespace {

// Tests batches on a database QMXSMAccList holding one table, T_ClientLog, keyed on KeyID, which
// SetUp creates empty for every test. loginNotice builds a batch that reads the highest key, adds
// one and inserts a row with it. Tests check outcomes through run, scalar and errorOf:
// respectively a result, a single value, or an error number, where 0 means success. They cover
// computed keys, separators and comments, IF branches, variable scope, malformed and unsupported
// input, failed statements and explicit transactions.
class BatchTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        run("create database QMXSMAccList");
        session = openSession("QMXSMAccList");
        run("create table T_ClientLog (KeyID int not null, MashineIP varchar(30) null, MashineName "
            "varchar(64) null,"
            " ConnectPort int null, DBName varchar(32) null, AccName varchar(255) null, LoginUser "
            "varchar(32) null,"
            " LoginTime datetime null, LogoutTime datetime null, Closed tinyint null,"
            " constraint PK_T_ClientLog primary key (KeyID))");
    }

    // The key comes from ISNULL(max(KeyID),0)+1, so the first call on an empty table inserts 1 and
    // the next call inserts 2; ip and port are pasted into the text as literals.
    std::string loginNotice(const std::string& ip, int port)
    {
        return " declare @MaxID int  select @MaxID = ISNULL(max(KeyID),0)+1 from T_ClientLog  "
               "insert into "
               "T_ClientLog(KeyID, MashineIP, MashineName, ConnectPort, DBName,AccName, LoginUser, "
               "LoginTime, Closed) "
               "values( @MaxID,'"
               + ip + "','host'," + std::to_string(port) + ",'001','账套','张三', GetDate(), 0) ";
    }
};

TEST_F(BatchTest, LoginNoticeBatchAddsRowsWithComputedKeys)
{
    // One row is affected and no result set comes back, because the assigning select returns no
    // rows to the caller.
    BatchResult r = run(loginNotice("10.0.0.1", 1001));
    EXPECT_EQ(r.rowsAffected, 1);
    EXPECT_TRUE(r.resultSets.empty());
    run(loginNotice("10.0.0.2", 1002));
    // DESC order puts the second login, key 2, in row 0, so row 1 holds the first login.
    BatchResult rows
        = run("select KeyID, MashineIP, LoginUser, Closed from T_ClientLog order by KeyID DESC");
    ASSERT_EQ(rows.resultSets.size(), 1u);
    const ResultSet& rs = rows.resultSets[0];
    EXPECT_EQ(rs.columns, (std::vector<std::string> {"KeyID", "MashineIP", "LoginUser", "Closed"}));
    ASSERT_EQ(rs.rows.size(), 2u);
    EXPECT_EQ(cellText(rs.rows[0][0]), "2");
    EXPECT_EQ(cellText(rs.rows[0][1]), "10.0.0.2");
    EXPECT_EQ(cellText(rs.rows[1][2]), "张三");
    // The update closes only the first login, leaving one open row, and scalar reads the count
    // from the trailing select.
    EXPECT_EQ(
        scalar(" update T_ClientLog set LogoutTime=GetDate(), Closed=1  where MashineIP='10.0.0.1' "
               "and "
               "ConnectPort=1001 and Closed=0 select count(*) from T_ClientLog where Closed=0"),
        "1");
    // LoginTime compares against a string date, and only the closed row has LogoutTime set.
    EXPECT_EQ(scalar("select count(*) from T_ClientLog where LoginTime<'2999-01-01' and LogoutTime "
                     "is not null"),
              "1");
}

TEST_F(BatchTest, StatementsRunWithOrWithoutSeparatorsAndComments)
{
    // Semicolons, a doubled semicolon, a line comment holding a semicolon and a multi-line block
    // comment all separate statements or vanish. The literal 'a--b;c' must come back whole, so
    // comment and separator marks inside quotes are kept.
    BatchResult r
        = run("insert into T_ClientLog(KeyID) values(1); insert into T_ClientLog(KeyID) values(2)\n"
              "-- a comment; with a semicolon\n"
              "/* block\n comment */ insert into T_ClientLog(KeyID, AccName) values(3, 'a--b;c')"
              " select AccName from T_ClientLog where KeyID=3;;");
    EXPECT_EQ(r.rowsAffected, 3);
    ASSERT_EQ(r.resultSets.size(), 1u);
    EXPECT_EQ(cellText(r.resultSets[0].rows[0][0]), "a--b;c");
}

TEST_F(BatchTest, IfExistsChoosesTheBranch)
{
    struct Case {
        const char* batch;
        const char* expected;
    };
    // When a branch holds several statements the expected value comes from the last one, 'b', so
    // scalar reads the last result set.
    const Case cases[] = {
        {"if exists (select 1 from T_ClientLog) select 'yes' else select 'no'", "no"},
        {"if not exists (select 1 from T_ClientLog) begin select 'a' select 'b' end else select "
         "'c'",
         "b"},
        {"declare @n int set @n = 3 if @n > 2 begin if @n = 3 select 'three' end", "three"},
        {"declare @s varchar(10) select @s = 'x' if @s is null select 'null' else select @s + 'y'",
         "xy"},
        {"declare @v int = 5 set @v = @v + 1 select @v", "6"},
        {"declare @a int, @b varchar(5) select @a = 1, @b = 'q' select cast(@a as varchar(5)) + @b",
         "1q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batch);
        EXPECT_EQ(scalar(c.batch), c.expected);
    }
}

TEST_F(BatchTest, AssignmentFromAnEmptyResultKeepsTheValue)
{
    // An assigning select over no rows leaves @k at 7. max over no rows instead yields one null
    // row, so @k becomes null and isnull turns it into -1.
    EXPECT_EQ(scalar("declare @k int set @k = 7 select @k = KeyID from T_ClientLog select @k"),
              "7");
    EXPECT_EQ(
        scalar("declare @k int select @k = max(KeyID) from T_ClientLog select isnull(@k, -1)"),
        "-1");
}

TEST_F(BatchTest, VariablesLiveForOneBatch)
{
    // The declaration ends with its batch, so @x in the next batch is undeclared (137). Names that
    // differ only in case clash (134), and in the third batch @@rowcount passes while @y draws
    // 137.
    run("declare @x int set @x = 1");
    EXPECT_EQ(errorOf("select @x"), 137);
    EXPECT_EQ(errorOf("declare @x int declare @X int"), 134);
    EXPECT_EQ(errorOf("select @@rowcount, 1 as x select @y = 1"), 137);
}

TEST_F(BatchTest, SyntaxErrorRunsNothing)
{
    // The syntax error stops the whole batch before any statement runs, so the first insert leaves
    // the table empty.
    EXPECT_EQ(errorOf("insert into T_ClientLog(KeyID) values(1) select from"), 102);
    EXPECT_EQ(scalar("select count(*) from T_ClientLog"), "0");
}

TEST_F(BatchTest, FailingStatementIsAtomicAndTheBatchGoesOn)
{
    // The middle insert adds 2 and then meets duplicate 1, so its 2 is undone too, while the first
    // and third inserts stay: two rows other than 2, and none with key 2.
    int n = errorOf("insert into T_ClientLog(KeyID) values(1) "
                    "insert into T_ClientLog(KeyID) values(2),(1) "
                    "insert into T_ClientLog(KeyID) values(3)");
    EXPECT_EQ(n, 2627);
    EXPECT_EQ(scalar("select count(*) from T_ClientLog where KeyID <> 2"), "2");
    EXPECT_EQ(scalar("select count(*) from T_ClientLog where KeyID = 2"), "0");
}

TEST_F(BatchTest, MalformedInputIsAnErrorNeverACrash)
{
    // Each input must come back as a nonzero error number rather than ending the process.
    const char* inputs[] = {
        "select 'unclosed",
        "select [unclosed",
        "select \"\"+1",
        "select [] from x",
        "/* never closed",
        "select (((1)",
        "select 1 +",
        "if",
        "begin",
        "insert into",
        "update T_ClientLog set",
        "select * from (select 1) ",
        "declare",
        "set @",
        "@",
        "select ,",
        "create table x (",
        "go",
        "select case when 1 then end",
        "\x01\x02",
        "select 1 from T_ClientLog where",
        "select top from T_ClientLog",
        "exec sp_lock",
        "select * into from T_ClientLog",
        "select * into #x from T_ClientLog order by 1 offset",
        "select 1 as a order by a offset 1 rows fetch next",
        "alter table T add c int",
    };
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        EXPECT_NE(errorOf(input), 0);
    }
    // Five thousand nested parentheses must still give an error.
    std::string deep(5000, '(');
    EXPECT_NE(errorOf("select " + deep + "1" + std::string(5000, ')')), 0);
    std::string chain = "select 1";
    for (int i = 0; i < 200000; ++i)
        chain += "+1";
    // A chain of 200000 additions gives 191, while 50 and then 550 terms still evaluate normally.
    EXPECT_EQ(errorOf(chain), 191);
    std::string sum = "select 0";
    for (int i = 0; i < 50; ++i)
        sum += "+1";
    EXPECT_EQ(scalar(sum), "50");
    for (int i = 0; i < 500; ++i)
        sum += "+1";
    EXPECT_EQ(scalar(sum), "550");
    std::string negations;
    for (int i = 0; i < 300; ++i)
        negations += "- ";
    // Three hundred stacked unary minus signs also give 191.
    EXPECT_EQ(errorOf("select " + negations + "1"), 191);
}

TEST_F(BatchTest, UnsupportedSyntaxIsNamed)
{
    // Each pair is a batch and a word that the error text must contain; every batch must raise
    // SqlError 40000 instead of running.
    const std::pair<const char*, const char*> cases[] = {
        {"create trigger TR on T_ClientLog for insert as select 1 as x", "trigger"},
        {"delete from T_ClientLog where current of C", "CURRENT OF"},
        {"update T_ClientLog set ID = 1 where current of C", "CURRENT OF"},
        {"insert into T_ClientLog output inserted.* values (1)", "OUTPUT"},
        {"delete from T_ClientLog output deleted.* where 1 = 0", "OUTPUT"},
        {"dbcc checkident ('T_ClientLog')", "DBCC"},
        {"select 1 as x goto Done", "GOTO"},
    };
    for (const auto& [batch, named] : cases) {
        SCOPED_TRACE(batch);
        try {
            run(batch);
            // Reached only if run returned without throwing.
            FAIL() << "accepted";
        } catch (const SqlError& e) {
            EXPECT_EQ(e.number(), 40000);
            EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
        }
    }
}

TEST_F(BatchTest, ExplicitTransactionRollsBackAllStatements)
{
    // Rollback undoes both inserts. In the second transaction the failed duplicate does not end
    // the transaction, so commit keeps the first row, and a further commit with none open throws.
    session->beginTransaction();
    run("insert into T_ClientLog(KeyID) values(1)");
    run("insert into T_ClientLog(KeyID) values(2)");
    session->rollback();
    EXPECT_EQ(scalar("select count(*) from T_ClientLog"), "0");
    session->beginTransaction();
    run("insert into T_ClientLog(KeyID) values(1)");
    EXPECT_EQ(errorOf("insert into T_ClientLog(KeyID) values(1)"), 2627);
    session->commit();
    EXPECT_EQ(scalar("select count(*) from T_ClientLog"), "1");
    EXPECT_THROW(session->commit(), SqlError);
}

}  // namespace
}  // namespace sqlengine::test
