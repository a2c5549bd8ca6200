// Procedures and views kept in the catalog, EXEC with positional, named, default and OUTPUT
// arguments, RETURN, remote procedure calls; control of flow and errors: WHILE, BREAK,
// CONTINUE, TRY ... CATCH, RAISERROR, THROW, PRINT.
#include "EngineFixture.h"
#include "StreamTrace.h"

namespace sqlengine::test {
namespace {

struct StreamCase {
    const char* batch;
    const char* stream;
};

class ProcedureTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        run("create database Procs");
        session = openSession("Procs");
        run("create table T (K int not null primary key, V varchar(10) null)");
        run("create procedure AddRow @k int, @v varchar(10) = 'dflt', @total int = null output "
            "as\nset nocount on\ninsert into T values (@k, @v)\nselect @total = count(*) from "
            "T\nif @k > 100 return 7\nreturn 0");
        run("create procedure ListRows as select K, V from T order by K");
        run("create view Wide as select K, V, K * 2 as Twice from T");
    }
    std::string trace(const std::string& batch)
    {
        StreamTrace t;
        session->run(batch, t);
        return t.text();
    }
    void expectStreams(const std::vector<StreamCase>& cases)
    {
        for (const StreamCase& c : cases) {
            SCOPED_TRACE(c.batch);
            run("set nocount off delete from T");
            EXPECT_EQ(trace(c.batch), c.stream);
        }
    }
};

TEST_F(ProcedureTest, ExecSendsTheProcedureStream)
{
    expectStreams({
        {"exec AddRow 1, 'a'", "doneinproc; doneinproc; doneinproc; return 0; doneproc"},
        {"declare @n int, @rc int exec @rc = AddRow @v = 'b', @k = 200, @total = @n output "
         "select @rc as rc, @n as n, V from T",
         "doneinproc; doneinproc; doneinproc; return 7; doneproc; cols rc,n,V; row 7,1,b; end; "
         "done 1"},
        {"AddRow 2 exec ListRows",
         "doneinproc; doneinproc; doneinproc; return 0; doneproc; cols K,V; row 2,dflt; end; "
         "doneinproc 1; return 0; doneproc"},
        {"exec AddRow", "error 201 stmt; done error"},
        {"exec AddRow 1, 'a', 3, 4", "error 8144 stmt; done error"},
        {"exec AddRow @nope = 1", "error 8145 stmt; done error"},
        {"exec Missing", "error 2812 batch; done error"},
        {"exec sp_executesql N'select @a + 1 as x', N'@a int', @a = 41",
         "cols x; row 42; end; doneinproc 1; return 0; doneproc"},
        {"exec ('select 5 as y')", "cols y; row 5; end; doneinproc 1; done"},
    });
}

// A procedure that leaves another transaction count than it found fails its EXEC with 266
// after all it did; the batch goes on.
TEST_F(ProcedureTest, TransactionCountMustMatchAcrossExec)
{
    run("create procedure Opens as begin tran insert into T values (1, 'o')");
    run("create procedure Undoes as rollback");
    run("create procedure Balanced as begin tran insert into T values (2, 'b') commit");
    expectStreams({
        {"exec Balanced select @@trancount as n",
         "tran begin; doneinproc; doneinproc 1; tran commit; doneinproc; return 0; doneproc; "
         "cols n; row 0; end; done 1"},
        {"exec Opens select @@trancount as n rollback",
         "tran begin; doneinproc; doneinproc 1; return 0; error 266 stmt; done error; cols n; "
         "row 1; end; done 1; tran rollback; done"},
        {"begin tran exec Undoes select @@trancount as n",
         "tran begin; done; tran rollback; doneinproc; return 0; error 266 stmt; done error; "
         "cols n; row 0; end; done 1"},
        {"exec sp_executesql N'begin tran' rollback",
         "tran begin; doneinproc; return 0; error 266 stmt; done error; tran rollback; done"},
    });
    StreamTrace t;
    session->run("exec Opens rollback", t);
    ASSERT_EQ(t.errors.size(), 1u);
    EXPECT_EQ(t.errors[0].text, "Transaction count after EXECUTE indicates a mismatching number "
                                "of BEGIN and COMMIT statements. Previous count = 0, current "
                                "count = 1.");
}

TEST_F(ProcedureTest, ErrorsInsideProceduresNameThem)
{
    run("create procedure Twice @k int as insert into T values (@k, 'x') insert into T values "
        "(@k, 'y') select count(*) as n from T");
    StreamTrace t;
    session->run("exec Twice 5", t);
    EXPECT_EQ(t.text(), "doneinproc 1; error 2627 stmt; doneinproc error; cols n; row 1; end; "
                        "doneinproc 1; return 0; doneproc");
    ASSERT_EQ(t.errors.size(), 1u);
    EXPECT_EQ(t.errors[0].procedure, "Twice");
}

