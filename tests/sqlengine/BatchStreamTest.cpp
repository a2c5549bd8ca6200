// A batch as the ordered stream of what a server sends: each statement's result set or count,
// messages and errors where they occur, statement errors that let the batch go on, batch errors
// and cancels that end it, column descriptions.
#include "EngineFixture.h"
#include "StreamTrace.h"

namespace sqlengine::test {
namespace {

// Each test runs a batch on a fresh database Flow through a StreamTrace consumer and checks the
// text it records. That text lists, in order, done counts, errors with their scope, column
// descriptions, rows, messages and environment changes. SetUp creates the database and opens the
// session. reset recreates table T with one int key, so each case starts from an empty table.
// trace runs one batch through a new StreamTrace and returns its text; some tests keep the
// StreamTrace instead, to read its errors or columns or to cancel it. expectStreams pairs trace
// and reset for a list of cases.
class BatchStreamTest : public EngineTest {
protected:
    // The base setup runs first so the engine exists before the database is created, and the
    // session field is opened on Flow only after that database exists.
    void SetUp() override
    {
        EngineTest::SetUp();
        run("create database Flow");
        session = openSession("Flow");
    }
    // Drops T only when object_id finds it, so the first call and every later call both succeed;
    // the same batch turns nocount off before the table is rebuilt.
    void reset()
    {
        run("set nocount off if object_id('T') is not null drop table T "
            "create table T (K int not null primary key)");
    }
    // A new StreamTrace on each call means the returned text holds only this batch's items; the
    // outcome of session->run is dropped, so tests that need it call session->run themselves.
    std::string trace(const std::string& batch)
    {
        StreamTrace t;
        session->run(batch, t);
        return t.text();
    }
};

// One batch and the exact trace text expected from it, with items separated by '; '.
struct StreamCase {
    const char* batch;
    const char* stream;
};

// The fixture reference is unused; trace and reset arrive as callbacks. reset runs before each
// case, so rows that one case inserts never reach the next, and SCOPED_TRACE names the batch when
// a compare fails.
void expectStreams(BatchStreamTest& test, const std::vector<StreamCase>& cases,
                   const std::function<std::string(const std::string&)>& trace,
                   const std::function<void()>& reset)
{
    (void)test;
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.batch);
        reset();
        EXPECT_EQ(trace(c.batch), c.stream);
    }
}

TEST_F(BatchStreamTest, StatementsSendTheirItemsInOrder)
{
    // The scope tag decides what follows an error. After a stmt error the batch goes on: in the
    // first case @@ERROR still reads 2627 and the count gives 2. Batch and xact errors end the
    // stream at 'done error' after the one insert that ran. A syntax error shows no 'done 1',
    // because nothing ran. With nocount on, each done loses its count, and an assignment select or
    // a print also yields a bare done.
    const std::vector<StreamCase> cases = {
        {"insert into T values(1) insert into T values(1) select @@ERROR as e "
         "insert into T values(2) select count(*) as n from T",
         "done 1; error 2627 stmt; done error; cols e; row 2627; end; done 1; done 1; cols n; "
         "row 2; end; done 1"},
        {"insert into T values(1) select * from Nope insert into T values(2)",
         "done 1; error 208 batch; done error"},
        {"insert into T values(1) insert into T values(convert(int, 'x')) insert into T values(2)",
         "done 1; error 245 xact; done error"},
        {"insert into T values(1) selec 1", "error 102 batch; done error"},
        {"select K from T where K > 5", "cols K; end; done 0"},
        {"insert into T values(1),(2) update T set K = K + 10 delete from T where K = 11",
         "done 2; done 2; done 1"},
        {"set nocount on insert into T values(1) select K from T delete from T",
         "done; done; cols K; row 1; end; done; done"},
        {"declare @x int select @x = 5 select @x as x", "done; cols x; row 5; end; done 1"},
        {"print 'hi' print 1 + 1", "msg 0 hi; done; msg 0 2; done"},
        {"use master use Flow",
         "env db master; msg 5701 Changed database context to 'master'.; done; env db Flow; msg "
         "5701 Changed database context to 'Flow'.; done"},
        {"if 1 = 1 begin insert into T values(1) insert into T values(1) end select 1 as a",
         "done 1; error 2627 stmt; done error; cols a; row 1; end; done 1"},
    };
    // Both lambdas capture this, so the fixture's own trace and reset run for each case.
    expectStreams(
        *this, cases, [this](const std::string& b) { return trace(b); }, [this] { reset(); });
}

