// Tables as the shipped scripts declare them: domain types, keys, defaults, indexes, the
// catalog views, and the cross-database statements of the wizard's seeding and copying.
#include "EngineFixture.h"

namespace sqlengine::test {
namespace {

class SchemaTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        run("create database QMXSMPack create database QMXSM_001 create database QMXSM_002");
        session = openSession("QMXSM_001");
    }

    std::vector<std::string> column(const std::string& query, std::size_t index = 0)
    {
        std::vector<std::string> out;
        BatchResult r = run(query);
        if (r.resultSets.empty())
            return out;
        for (const auto& row : r.resultSets.back().rows)
            out.push_back(cellText(row[index]));
        return out;
    }
};

TEST_F(SchemaTest, DomainTypesBothWaysCarryTheirNullability)
{
    run("sp_addtype T_KEYID, 'int', 'NOT NULL'\n"
        "EXEC sp_addtype N'T_VA64', N'varchar(64)', N'NULL'\n"
        "CREATE TYPE T_MONEY FROM money NOT NULL");
    run("create table T_A (KeyID T_KEYID, Name T_VA64, Amount T_MONEY default 0, constraint PK_T_A "
        "primary key (KeyID))");
    EXPECT_EQ(errorOf("insert into T_A(KeyID, Name) values(NULL, 'x')"), 515);
    run("insert into T_A(KeyID) values(1)");
    EXPECT_EQ(scalar("select isnull(Name,'null')+'/'+cast(Amount as varchar(10)) from T_A"),
              "null/0");
    EXPECT_EQ(errorOf("CREATE TYPE T_KEYID FROM int"), 219);
    EXPECT_EQ(errorOf("sp_addtype T_BAD, 'nosuchtype'"), 243);
    // Types belong to their database.
    EXPECT_EQ(errorOf("create table QMXSM_002..T_B (KeyID T_KEYID)"), 2715);
}

TEST_F(SchemaTest, KeysDefaultsAndIndexes)
{
    run("create table T_Options (KeyID int not null, Name varchar(30) not null, TxtValue "
        "varchar(255) null default '',"
        " Stamp datetime null default getdate(), constraint PK_T_Options primary key clustered "
        "(KeyID))\n"
        "create unique index IX_T_Options_Name on T_Options (Name)");
    run("insert into T_Options(KeyID, Name) values(1, 'SubGrade1')");
    EXPECT_EQ(scalar("select TxtValue + '|' from T_Options"), "|");
    EXPECT_EQ(scalar("select len(Stamp) from T_Options"), "23");
    EXPECT_EQ(errorOf("insert into T_Options(KeyID, Name) values(1, 'Other')"), 2627);
    EXPECT_EQ(errorOf("insert into T_Options(KeyID, Name) values(2, 'SUBGRADE1')"), 2601);
    EXPECT_EQ(errorOf("insert into T_Options(KeyID) values(3)"), 515);
    EXPECT_EQ(errorOf("create table T_Options (KeyID int)"), 2714);
    EXPECT_EQ(errorOf("create index IX_T_Options_Name on T_Options (TxtValue)"), 1913);
    EXPECT_EQ(errorOf("insert into T_Options values(9)"), 213);
    EXPECT_EQ(errorOf("select Nme from T_Options"), 207);
    EXPECT_EQ(errorOf("select * from T_Nothing"), 208);
    try {
        run("insert into T_Options(KeyID, Name) values(1, 'Other')");
    } catch (const SqlError& e) {
        EXPECT_NE(std::string(e.what()).find("PK_T_Options"), std::string::npos) << e.what();
    }
}

TEST_F(SchemaTest, TypesThatTheShippedScriptsUse)
{
    run("create table T_All (a int, b smallint, c tinyint, d bit, e bigint, f decimal(18,4), g "
        "numeric(9,2), h money,"
        " i float, j char(4), k varchar(20), l nvarchar(20), m text, n datetime, o smalldatetime, "
        "p image,"
        " q varbinary(16), r real, s ntext, t nchar(2))");
    run("insert into T_All values(1,2,3,1,5000000000,1.5,2.25,3.75,0.5,'ab','cd',N'中文','long',"
        "'2026-01-01','2026-01-01 10:00',0x0102,0x0A,1.25,N'x',N'y')");
    BatchResult r = run("select * from T_All");
    ASSERT_EQ(r.resultSets[0].rows.size(), 1u);
    EXPECT_EQ(r.resultSets[0].columns.size(), 20u);
    EXPECT_EQ(cellText(r.resultSets[0].rows[0][4]), "5000000000");
    EXPECT_EQ(cellText(r.resultSets[0].rows[0][15]), "0x0102");
}