TEST_F(ProcedureTest, RemoteCallsReturnOutputParameters)
{
    StreamTrace t;
    BatchOutcome outcome = session->call(
        "AddRow",
        {{"@k", "int", std::int64_t {9}, false}, {"@total", "int", std::monostate {}, true}}, t);
    EXPECT_FALSE(outcome.anyError);
    EXPECT_EQ(t.text(), "doneinproc; doneinproc; doneinproc; return 0; out @total=1; doneproc");
    StreamTrace q;
    session->call("sp_executesql",
                  {{"", "", std::string("select @b * 2 as d set @c = @b + 1"), false},
                   {"", "", std::string("@b int, @c int output"), false},
                   {"@b", "", std::int64_t {21}, false},
                   {"@c", "int", std::monostate {}, true}},
                  q);
    EXPECT_EQ(q.text(), "cols d; row 42; end; doneinproc 1; doneinproc; return 0; out @c=22; "
                        "doneproc");
}

// The endpoint passes sp_executesql's texts typed nvarchar(max); values keep their declared
// types (nvarchar(3) still cuts, as a cast would).
TEST_F(ProcedureTest, TypedTextsOfExecuteSqlRunAsWritten)
{
    StreamTrace t;
    session->call("sp_executesql",
                  {{"", "nvarchar(max)", std::string("select @s + N'表' as t, @n + 1 as n"), false},
                   {"", "ntext", std::string("@s nvarchar(10), @n int"), false},
                   {"@s", "nvarchar(3)", std::string("中文字符"), false},
                   {"@n", "int", std::int64_t {41}, false}},
                  t);
    EXPECT_EQ(t.text(), "cols t,n; row 中文字表,42; end; doneinproc 1; return 0; doneproc");
    for (const auto& [type, value] :
         {std::pair {"int", std::int64_t {1} << 31}, std::pair {"smallint", std::int64_t {-32769}},
          std::pair {"tinyint", std::int64_t {256}}}) {
        StreamTrace overflow;
        session->call("sp_executesql",
                      {{"", "nvarchar(max)", std::string("select @n as n"), false},
                       {"", "nvarchar(max)", std::string("@n bigint"), false},
                       {"@n", type, value, false}},
                      overflow);
        ASSERT_EQ(overflow.errors.size(), 1u) << type;
        EXPECT_EQ(overflow.errors[0].number, 8115) << type;
    }
}

TEST_F(ProcedureTest, ObjectsStayInTheCatalogAndThroughBackup)
{
    EXPECT_EQ(scalar("select count(*) from sysobjects where xtype = 'P'"), "2");
    EXPECT_EQ(scalar("select xtype from sysobjects where name = 'Wide'"), "V");
    EXPECT_EQ(scalar("select text from syscomments where id = object_id('Wide')"),
              "create view Wide as select K, V, K * 2 as Twice from T");
    EXPECT_EQ(errorOf("create procedure ListRows as select 1"), 2714);
    EXPECT_EQ(errorOf("select 1 create procedure P2 as select 1"), 111);
    run("alter procedure ListRows as select count(*) as c from T");
    run("insert into T values (3, 'c')");
    EXPECT_EQ(scalar("select Twice from Wide"), "6");
    std::string file = dir + "/procs.bak";
    run("use master backup database Procs to disk = '" + file + "' drop database Procs");
    run("restore database Procs from disk = '" + file + "'");
    session = openSession("Procs");
    EXPECT_EQ(scalar("exec ListRows"), "1");
    EXPECT_EQ(scalar("select Twice from Wide"), "6");
    run("drop procedure ListRows drop view Wide");
    EXPECT_EQ(errorOf("exec ListRows"), 2812);
    EXPECT_EQ(errorOf("drop view Wide"), 3701);
    EXPECT_EQ(scalar("select count(*) from sysobjects where xtype in ('P', 'V')"), "1");
}

