// The four shipped files restore with the logical names the program relies on, and the
// account list holds what provisioning, the client log and the manager use.
#include <gtest/gtest.h>

#include <algorithm>

#include "ShippedRoom.h"

namespace {

struct LogicalNames {
    const char* file;
    const char* data;
    const char* log;
};

// Names the case in test output instead of its bytes.
void PrintTo(const LogicalNames& c, std::ostream* os)
{
    *os << c.file;
}

class ShippedFileNames : public ::testing::TestWithParam<LogicalNames> {
protected:
    static void SetUpTestSuite() { room_ = new ShippedRoom; }
    static void TearDownTestSuite()
    {
        delete room_;
        room_ = nullptr;
    }
    static ShippedRoom* room_;
};
ShippedRoom* ShippedFileNames::room_ = nullptr;

TEST_P(ShippedFileNames, ListOneDataAndOneLogFileUnderTheirLogicalNames)
{
    const auto result
        = room_->run("restore filelistonly from disk = '" + ShippedFile(GetParam().file) + "'");
    ASSERT_FALSE(result.resultSets.empty());
    const auto& set = result.resultSets.back();
    const auto nameColumn
        = std::find(set.columns.begin(), set.columns.end(), "LogicalName") - set.columns.begin();
    ASSERT_LT(nameColumn, static_cast<long>(set.columns.size()));
    ASSERT_EQ(set.rows.size(), 2u);
    EXPECT_EQ(ValueText(set.rows[0][nameColumn]), GetParam().data);
    EXPECT_EQ(ValueText(set.rows[1][nameColumn]), GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    AllFour, ShippedFileNames,
    ::testing::Values(LogicalNames {"QMXSMAccList.mdk", "QMXSMAccList", "QMXSMAccList_log"},
                      LogicalNames {"QMXSMPack.mdk", "QMXSMPack", "QMXSMPack_log"},
                      LogicalNames {"QMXSMTemp.mdk", "QMXSMTemp", "QMXSMTemp_Log"},
                      LogicalNames {"QMXSM_Sample.mdk", "QMXSM_Sample", "QMXSM_Sample_log"}));

class AccountListDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        room_ = new ShippedRoom;
        room_->restoreAsItself("QMXSMAccList.mdk", "QMXSMAccList");
    }
    static void TearDownTestSuite()
    {
        delete room_;
        room_ = nullptr;
    }
    static ShippedRoom* room_;
    const std::string db_ = "QMXSMAccList";
};
ShippedRoom* AccountListDatabase::room_ = nullptr;

TEST_F(AccountListDatabase, RecordsTheCurrentTemplateVersionSoAFirstRunRestoresItOnce)
{
    EXPECT_EQ(room_->text(" select max(Version) as Version  from QMXSMAccList.dbo.DBVersion where "
                          "Version like 'PKV%'"),
              "PKV140101");
    room_->run(
        " declare @MaxID int  select @MaxID = ISNULL(max(KeyID),0)+1 from DBVersion  insert into "
        "DBVersion(KeyID,Version,ReleaseDate)  values( @MaxID,'PKV150101',cast(getdate() as "
        "smalldatetime)) ",
        db_);
    EXPECT_EQ(room_->number("select count(*) from DBVersion", db_), 2);
    room_->run("delete from DBVersion where Version='PKV150101'", db_);
}

TEST_F(AccountListDatabase, AccListTakesTheRowsOfProvisioningAndTheManager)
{
    EXPECT_EQ(
        room_->number(" select count(*) from AccList  where KeyID=1 and DBName='Sample'", db_), 0);
    room_->run(" insert into AccList(KeyID, DBName, AccName, DelFlag, ShareCount,  LockFlag) "
               "values(1, 'Sample', '财务例子账', 0, 0, 0) ",
               db_);
    room_->run(" insert into AccList(KeyID, DBName, AccName, DelFlag, ShareCount, LockFlag)  "
               "values(2,'A01','测试账',0,0,0)",
               db_);
    room_->run(" update AccList set DelFlag=1 where KeyID=2", db_);
    room_->run(" update AccList set AccName='改名' where KeyID=1", db_);
    EXPECT_EQ(room_->column("select DBName from AccList where DelFlag=0", db_),
              std::vector<std::string> {"Sample"});
    EXPECT_EQ(room_->column("select AccName from AccList where DelFlag<>0", db_),
              std::vector<std::string> {"测试账"});
    EXPECT_THROW(
        room_->run("insert into AccList(KeyID, DBName, AccName, DelFlag, ShareCount, LockFlag) "
                   "values(2, 'A02', 'x', 0, 0, 0)",
                   db_),
        sqlengine::SqlError);
    room_->run("delete from AccList", db_);
}

TEST_F(AccountListDatabase, ClientLogTakesLoginsAndLogoutsUnderItsPrimaryKey)
{
    const std::string login
        = " declare @MaxID int  select @MaxID = ISNULL(max(KeyID),0)+1 from T_ClientLog  insert "
          "into "
          "T_ClientLog(KeyID, MashineIP, MashineName, ConnectPort, DBName,AccName, LoginUser, "
          "LoginTime, Closed) "
          "values( @MaxID,'192.168.1.20','pc-20',50123,'Sample','财务例子账','李芳', GetDate(), "
          "0) ";
    room_->run(login, db_);
    room_->run(login, db_);
    EXPECT_EQ(
        room_->number(
            "select count(*) from (select distinct MashineIP from T_ClientLog where Closed=0) X",
            db_),
        1);
    room_->run(" update T_ClientLog set LogoutTime=GetDate(), Closed=1  where "
               "MashineIP='192.168.1.20' and "
               "ConnectPort=50123 and Closed=0",
               db_);
    EXPECT_EQ(
        room_->number("select count(*) from T_ClientLog where Closed=1 and LogoutTime is not null",
                      db_),
        2);
    try {
        room_->run("insert into T_ClientLog(KeyID, Closed) values(1, 0)", db_);
        ADD_FAILURE() << "a duplicate KeyID was accepted";
    } catch (const sqlengine::SqlError& e) {
        EXPECT_EQ(e.number(), 2627);
        EXPECT_NE(std::string(e.what()).find("PK_T_CLIENTLOG"), std::string::npos) << e.what();
    }
    room_->run("delete from T_ClientLog", db_);
}

TEST_F(AccountListDatabase, CarriesTheClientLogDomainTypes)
{
    for (const char* type :
         {"T_KEYID", "T_VA64", "T_VA255", "T_INTEGER", "T_VA32", "T_DATETIME", "T_BYTE"}) {
        try {
            room_->run(std::string("exec sp_addtype '") + type + "', 'int', 'NULL'", db_);
            ADD_FAILURE() << type << " is missing";
        } catch (const sqlengine::SqlError& e) {
            EXPECT_EQ(e.number(), 219) << type << ": " << e.what();
        }
    }
}

TEST_F(AccountListDatabase, OptionsHoldAdministratorPasswordsByAccountSet)
{
    room_->run("insert into T_Options(KeyID, Name, TxtValue) values(1, 'QMXSM_Sample', '')", db_);
    EXPECT_EQ(room_->column("select TxtValue from T_Options where Name='QMXSM_Sample'", db_),
              std::vector<std::string> {""});
    room_->run("delete from T_Options", db_);
}

}  // namespace
