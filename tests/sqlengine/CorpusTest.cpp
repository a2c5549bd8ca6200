// The program's own statement texts, with their values filled in, run in the order the
// program sends them against databases shaped like the shipped ones.
#include "EngineFixture.h"

namespace sqlengine::test {
namespace {

// Builds three databases with the tables the statement list touches, plus a few seed rows, so the
// list can run unchanged. SetUp sends the whole schema as one batch whose use statements switch
// the target, so each create lands in the database named before it. The test runs each statement
// as its own batch and records any SqlError as a failure without stopping. Final counts then check
// statements whose effect depends on earlier ones.
class CorpusTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // All three databases are created in one batch, under the names the statement list refers
        // to, either qualified or through use.
        run("create database QMXSMAccList create database QMXSMPack create database QMXSM_001");
        // use switches the target in mid-batch, so T_Options, T_TempFile, T_PrivGrp and T_DictType
        // each exist in more than one database. QMXSMPack gets two privilege groups and two
        // dictionary types to copy from, and QMXSM_001 already holds privilege group 1.
        run("use QMXSMAccList\n"
            "create table AccList (KeyID int not null primary key, DBName varchar(32), AccName "
            "varchar(255),"
            " DelFlag tinyint, ShareCount int, LockFlag tinyint)\n"
            "create table T_ClientLog (KeyID int not null primary key, MashineIP varchar(30), "
            "MashineName varchar(64),"
            " ConnectPort int, DBName varchar(32), AccName varchar(255), LoginUser varchar(32), "
            "LoginTime datetime,"
            " LogoutTime datetime, Closed tinyint)\n"
            "create table DBVersion (KeyID int not null primary key, Version varchar(20), "
            "ReleaseDate smalldatetime)\n"
            "create table T_Options (KeyID int not null primary key, Name varchar(64), TxtValue "
            "varchar(255))\n"
            "use QMXSMPack\n"
            "create table T_TempFile (KeyID int, TypeName varchar(20), TempName varchar(40), "
            "TempFile image,"
            " Remark varchar(50), Version int, EditDate datetime)\n"
            "create table T_PrivGrp (KeyID int, Code varchar(10), Name varchar(20), Remark "
            "varchar(20), ParentID int)\n"
            "create table T_DictType (KeyID int, Name varchar(20))\n"
            "insert into T_PrivGrp values (1,'01','a',null,0),(2,'02','b',null,0)\n"
            "insert into T_DictType values (1,'x'),(2,'y')\n"
            "insert into T_TempFile values (1,'t','n',0x00,null,1,'2026-01-01')\n"
            "use QMXSM_001\n"
            "create table T_Operator (KeyID int not null primary key, Name varchar(20), Password "
            "varchar(20))\n"
            "create table T_Options (KeyID int not null primary key, Name varchar(64), TxtValue "
            "varchar(255))\n"
            "create table T_Params (KeyID int, StartDate datetime)\n"
            "create table CW_VouWord (KeyID int, Code varchar(4), Name varchar(10), Closed bit)\n"
            "create table T_TempFile (KeyID int, TypeName varchar(20), TempName varchar(40), "
            "TempFile image,"
            " Remark varchar(50), Version int, EditDate datetime)\n"
            "create table T_PrivGrp (KeyID int, Code varchar(10), Name varchar(20), Remark "
            "varchar(20), ParentID int)\n"
            "create table T_DictType (KeyID int, Name varchar(20))\n"
            "insert into T_Operator values (1, N'系统管理员', 'admin')\n"
            "insert into T_PrivGrp values (1,'01','a',null,0)");
    }
};