TEST_F(SchemaTest, StoredValuesTakeTheColumnType)
{
    run("create table T_Params (KeyID int, StartDate datetime, Flag bit, Code char(4), Name "
        "varchar(5), Rate money)");
    run("insert into T_Params values ('12', '2026-1-5', 5, 'ab', 'abcde', 1.23456)");
    BatchResult r = run("select KeyID + 1, StartDate, Flag, Code + '|', Rate from T_Params");
    const auto& row = r.resultSets[0].rows[0];
    EXPECT_EQ(cellText(row[0]), "13");
    EXPECT_EQ(cellText(row[1]), "2026-01-05 00:00:00.000");
    EXPECT_EQ(cellText(row[2]), "1");
    EXPECT_EQ(cellText(row[3]), "ab|");
    EXPECT_EQ(cellText(row[4]), "1.2346");
    EXPECT_EQ(errorOf("insert into T_Params(KeyID, Name) values (2, 'abcdef')"), 8152);
    EXPECT_EQ(errorOf("update T_Params set Name = 'toolong'"), 8152);
    EXPECT_EQ(errorOf("update T_Params set StartDate = 'not a date'"), 241);
    EXPECT_EQ(errorOf("insert into T_Params(KeyID) values ('x')"), 245);
    run("update T_Params set StartDate = '2026/02/03 4:05'");
    EXPECT_EQ(scalar("select count(*) from T_Params where StartDate < '2026-02-04'"), "1");
}

TEST_F(SchemaTest, ScriptsDropWhatTheyRecreate)
{
    run("create table T_X (a int) create index IX_a on T_X (a)");
    EXPECT_EQ(scalar("select count(*) from sysobjects where id = object_id('dbo.t_x')"), "1");
    run("drop index T_X.IX_a");
    EXPECT_EQ(errorOf("drop index T_X.IX_a"), 3701);
    run("if exists (select * from sysobjects where name = 'T_X' and xtype = 'U') drop table T_X");
    EXPECT_EQ(scalar("select count(*) from sysobjects where name = 'T_X'"), "0");
    EXPECT_EQ(errorOf("drop table T_X"), 3701);
    run("if object_id('T_X') is null create table T_X (b varchar(5))");
    EXPECT_EQ(scalar("select name from syscolumns where id = object_id('T_X')"), "b");
}

TEST_F(SchemaTest, IdentifiersAndTextIgnoreLetterCase)
{
    run("create table AccList (KeyID int not null primary key, DBName varchar(32), AccName "
        "varchar(255), DelFlag tinyint)");
    run("INSERT INTO acclist(keyid, dbname, accname, delflag) values(1, 'ABC', 'Name', 0)");
    EXPECT_EQ(scalar("select count(*) from ACCLIST where DBName='abc'"), "1");
    EXPECT_EQ(scalar("select count(*) from AccList where dbname in ('x','aBc')"), "1");
    EXPECT_EQ(scalar("select count(*) from [AccList] A where A.[DBNAME] like 'a%'"), "1");
    EXPECT_EQ(scalar("select DBName+' '+AccName as ListName from AccList where DelFlag=0"),
              "ABC Name");
}

TEST_F(SchemaTest, CatalogViewsListCommonColumnsInTableOrder)
{
    run("create table T_Item (KeyID int, Code varchar(10), Name varchar(20), Extra int)");
    run("create table QMXSM_002..T_Item (Name varchar(20), KeyID int, Other int, Code "
        "varchar(10))");
    run("create table QMXSM_002..T_Source (KeyID int)");
    const std::string query = "select A.Name\n"
                              "from syscolumns A\n"
                              "inner join sysobjects B on B.id=A.id\n"
                              "where B.xtype='U' and B.name='T_ITEM'\n"
                              "  and A.Name in\n"
                              "  (\n"
                              "    select C.Name\n"
                              "    from [QMXSM_002]..syscolumns C\n"
                              "    inner join [QMXSM_002]..sysobjects D on D.id=C.id\n"
                              "    where D.xtype='U' and D.name='T_Item'\n"
                              "  )\n"
                              "order by A.ColID\n";
    EXPECT_EQ(column(query), (std::vector<std::string> {"KeyID", "Code", "Name"}));
    EXPECT_EQ(column("select name from [QMXSM_002]..sysobjects where xtype='U' order by name"),
              (std::vector<std::string> {"T_Item", "T_Source"}));
    run("insert into QMXSM_002..T_Item values('n1', 1, 0, 'c1'),('n2', 2, 0, 'c2')");
    run("delete from T_Item insert into T_Item(KeyID,Code,Name)\nselect KeyID,Code,Name\nfrom "
        "[QMXSM_002]..T_Item");
    EXPECT_EQ(column("select Code from T_Item order by KeyID"),
              (std::vector<std::string> {"c1", "c2"}));
}