TEST_F(BatchStreamTest, ErrorsCarryNumberSeverityStateAndLine)
{
    reset();
    StreamTrace t;
    // The duplicate insert sits on the third line of the text, after a blank line, so the error's
    // line counts newlines from the batch start, blank lines included.
    BatchOutcome outcome
        = session->run("insert into T values(1)\n\ninsert into T values(1)\nselect 1", t);
    // anyError is set even though the batch ran on to the final select, because a statement-level
    // error does not stop it.
    EXPECT_TRUE(outcome.anyError);
    EXPECT_FALSE(outcome.cancelled);
    ASSERT_EQ(t.errors.size(), 1u);
    EXPECT_EQ(t.errors[0].number, 2627);
    EXPECT_EQ(t.errors[0].severity, 14);
    EXPECT_EQ(t.errors[0].state, 1);
    EXPECT_EQ(t.errors[0].line, 3);
    EXPECT_EQ(t.errors[0].text, "Violation of PRIMARY KEY constraint 'PK_T'. Cannot insert "
                                "duplicate key in object 'dbo.T'.");
    // A later batch on the same session starts without the earlier error.
    StreamTrace clean;
    EXPECT_FALSE(session->run("select 1", clean).anyError);
}

TEST_F(BatchStreamTest, ExecuteKeepsItsMeaning)
{
    reset();
    // rowsAffected sums the counts of both inserts, 1 + 2 = 3; the select between them adds a
    // result set, not a count.
    BatchResult r = run("insert into T values(1) select K from T insert into T values(2), (3)");
    EXPECT_EQ(r.rowsAffected, 3);
    ASSERT_EQ(r.resultSets.size(), 1u);
    EXPECT_EQ(r.resultSets[0].columns, std::vector<std::string> {"K"});
    // errorOf reports the duplicate key even though the batch went on to select 1. In the next
    // line both errors occur, and the later one, 208, is the one returned.
    EXPECT_EQ(errorOf("insert into T values(4) insert into T values(4) select 1"), 2627);
    EXPECT_EQ(errorOf("insert into T values(5) insert into T values(5) select * from Nope"), 208);
}

TEST_F(BatchStreamTest, ConsumerCancelsBetweenRows)
{
    reset();
    // Builds one insert of fifty rows, keys 0 to 49.
    std::string values = "insert into T values (0)";
    for (int i = 1; i < 50; ++i)
        values += ", (" + std::to_string(i) + ")";
    run(values);
    StreamTrace t;
    // Three rows pass before the consumer cancels, so the trace ends after row 2 with no end or
    // done. The insert of 100 never adds a row, so the count stays 50.
    t.rowsBeforeCancel = 3;
    BatchOutcome outcome = session->run("select K from T order by K insert into T values(100)", t);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(t.text(), "cols K; row 0; row 1; row 2");
    EXPECT_EQ(scalar("select count(*) from T"), "50");

    // Flagged asks to cancel once two items are recorded, so the stream stops after the done items
    // of the first two inserts.
    struct Flagged : StreamTrace {
        bool cancelRequested() override { return items.size() >= 2; }
    } flagged;
    EXPECT_TRUE(session
                    ->run("insert into T values(200) insert into T values(201) "
                          "insert into T values(202)",
                          flagged)
                    .cancelled);
    EXPECT_EQ(flagged.text(), "done 1; done 1");
}