TEST_F(CorpusTest, StatementsOfTheProgramRun)
{
    // Order matters: the use statements pick the database for the unqualified names after them,
    // and the AccList insert of key 2 comes before the updates on it. The T_ClientLog insert is
    // closed by the update on its address and port, then moved on by the later Closed=2 update.
    // The last two entries are an empty batch and one holding only a line break.
    const char* statements[] = {
        "use QMXSMAccList",
        " update T_ClientLog set LogoutTime=GetDate(), Closed=1 where Closed=0",
        "select TxtValue from T_Options where Name='QMXSM_001'",
        "select [Password] from [QMXSM_001]..T_Operator where KeyID=1",
        " select isnull(max(KeyID),0) as MaxID from AccList",
        "select @@Version as VersionName",
        " select 1 from master.dbo.sysdatabases where Name='QMXSMAccList'",
        " select count(*) from master.dbo.sysdatabases  where name = N'QMXSM_Sample'",
        " select count(*) from AccList  where KeyID=1 and DBName='Sample'",
        " insert into AccList(KeyID, DBName, AccName, DelFlag, ShareCount,  LockFlag) values(1, "
        "'Sample', '财务例子账', 0, 0, 0) ",
        " select max(Version) as Version  from QMXSMAccList.dbo.DBVersion where Version like "
        "'PKV%'",
        " declare @MaxID int  select @MaxID = ISNULL(max(KeyID),0)+1 from DBVersion  insert into "
        "DBVersion(KeyID,Version,ReleaseDate)"
        "  values( @MaxID,'PKV2.0',cast(getdate() as smalldatetime)) ",
        " select [FileName] from master..sysdatabases  where Name='master'",
        " declare @MaxID int  select @MaxID = ISNULL(max(KeyID),0)+1 from T_ClientLog  insert into "
        "T_ClientLog(KeyID, "
        "MashineIP, MashineName, ConnectPort, DBName,AccName, LoginUser, LoginTime, Closed) "
        "values( @MaxID,'127.0.0.1',"
        "'pc',5198,'001','公司','张三', GetDate(), 0) ",
        " update T_ClientLog set LogoutTime=GetDate(), Closed=1  where MashineIP='127.0.0.1' and "
        "ConnectPort=5198 and Closed=0",
        "select distinct MashineIP from T_ClientLog where Closed=0",
        " select * from T_ClientLog  where Closed=1 and LoginTime<'2999-01-02' order by KeyID "
        "DESC ",
        " select * from T_ClientLog  where Closed=0 order by KeyID DESC ",
        " update T_ClientLog set Closed=2 where Closed=1 and LoginTime<'2999-01-02'",
        "select * from AccList where DelFlag=0",
        "select * from AccList where DelFlag<>0",
        " insert into AccList(KeyID, DBName, AccName, DelFlag, ShareCount, LockFlag)  "
        "values(2,'001','账套',0,0,0)",
        " update AccList set DelFlag=1 where KeyID=2",
        " update AccList set AccName='新名' where KeyID=2",
        " update AccList set DelFlag=0 where KeyID=2",
        "update AccList set DelFlag=0 where DBName='001'",
        "select count(*) from AccList where DBName='001'",
        " if exists (select name from master.dbo.sysdatabases  where name='QMXSM_009') drop "
        "database [QMXSM_009]",
        " if not exists (select name from master.dbo.sysdatabases  where name='QMXSM_009') delete "
        "from AccList where KeyID=9",
        "select *\nfrom\n(\n  select substring(name,7,64) as DBName\n  from master..sysdatabases\n"
        "  where name like 'QMXSM[_]%' and Len(Name)>6\n) as VA\n"
        "where DBName not in (select DBName from QMXSMAccList..AccList where DelFlag=0)\norder by "
        "DBName\n",
        "select count(*) from master.dbo.sysdatabases where Name='QMXSM_001'",
        "select *, DBName+' '+AccName as ListName\r\nfrom AccList\r\nwhere DelFlag=0",
        " insert into T_Options(KeyID, Name, TxtValue)  values(1, 'QMXSM_001', 'x')",
        "select KeyID, Name, TxtValue from T_Options",
        "use QMXSM_001",
        "update T_Operator set Password='secret' where KeyID=1",
        " insert into T_TempFile(KeyID,TypeName,TempName,TempFile,Remark,Version,EditDate)  "
        "select KeyID,TypeName,TempName,TempFile,Remark,Version,EditDate  from "
        "[QMXSMPack]..T_TempFile ",
        "insert into T_Params(KeyID,StartDate) values(1,'2026-01-01')",
        " insert into CW_VouWord(KeyID,Code,Name,Closed)  values(1,'01','记',0)",
        "insert into T_PrivGrp(KeyID, Code, Name, Remark, ParentID)\nselect KeyID, Code, Name, "
        "Remark, ParentID\n"
        "from QMXSMPack.dbo.T_PrivGrp\nwhere KeyID not in (select KeyID from T_PrivGrp)\n",
        "delete from T_DictType\ninsert into T_DictType select * from QMXSMPack..T_DictType\n",
        "",
        "\r\n",
    };
    // A SqlError is recorded with its number and text and the loop goes on, so one failing
    // statement does not hide the others.
    for (const char* s : statements) {
        SCOPED_TRACE(s);
        try {
            run(s);
        } catch (const SqlError& e) {
            ADD_FAILURE() << e.number() << ": " << e.what();
        }
    }
    // The privilege copy adds only keys not already present, so seeded 1 plus copied 2 gives 2.
    // The dictionary table is emptied before being refilled with the pack's two rows, so it also
    // holds 2.
    EXPECT_EQ(scalar("select count(*) from T_PrivGrp"), "2");
    EXPECT_EQ(scalar("select count(*) from T_DictType"), "2");
    // The one log row went from Closed=0 to 1 through the address-and-port update, then to 2, so
    // exactly one row has Closed=2.
    EXPECT_EQ(scalar("select count(*) from QMXSMAccList..T_ClientLog where Closed=2"), "1");
    // DBVersion received a single row, and len of its smalldatetime converted to text is expected
    // to be 19.
    EXPECT_EQ(scalar("select len(ReleaseDate) from QMXSMAccList..DBVersion"), "19");
}

}  // namespace
}  // namespace sqlengine::test