TEST_F(SchemaTest, SeedingFromTheTemplateWithCodeConversion)
{
    run("use QMXSMPack create table CW_SubTemp (KeyID int not null, Code varchar(20), Name "
        "varchar(60), BoDebit bit,"
        " BoEnd bit, Property int, HoldSub int, BoPLSub bit, SubKind int not null, primary key "
        "(KeyID, SubKind))\n"
        "insert into CW_SubTemp values (1,'1001','A',1,0,0,0,0,0),(2,'1001001','B',1,0,0,0,0,0),"
        "(3,'1001001001','C',1,0,0,0,0,0),(130,'3131','P',0,0,0,3131,0,0),(4,'1002','X',1,0,0,1131,"
        "0,2)\n"
        "use QMXSM_001\n"
        "create table CW_Subject (KeyID int not null primary key, Code varchar(40), Name "
        "varchar(60), MoneyID int,"
        " BoDebit bit, BoEnd bit, Property int, HoldSub int, Grade int, BoWaibi bit, BoSign bit, "
        "BoFlow bit, BoDept bit,"
        " BoEmp bit, BoObject bit, BoTrader bit, BoGoods bit, BoQty bit, Closed bit, BoPLSub bit, "
        "BoOften bit)");
    auto seed = [&](int lev2, int lev3) {
        std::string l2 = std::to_string(lev2), l3 = std::to_string(lev3);
        run("delete from CW_Subject\n"
            "insert into CW_Subject(KeyID, Code, Name, MoneyID, BoDebit, BoEnd, Property, HoldSub, "
            "Grade,\n"
            "  BoWaibi, BoSign, BoFlow, BoDept, BoEmp, BoObject, BoTrader, BoGoods, BoQty, "
            "Closed,\n"
            "  BoPLSub, BoOften)\n"
            "select KeyID,\n"
            "  substring(Code,1,4)+\n"
            "  (case when "
            + l2 + "<=3 then substring(Code,5+3-" + l2 + "," + l2
            + ")\n"
              "        else (case when len(Code)>4 then replicate('0',"
            + l2
            + "-3) else '' end)+\n"
              "             substring(Code,5,3)\n"
              "   end)+\n"
              "  (case when "
            + l3 + "<=3 then substring(Code,8+3-" + l3 + "," + l3
            + ")\n"
              "        else (case when len(Code)>7 then replicate('0',"
            + l3
            + "-3) else '' end)+\n"
              "             substring(Code,8,3)\n"
              "   end) as Code,\n"
              "  Name, 1, BoDebit, BoEnd, Property, HoldSub,\n"
              "  (case when len(Code)=4 then 1 when len(Code)=7 then 2 else 3 end) as Grade,\n"
              "  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BoPLSub, 0\n"
              "from QMXSMPack..CW_SubTemp\n"
              "where SubKind=0\n");
        return column("select Code from CW_Subject where KeyID<=3 order by KeyID");
    };
    EXPECT_EQ(seed(3, 3), (std::vector<std::string> {"1001", "1001001", "1001001001"}));
    EXPECT_EQ(seed(2, 3), (std::vector<std::string> {"1001", "100101", "100101001"}));
    EXPECT_EQ(seed(5, 2), (std::vector<std::string> {"1001", "100100001", "10010000101"}));
    EXPECT_EQ(seed(5, 5), (std::vector<std::string> {"1001", "100100001", "10010000100001"}));
    EXPECT_EQ(column("select Grade from CW_Subject where KeyID<=3 order by KeyID"),
              (std::vector<std::string> {"1", "2", "3"}));
    // The viewer's listing of the same chart, indented by level and ordered by the converted code.
    EXPECT_EQ(
        column("select KeyID, (case when len(Code)=4 then Name when len(Code)=7 then '  '+Name"
               " when len(Code)>7 then '    '+Name end) as Name from QMXSMPack.dbo.CW_SubTemp"
               " where SubKind=0 order by Code",
               1),
        (std::vector<std::string> {"A", "  B", "    C", "P"}));

    // Repair of role markers: update ... from the target joined with the template.
    run("update CW_Subject set HoldSub=0 where KeyID=1");
    run("update QMXSMPack..CW_SubTemp set HoldSub=1002 where KeyID=1");
    run("if not exists (select 1 from CW_Subject where HoldSub=1131)\n"
        "begin\n"
        "  if exists (select 1 from CW_Subject where HoldSub=3131 and KeyID=130)\n"
        "  begin\n"
        "    update CW_Subject set HoldSub=B.HoldSub\n"
        "    from CW_Subject A\n"
        "    inner join QMXSMPack..CW_SubTemp B on B.KeyID=A.KeyID\n"
        "    where B.HoldSub>0 and B.SubKind=0 and A.HoldSub<>B.HoldSub\n"
        "  end\n"
        "end\n");
    EXPECT_EQ(column("select HoldSub from CW_Subject order by KeyID"),
              (std::vector<std::string> {"1002", "0", "0", "3131"}));
    EXPECT_EQ(scalar(" select count(*) from CW_Subject  where HoldSub in (1131,1151,2121,2131) and "
                     "BoTrader=1 "),
              "0");
}