TEST_F(ProcedureTest, FlowAndErrorsFollowSqlServer)
{
    expectStreams({
        {"declare @i int set @i = 0 while @i < 10 begin set @i = @i + 1 if @i = 2 continue "
         "if @i = 4 break print @i end",
         "done; done; msg 0 1; done; done; done; msg 0 3; done; done"},
        {"begin try insert into T values (1, 'a') insert into T values (1, 'b') print 'no' end "
         "try begin catch select error_number() as n, error_severity() as s, error_line() as l, "
         "error_message() as m end catch",
         "done 1; cols n,s,l,m; row 2627,14,1,Violation of PRIMARY KEY constraint 'PK_T'. Cannot "
         "insert duplicate key in object 'dbo.T'.; end; done 1"},
        {"raiserror('low %s %d', 10, 1, 'x', 5) select @@error as e",
         "msg 50000 low x 5; done; cols e; row 0; end; done 1"},
        {"raiserror('high %d%%', 16, 2, 7) select @@error as e",
         "error 50000 stmt; done error; cols e; row 50000; end; done 1"},
        {"begin try raiserror('inner', 16, 1) end try begin catch print error_message() end catch",
         "msg 0 inner; done"},
        {"throw 50001, 'thrown', 3 print 'after'", "error 50001 batch; done error"},
        {"begin try select 1/0 as x end try begin catch throw end catch print 'after'",
         "cols x; error 8134 batch; done error"},
        {"waitfor delay '00:00:00.010' select 1 as w", "done; cols w; row 1; end; done 1"},
        {"return print 'not reached'", ""},
    });
}