TEST_F(BatchStreamTest, ColumnsCarryServerTypesAndOrigins)
{
    // The columns mix fixed-size, length-bound, decimal, Unicode and date types, so each way of
    // deriving length, precision and scale is checked.
    run("create table C (id int not null primary key, name varchar(20) null, amount decimal(10,2), "
        "wide nvarchar(5) not null, stamp datetime, small smallint, m money, big bigint)");
    StreamTrace t;
    session->run("select id, name, amount, wide, stamp, small, m, big, id + 1 as x, 'ab' as y, "
                 "upper(name) as u from C",
                 t);
    struct Expect {
        const char* name;
        ServerType type;
        int maxLength, precision, scale;
        bool nullable, key;
        const char* baseColumn;
    };
    // maxLength is in bytes: nvarchar(5) gives 10, decimal(10,2) gives 9, and varchar follows its
    // declared size, which upper(name) keeps at 20. Computed columns have no base column; the
    // literal 'ab' is not nullable, while id + 1 is.
    const Expect expected[] = {
        {"id", ServerType::Int, 4, 10, 0, false, true, "id"},
        {"name", ServerType::VarChar, 20, 0, 0, true, false, "name"},
        {"amount", ServerType::Decimal, 9, 10, 2, true, false, "amount"},
        {"wide", ServerType::NVarChar, 10, 0, 0, false, false, "wide"},
        {"stamp", ServerType::DateTime, 8, 23, 3, true, false, "stamp"},
        {"small", ServerType::SmallInt, 2, 5, 0, true, false, "small"},
        {"m", ServerType::Money, 8, 19, 4, true, false, "m"},
        {"big", ServerType::BigInt, 8, 19, 0, true, false, "big"},
        {"x", ServerType::Int, 4, 10, 0, true, false, ""},
        {"y", ServerType::VarChar, 2, 0, 0, false, false, ""},
        {"u", ServerType::VarChar, 20, 0, 0, true, false, ""},
    };
    ASSERT_EQ(t.lastColumns.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Expect& e = expected[i];
        const ColumnInfo& c = t.lastColumns[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(c.name, e.name);
        EXPECT_EQ(serverTypeName(c.type), std::string(serverTypeName(e.type)));
        EXPECT_EQ(c.maxLength, e.maxLength);
        EXPECT_EQ(c.precision, e.precision);
        EXPECT_EQ(c.scale, e.scale);
        EXPECT_EQ(c.nullable, e.nullable);
        EXPECT_EQ(c.key, e.key);
        EXPECT_EQ(c.baseColumn, e.baseColumn);
        // A base table and database are expected only where a base column is named; an empty
        // baseColumn means both stay empty.
        EXPECT_EQ(c.baseTable, *e.baseColumn ? "C" : "");
        EXPECT_EQ(c.baseDatabase, *e.baseColumn ? "Flow" : "");
    }
    // count(*) must be described as a non-null int.
    StreamTrace counted;
    session->run("select count(*) as n from C", counted);
    ASSERT_EQ(counted.lastColumns.size(), 1u);
    EXPECT_EQ(counted.lastColumns[0].type, ServerType::Int);
    EXPECT_FALSE(counted.lastColumns[0].nullable);
}

TEST_F(BatchStreamTest, QueriesTakePagesAndPercentages)
{
    // This prefix goes before every batch, which is why each successful stream starts with done 5.
    const std::string rows = "insert into T values(1),(2),(3),(4),(5) ";
    // Over keys 1..5, offset 1 fetch 2 gives 2 and 3. Descending with offset 3 gives 2 and 1.
    // Offset @n = 4 leaves only 5, though 9 were asked for. Top 40 percent of 5 is 2 rows, and top
    // 50 percent gives 3, so a fractional count rounds up. Top combined with offset, and offset
    // without order by, fail before the inserts run, so those streams have no done 5.
    const std::vector<StreamCase> cases = {
        {"select K from T order by K offset 1 rows fetch next 2 rows only",
         "done 5; cols K; row 2; row 3; end; done 2"},
        {"select K from T order by K desc offset 3 row",
         "done 5; cols K; row 2; row 1; end; done 2"},
        {"declare @n int = 4 select K from T order by K offset @n rows fetch first 9 rows only",
         "done 5; cols K; row 5; end; done 1"},
        {"select top 40 percent K from T order by K", "done 5; cols K; row 1; row 2; end; done 2"},
        {"select top (50) percent K from T order by K desc",
         "done 5; cols K; row 5; row 4; row 3; end; done 3"},
        {"select top 1 K from T order by K offset 1 rows", "error 10741 batch; done error"},
        {"select K from T offset 1 rows", "error 102 batch; done error"},
    };
    // Written out rather than through expectStreams, because each batch needs the prefix added
    // first.
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.batch);
        reset();
        EXPECT_EQ(trace(rows + c.batch), c.stream);
    }
}

}  // namespace
}  // namespace sqlengine::test