TEST_F(SchemaTest, UpdateAndDeleteThroughJoinsAndSubqueries)
{
    run("create table T_Options (KeyID int, Name varchar(30), TxtValue varchar(255))\n"
        "create table QMXSM_002..T_Options (KeyID int, Name varchar(30), TxtValue varchar(255))\n"
        "insert into T_Options values (1,'SubGrade1','3'),(2,'SubGrade2','3'),(3,'Other','x')\n"
        "insert into QMXSM_002..T_Options values (1,'SubGrade1','4'),(2,'SubGrade2','2')");
    run("update T_Options set TxtValue=(select TxtValue\n  from [QMXSM_002]..T_Options where "
        "Name='SubGrade2')\n"
        "where Name='SubGrade2'");
    run("update A set TxtValue = B.TxtValue from T_Options A join QMXSM_002..T_Options B on B.Name "
        "= A.Name"
        " where A.KeyID = 1");
    EXPECT_EQ(column("select TxtValue from T_Options order by KeyID"),
              (std::vector<std::string> {"4", "2", "x"}));
    run("delete A from T_Options A inner join QMXSM_002..T_Options B on B.KeyID = A.KeyID where "
        "B.TxtValue = '2'");
    EXPECT_EQ(column("select KeyID from T_Options order by KeyID"),
              (std::vector<std::string> {"1", "3"}));
    run("update T_Options set TxtValue = 'y' where KeyID not in (select KeyID from "
        "QMXSM_002..T_Options)");
    EXPECT_EQ(column("select distinct top 1 TxtValue from T_Options where KeyID = 3"),
              (std::vector<std::string> {"y"}));
    EXPECT_EQ(column("select KeyID from T_Options A where exists (select 1 from "
                     "QMXSM_002..T_Options B where B.KeyID = A.KeyID)"),
              (std::vector<std::string> {"1"}));
    EXPECT_EQ(
        column(
            "select T.Name from T_Options T left join QMXSM_002..T_Options S on S.KeyID = T.KeyID "
            "where S.KeyID is null"),
        (std::vector<std::string> {"Other"}));
}

// Column types are remembered between batches; a table another session recreates with other
// types must be stored by its new types.
TEST_F(SchemaTest, ATableRecreatedByAnotherSessionIsStoredByItsNewTypes)
{
    run("use QMXSM_001 create table T_Stamp (KeyID int not null, Stamp varchar(20) null)");
    run("use QMXSM_001 insert into T_Stamp values (1, '20261214')");
    EXPECT_EQ(scalar("select Stamp from QMXSM_001..T_Stamp where KeyID = 1"), "20261214");

    auto other = openSession("QMXSM_001");
    other->execute(
        "drop table T_Stamp create table T_Stamp (KeyID int not null, Stamp datetime null)");

    run("use QMXSM_001 insert into T_Stamp values (2, '20261214')");
    EXPECT_EQ(scalar("select Stamp from QMXSM_001..T_Stamp where KeyID = 2"),
              "2026-12-14 00:00:00.000");
    EXPECT_EQ(errorOf("use QMXSM_001 insert into T_Stamp values (3, 'not a date')"), 241);
}

}  // namespace
}  // namespace sqlengine::test