TEST_F(ProcedureTest, CatalogViewsListTablesViewsAndProcedures)
{
    struct Case {
        const char* query;
        const char* expected;
    };
    const Case cases[] = {
        {"select TABLE_CATALOG + '.' + TABLE_SCHEMA + '.' + TABLE_NAME + ':' + TABLE_TYPE from "
         "INFORMATION_SCHEMA.TABLES order by TABLE_NAME",
         "Procs.dbo.T:BASE TABLE,Procs.dbo.Wide:VIEW"},
        {"select TABLE_NAME from INFORMATION_SCHEMA.VIEWS", "Wide"},
        {"select ROUTINE_NAME + ':' + ROUTINE_TYPE from INFORMATION_SCHEMA.ROUTINES order by 1",
         "AddRow:PROCEDURE,ListRows:PROCEDURE"},
        {"select name + ':' + type_desc from sys.objects order by name",
         "AddRow:SQL_STORED_PROCEDURE,ListRows:SQL_STORED_PROCEDURE,T:USER_TABLE,Wide:VIEW"},
        {"select name from sys.tables", "T"},
        {"select name from sys.views", "Wide"},
        {"select count(*) from sys.procedures", "2"},
        {"select name from sys.schemas where schema_id = 1", "dbo"},
        {"select name from sys.databases order by database_id", "master,Procs"},
        {"select COLUMN_NAME + ':' + DATA_TYPE + ':' + IS_NULLABLE + ':' + "
         "isnull(convert(varchar, CHARACTER_MAXIMUM_LENGTH), '-') from "
         "INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = 't' order by ORDINAL_POSITION",
         "K:int:NO:-,V:varchar:YES:10"},
        {"select CONSTRAINT_NAME + ':' + CONSTRAINT_TYPE from "
         "INFORMATION_SCHEMA.TABLE_CONSTRAINTS",
         "PK_T:PRIMARY KEY"},
        {"select COLUMN_NAME + ':' + CONSTRAINT_NAME from INFORMATION_SCHEMA.KEY_COLUMN_USAGE "
         "where TABLE_NAME = 'T'",
         "K:PK_T"},
        {"select c.name + ':' + t.name from sys.columns c join sys.types t on t.user_type_id = "
         "c.user_type_id where c.object_id = object_id('T') order by c.column_id",
         "K:int,V:varchar"},
        {"select name + ':' + type_desc from sys.indexes where object_id = object_id('T')",
         "PK_T:CLUSTERED"},
        {"select count(*) from sys.types where is_user_defined = 0", "25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        BatchResult r = run(c.query);
        std::string got;
        for (const auto& row : r.resultSets.back().rows)
            got += (got.empty() ? "" : ",") + cellText(row[0]);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(ProcedureTest, DriverCatalogProceduresGiveTheDocumentedColumns)
{
    run("create table I (ID int identity not null primary key, Name nvarchar(20) null)");
    struct Case {
        const char* batch;
        const char* columns;
        const char* firstRow;
    };
    const Case cases[] = {
        {"exec sp_tables @table_type = \"'TABLE'\"",
         "TABLE_QUALIFIER,TABLE_OWNER,TABLE_NAME,TABLE_TYPE,REMARKS", "Procs,dbo,I,TABLE,NULL"},
        {"exec sp_tables 'W%'", "TABLE_QUALIFIER,TABLE_OWNER,TABLE_NAME,TABLE_TYPE,REMARKS",
         "Procs,dbo,Wide,VIEW,NULL"},
        {"exec sp_columns @table_name = 'I'",
         "TABLE_QUALIFIER,TABLE_OWNER,TABLE_NAME,COLUMN_NAME,DATA_TYPE,TYPE_NAME,PRECISION,"
         "LENGTH,SCALE,RADIX,NULLABLE,REMARKS,COLUMN_DEF,SQL_DATA_TYPE,SQL_DATETIME_SUB,"
         "CHAR_OCTET_LENGTH,ORDINAL_POSITION,IS_NULLABLE,SS_DATA_TYPE",
         "Procs,dbo,I,ID,4,int identity,10,4,0,10,0,NULL,NULL,4,NULL,NULL,1,NO,56"},
        {"exec sp_pkeys 'I'", "TABLE_QUALIFIER,TABLE_OWNER,TABLE_NAME,COLUMN_NAME,KEY_SEQ,PK_NAME",
         "Procs,dbo,I,ID,1,PK_I"},
        {"exec sp_server_info 2", "attribute_id,attribute_name,attribute_value",
         "2,DBMS_VER,Microsoft SQL Server 2000 - 8.00.2039"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batch);
        StreamTrace t;
        session->run(c.batch, t);
        ASSERT_GE(t.items.size(), 2u) << t.text();
        EXPECT_EQ(t.items[0], std::string("cols ") + c.columns);
        EXPECT_EQ(t.items[1], std::string("row ") + c.firstRow);
        EXPECT_EQ(t.items.back(), "doneproc");
    }
    StreamTrace columns;
    session->run("exec sp_columns 'I'", columns);
    EXPECT_EQ(columns.items[2], "row Procs,dbo,I,Name,-9,nvarchar,20,40,NULL,NULL,1,NULL,NULL,-9,"
                                "NULL,40,2,YES,231");
}

TEST_F(ProcedureTest, KeysIndexesAndProceduresComeAsDriversExpect)
{
    run("create table I (ID int identity not null primary key, Name nvarchar(20) null)");
    run("create unique index IX_Name on I (Name)");
    expectStreams({
        {"exec sp_fkeys @pktable_name = 'I'",
         "cols PKTABLE_QUALIFIER,PKTABLE_OWNER,PKTABLE_NAME,PKCOLUMN_NAME,FKTABLE_QUALIFIER,"
         "FKTABLE_OWNER,FKTABLE_NAME,FKCOLUMN_NAME,KEY_SEQ,UPDATE_RULE,DELETE_RULE,FK_NAME,"
         "PK_NAME,DEFERRABILITY; end; doneinproc 0; return 0; doneproc"},
        {"exec sp_statistics 'I'",
         "cols TABLE_QUALIFIER,TABLE_OWNER,TABLE_NAME,NON_UNIQUE,INDEX_QUALIFIER,INDEX_NAME,TYPE,"
         "SEQ_IN_INDEX,COLUMN_NAME,COLLATION,CARDINALITY,PAGES,FILTER_CONDITION; "
         "row Procs,dbo,I,NULL,NULL,NULL,0,NULL,NULL,NULL,0,NULL,NULL; "
         "row Procs,dbo,I,0,I,PK_I,1,1,ID,A,NULL,NULL,NULL; "
         "row Procs,dbo,I,0,I,IX_Name,3,1,Name,A,NULL,NULL,NULL; end; doneinproc 3; return 0; "
         "doneproc"},
        {"exec sp_special_columns 'I'",
         "cols SCOPE,COLUMN_NAME,DATA_TYPE,TYPE_NAME,PRECISION,LENGTH,SCALE,PSEUDO_COLUMN; "
         "row 1,ID,4,int,10,4,0,1; end; doneinproc 1; return 0; doneproc"},
        {"exec sp_special_columns 'I', @col_type = 'V'",
         "cols SCOPE,COLUMN_NAME,DATA_TYPE,TYPE_NAME,PRECISION,LENGTH,SCALE,PSEUDO_COLUMN; end; "
         "doneinproc 0; return 0; doneproc"},
        {"exec sp_stored_procedures 'Add%'",
         "cols PROCEDURE_QUALIFIER,PROCEDURE_OWNER,PROCEDURE_NAME,NUM_INPUT_PARAMS,"
         "NUM_OUTPUT_PARAMS,NUM_RESULT_SETS,REMARKS,PROCEDURE_TYPE; "
         "row Procs,dbo,AddRow;1,-1,-1,-1,NULL,2; end; doneinproc 1; return 0; doneproc"},
        {"exec sp_sproc_columns @procedure_name = 'AddRow'",
         "cols PROCEDURE_QUALIFIER,PROCEDURE_OWNER,PROCEDURE_NAME,COLUMN_NAME,COLUMN_TYPE,"
         "DATA_TYPE,TYPE_NAME,PRECISION,LENGTH,SCALE,RADIX,NULLABLE,REMARKS,COLUMN_DEF,"
         "SQL_DATA_TYPE,SQL_DATETIME_SUB,CHAR_OCTET_LENGTH,ORDINAL_POSITION,IS_NULLABLE,"
         "SS_DATA_TYPE; "
         "row Procs,dbo,AddRow;1,@RETURN_VALUE,5,4,int,10,4,0,10,0,NULL,NULL,4,NULL,NULL,0,NO,56; "
         "row Procs,dbo,AddRow;1,@k,1,4,int,10,4,0,10,1,NULL,NULL,4,NULL,NULL,1,YES,56; "
         "row Procs,dbo,AddRow;1,@v,1,12,varchar,10,10,NULL,NULL,1,NULL,NULL,12,NULL,10,2,YES,167; "
         "row Procs,dbo,AddRow;1,@total,2,4,int,10,4,0,10,1,NULL,NULL,4,NULL,NULL,3,YES,56; end; "
         "doneinproc 4; return 0; doneproc"},
        {"exec sp_datatype_info 4",
         "cols TYPE_NAME,DATA_TYPE,PRECISION,LITERAL_PREFIX,LITERAL_SUFFIX,CREATE_PARAMS,NULLABLE,"
         "CASE_SENSITIVE,SEARCHABLE,UNSIGNED_ATTRIBUTE,MONEY,AUTO_INCREMENT,LOCAL_TYPE_NAME,"
         "MINIMUM_SCALE,MAXIMUM_SCALE,SQL_DATA_TYPE,SQL_DATETIME_SUB,NUM_PREC_RADIX,"
         "INTERVAL_PRECISION,USERTYPE; "
         "row int,4,10,NULL,NULL,NULL,1,0,2,0,0,0,int,0,0,4,NULL,10,NULL,7; "
         "row int identity,4,10,NULL,NULL,NULL,0,0,2,0,0,1,int identity,0,0,4,NULL,10,NULL,7; "
         "end; doneinproc 2; return 0; doneproc"},
        {"exec sp_datatype_info 93, @ODBCVer = 3",
         "cols TYPE_NAME,DATA_TYPE,PRECISION,LITERAL_PREFIX,LITERAL_SUFFIX,CREATE_PARAMS,NULLABLE,"
         "CASE_SENSITIVE,SEARCHABLE,UNSIGNED_ATTRIBUTE,MONEY,AUTO_INCREMENT,LOCAL_TYPE_NAME,"
         "MINIMUM_SCALE,MAXIMUM_SCALE,SQL_DATA_TYPE,SQL_DATETIME_SUB,NUM_PREC_RADIX,"
         "INTERVAL_PRECISION,USERTYPE; "
         "row datetime,93,23,',',NULL,1,0,3,NULL,0,NULL,datetime,3,3,9,3,NULL,NULL,12; "
         "row smalldatetime,93,16,',',NULL,1,0,3,NULL,0,NULL,smalldatetime,0,0,9,3,NULL,NULL,22; "
         "end; doneinproc 2; return 0; doneproc"},
        {"exec sp_helpdb 'Nope'", "error 15010 stmt; done error"},
    });
}

TEST_F(ProcedureTest, HelpdbAndWhoDescribeTheServer)
{
    StreamTrace helpdb;
    session->run("exec sp_helpdb 'procs'", helpdb);
    ASSERT_EQ(helpdb.items.size(), 10u) << helpdb.text();
    EXPECT_EQ(helpdb.items[0], "cols name,db_size,owner,dbid,created,status,compatibility_level");
    EXPECT_EQ(helpdb.items[1].rfind("row Procs,", 0), 0u) << helpdb.items[1];
    EXPECT_EQ(helpdb.items[4], "cols name,fileid,filename,filegroup,size,maxsize,growth,usage");
    StreamTrace all;
    session->run("exec sp_helpdb", all);
    EXPECT_EQ(all.items[0], helpdb.items[0]);
    EXPECT_EQ(all.items.size(), 7u) << all.text();  // master and Procs
    StreamTrace who;
    session->run("exec sp_who", who);
    ASSERT_GE(who.items.size(), 2u) << who.text();
    EXPECT_EQ(who.items[0], "cols spid,ecid,status,loginame,hostname,blk,dbname,cmd,request_id");
    EXPECT_EQ(who.items[1].rfind("row 51,0,runnable,sa,", 0), 0u) << who.items[1];
}

}  // namespace
}  // namespace sqlengine::test
