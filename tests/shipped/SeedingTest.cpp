// The wizard's script library run against the shipped empty account set and template, as
// the creation sequence runs it, for every chart; the copy of base data from the sample;
// and the sample's own books.
#include <gtest/gtest.h>

#include <algorithm>

#include "ShippedRoom.h"

namespace {

// The base-data test copies these tables from the sample one after another, in this order.
const char* const kBaseTables[] = {
    "T_Account",   "T_Area",       "T_Bank",   "T_Brand",   "T_BriefType", "T_Brief",    "T_Dept",
    "T_DictType",  "T_Dict",       "T_EmpTp",  "T_IOType",  "T_ItemType",  "T_Item",     "T_Object",
    "T_Operator",  "T_OpPriv",     "T_Settle", "T_Store",   "T_Emp",       "T_TraderTp", "T_Trader",
    "T_GoodsType", "T_GoodsSubGp", "T_Goods",  "T_GoodsGrp"};

// Fixture whose database room is built once per suite: the account set list, the template pack and
// the sample are restored under their own names. All tests share the room, so each test creates
// its account set under a code no other test uses (K0–K2, L25, S1, P1, C1).
class Seeding : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Held by raw pointer so the restored databases last from test to test; TearDownTestSuite
        // deletes it.
        room_ = new ShippedRoom;
        room_->restoreAsItself("QMXSMAccList.mdk", "QMXSMAccList");
        room_->restoreAsItself("QMXSMPack.mdk", "QMXSMPack");
        room_->restoreAsItself("QMXSM_Sample.mdk", "QMXSM_Sample");
    }
    static void TearDownTestSuite()
    {
        delete room_;
        room_ = nullptr;
    }

    // A new account set made and seeded with the wizard's statements, in its order.
    static std::string NewAccountSet(const std::string& code)
    {
        room_->createAccountSet(code);
        const std::string db = "QMXSM_" + code;
        // The database is named QMXSM_ plus the code, so K0 gives QMXSM_K0.
        EXPECT_EQ(
            room_->number("select count(*) from master.dbo.sysdatabases where name='" + db + "'"),
            1);
        room_->run("update T_Operator set Password='管理员密码' where KeyID=1", db);
        // Six grade options stored as text: level 1 is 4 and levels 2 to 6 are 2.
        for (int level = 1; level <= 6; ++level)
            room_->run(" insert into T_Options(KeyID, Name, TxtValue)  values("
                           + std::to_string(level) + ", 'SubGrade" + std::to_string(level) + "', '"
                           + (level == 1 ? "4" : "2") + "')",
                       db);
        room_->run("insert into T_Params(KeyID,StartDate) values(1,'20240301')", db);
        // Templates are copied whole from the pack database through a three-part name.
        room_->run(" insert into "
                   "T_TempFile(KeyID,TypeName,TempName,TempFile,Remark,Version,EditDate)  select "
                   "KeyID,TypeName,TempName,TempFile,Remark,Version,EditDate  from "
                   "[QMXSMPack]..T_TempFile ",
                   db);
        // Each call runs the library text between a pair of markers against the new set.
        room_->run(LibrarySection("--Priv_A", "--Priv_B"), db);
        room_->run(LibrarySection("--BillForm_A", "--BillForm_B"), db);
        room_->run(LibrarySection("--BillType_A", "--BillType_B"), db);
        room_->run(" insert into CW_VouWord(KeyID,Code,Name,Closed)  values(1,'0001','记',0)", db);
        return db;
    }

    static void SeedChart(const std::string& db, int chartPosition, int lev2, int lev3)
    {
        // Maps the chart position to SubKind: 0 gives 0, 1 gives 2, 2 gives 3, the kinds listed in
        // the ChartCase values.
        const int kind = chartPosition == 0 ? 0 : chartPosition == 1 ? 2 : 3;
        room_->run(LibrarySection("--SubjectA", "--SubjectB",
                                  {{"##Lev2", std::to_string(lev2)},
                                   {"##Lev3", std::to_string(lev3)},
                                   {"##SubKind", std::to_string(kind)}}),
                   db);
        // Cumulative code lengths: level 1 is 4 digits, levels 2 and 3 add lev2 and lev3, and
        // levels 4 to 6 add 3 each. With lev2=3 and lev3=3 this gives 4,7,10,13,16,19.
        room_->run(" insert into CW_SubLen(KeyID,SubLen1,SubLen2,SubLen3,SubLen4,SubLen5,SubLen6) "
                   "values(1,4,"
                       + std::to_string(4 + lev2) + "," + std::to_string(4 + lev2 + lev3) + ","
                       + std::to_string(7 + lev2 + lev3) + "," + std::to_string(10 + lev2 + lev3)
                       + "," + std::to_string(13 + lev2 + lev3) + ")",
                   db);
        // Sets BoTrader on the subjects whose HoldSub is one of four values; the tests expect
        // exactly four such rows.
        room_->run(" update CW_Subject set BoTrader=1  where HoldSub in (1131,1151,2121,2131)", db);
        // Position 0 gets the 2001 goods sub-group section; positions 1 and 2 get the 2006 one.
        if (chartPosition == 0)
            room_->run(LibrarySection("--GdSubGp2001_A", "--GdSubGp2001_B"), db);
        else
            room_->run(LibrarySection("--GdSubGp2006_A", "--GdSubGp2006_B"), db);
        room_->run(LibrarySection("--Dict_A", "--Dict_B"), db);
        SeedReports(db, chartPosition);
    }

    static void SeedReports(const std::string& db, int chartPosition)
    {
        // The chart's content is checked first: any subject code starting with 6 selects ReportC–D
        // whatever the position. Otherwise position 2 gets ReportE–F and the rest get ReportA–B.
        if (room_->number("select count(*) from CW_Subject where Code like '6%'", db) >= 1)
            room_->run(LibrarySection("--ReportC", "--ReportD"), db);
        else if (chartPosition == 2)
            room_->run(LibrarySection("--ReportE", "--ReportF"), db);
        else
            room_->run(LibrarySection("--ReportA", "--ReportB"), db);
    }

    static long long Count(const std::string& sql, const std::string& db)
    {
        return room_->number(sql, db);
    }

    // Shared by every test of this fixture and of SeedingEveryChart.
    static ShippedRoom* room_;
};
ShippedRoom* Seeding::room_ = nullptr;

struct ChartCase {
    // Chart position passed to SeedChart.
    int position;
    // The SubKind of the pack templates that this position's chart must equal.
    int kind;
    int cashKind;  // the chart whose cash-flow statement the account set gets
};

// Names the case in test output instead of its bytes.
void PrintTo(const ChartCase& c, std::ostream* os)
{
    *os << "chart position " << c.position << ", kind " << c.kind;
}

// Inherits the shared room, so all three chart cases run against one set of restored databases.
class SeedingEveryChart : public Seeding, public ::testing::WithParamInterface<ChartCase> {};

TEST_P(SeedingEveryChart, GivesTheChartGoodsSubGroupsAndReportsThatFitIt)
{
    const ChartCase c = GetParam();
    const std::string db = NewAccountSet("K" + std::to_string(c.position));
    // Levels 2 and 3 of three digits each, so SubLen3 is 4+3+3 = 10.
    SeedChart(db, c.position, 3, 3);
    const std::string kind = std::to_string(c.kind);

    EXPECT_EQ(Count("select count(*) from CW_Subject", db),
              Count("select count(*) from QMXSMPack..CW_SubTemp where SubKind=" + kind, db));
    // Together with the equal count above, every subject matching a template row of this kind by
    // KeyID and Code shows the chart is that kind's template.
    EXPECT_EQ(Count("select count(*) from CW_Subject S inner join QMXSMPack..CW_SubTemp T on "
                    "T.KeyID=S.KeyID and "
                    "T.Code=S.Code where T.SubKind="
                        + kind,
                    db),
              Count("select count(*) from CW_Subject", db));
    EXPECT_EQ(Count("select count(*) from CW_Subject where BoTrader=1", db), 4);
    EXPECT_EQ(Count("select SubLen3 from CW_SubLen", db), 10);

    // Each subject column of the goods sub-groups names a subject of the new chart.
    EXPECT_EQ(Count("select count(*) from T_GoodsSubGp", db), 4);
    // The subject columns may be null, but a value must be the KeyID of a subject in the new
    // chart.
    for (const char* column : {"SRSubID", "CBSubID", "CHSubID", "WTSubID", "TZSubID", "ZPSubID"}) {
        const std::string col = column;
        EXPECT_EQ(Count("select count(*) from T_GoodsSubGp G where G." + col
                            + " is not null and not exists "
                              "(select 1 from CW_Subject S where S.KeyID=G."
                            + col + ")",
                        db),
                  0)
            << col;
    }
    EXPECT_EQ(
        room_->text(
            "select S.Name from T_GoodsSubGp G inner join CW_Subject S on S.KeyID=G.CHSubID", db),
        "库存商品");

    // Reports: the chart's balance sheet and income statement, the cash flow of cashKind,
    // and every subject term found in the new chart.
    EXPECT_EQ(Count("select count(*) from CW_BSheet", db),
              Count("select count(*) from QMXSMPack..CW_BSheet where SubKind=" + kind, db));
    // Sheets of type 401 are compared with the template of cashKind, not of the chart's own kind;
    // positions 0 and 1 both take kind 0.
    EXPECT_EQ(Count("select count(*) from CW_Sheet where RptTypeID=401", db),
              Count("select count(*) from QMXSMPack..CW_Sheet where RptTypeID=401 and SubKind="
                        + std::to_string(c.cashKind),
                    db));
    // Rows without a subject id are compared with template rows without a subject code.
    EXPECT_EQ(Count("select count(*) from CW_BSheetS where SubID is null", db),
              Count("select count(*) from QMXSMPack..CW_BSheetS where SubCode is null and SubKind="
                        + kind,
                    db));
    EXPECT_EQ(
        Count("select count(*) from CW_SheetS S inner join CW_Sheet H on H.KeyID=S.KeyID where "
              "H.RptTypeID=101 "
              "and S.SubID is null",
              db),
        Count("select count(*) from QMXSMPack..CW_SheetS S inner join QMXSMPack..CW_Sheet H on "
              "H.SubKind=S.SubKind and H.KeyID=S.KeyID where H.RptTypeID=101 and S.SubCode is null "
              "and "
              "S.SubKind="
                  + kind,
              db));
    // Any subject id a sheet row carries must exist in the new chart.
    EXPECT_EQ(Count("select count(*) from CW_SheetS S where S.SubID is not null and not exists "
                    "(select 1 from CW_Subject J where J.KeyID=S.SubID)",
                    db),
              0);
    // Only a lower bound is checked for CW_SheetC.
    EXPECT_GT(Count("select count(*) from CW_SheetC", db), 20);

    // What the rest of the creation sequence wrote.
    EXPECT_EQ(Count("select count(*) from T_Priv where UserNo<>0", db), 0);
    EXPECT_EQ(Count("select count(*) from T_Priv", db),
              Count("select count(*) from QMXSMPack..T_Priv", db));
    EXPECT_EQ(Count("select count(*) from T_TempFile", db),
              Count("select count(*) from QMXSMPack..T_TempFile", db));
    EXPECT_EQ(Count("select count(*) from T_Dict", db),
              Count("select count(*) from QMXSMPack..T_Dict", db));
    EXPECT_EQ(Count("select count(*) from RK_BillFormS", db),
              Count("select count(*) from QMXSMPack..RK_BillFormS", db));
    // A three-part name, so the query reaches the new set whichever database text uses when none
    // is given.
    EXPECT_EQ(room_->text("select [Password] from [" + db + "]..T_Operator where KeyID=1"),
              "管理员密码");
}

// One case per chart position; each gets its own account set code.
INSTANTIATE_TEST_SUITE_P(ThreeCharts, SeedingEveryChart,
                         ::testing::Values(ChartCase {0, 0, 0}, ChartCase {1, 2, 0},
                                           ChartCase {2, 3, 3}));

TEST_F(Seeding, OtherCodeLengthsKeepReportTermsOnTheirSubjects)
{
    const std::string db = NewAccountSet("L25");
    // Position 1 with level lengths 2 and 5 gives SubLen 4,6,11,14,17,20. So 101201 has 4+2
    // digits, 22210100001 has 4+2+5, and SubLen3 is 11.
    SeedChart(db, 1, 2, 5);
    EXPECT_EQ(room_->text("select Code from CW_Subject where Name='外埠存款'", db), "101201");
    EXPECT_EQ(room_->text("select Code from CW_Subject where Name='进项税额'", db), "22210100001");
    EXPECT_EQ(Count("select SubLen3 from CW_SubLen", db), 11);
    EXPECT_EQ(
        Count("select count(*) from CW_BSheetS where SubID is null", db),
        Count("select count(*) from QMXSMPack..CW_BSheetS where SubCode is null and SubKind=2",
              db));
}

TEST_F(Seeding, TablesCopiedWholeRowsMatchTheTemplateColumnForColumn)
{
    // createAccountSet alone, without the seeding of NewAccountSet, makes QMXSM_S1.
    room_->createAccountSet("S1");
    for (const char* table : {"T_BillType", "T_BillTypeS", "T_DictType", "T_Dict"}) {
        // Column names in ColID order, so both the names and their positions must match the
        // template's.
        const std::string columns
            = std::string("select A.Name from syscolumns A inner join sysobjects B on B.id=A.id "
                          "where B.xtype='U' and B.name='")
              + table + "' order by A.ColID";
        const auto inTemplate = room_->column(columns, "QMXSMPack");
        EXPECT_GT(inTemplate.size(), 3u) << table;
        EXPECT_EQ(room_->column(columns, "QMXSM_S1"), inTemplate) << table;
    }
}

TEST_F(Seeding, PrivilegesAreAddedOnlyWhereMissing)
{
    room_->createAccountSet("P1");
    const std::string db = "QMXSM_P1";
    // User-made rows at KeyID 1, with UserNo 7 on the privilege, exist before the section runs.
    room_->run("insert into T_PrivGrp(KeyID, Code, Name, Remark, ParentID) values(1, '99', "
               "'自定义', null, 0)",
               db);
    room_->run(
        "insert into T_Priv(KeyID, Code, Name, PrivGrpID, ActionName, PrivMask, Remark, UserNo) "
        "values(1, '9901', '自定义权限', 1, 'actOwn', 1, null, 7)",
        db);
    room_->run(LibrarySection("--Priv_A", "--Priv_B"), db);
    EXPECT_EQ(room_->text("select Name from T_PrivGrp where KeyID=1", db), "自定义");
    EXPECT_EQ(Count("select UserNo from T_Priv where KeyID=1", db), 7);
    EXPECT_EQ(Count("select count(*) from T_PrivGrp", db),
              Count("select count(*) from QMXSMPack..T_PrivGrp", db));
    // Counts equal to the pack's, with KeyID 1 already taken, show the section added no second
    // copy of a row already present.
    EXPECT_EQ(Count("select count(*) from T_Priv", db),
              Count("select count(*) from QMXSMPack..T_Priv", db));
}

TEST_F(Seeding, BaseDataCopiesFromTheSampleIntoAnEmptyAccountSet)
{
    const std::string db = NewAccountSet("C1");
    const std::string source = "QMXSM_Sample";
    // Each piece runs on its own; a throw stops the test and prints the piece that failed.
    for (const auto& piece :
         ScriptPieces(LibrarySection("--SubjectC", "--SubjectD", {{"##DBName", source}})))
        ASSERT_NO_THROW(room_->run(piece, db)) << piece;

    for (const char* table : kBaseTables) {
        const Placeholders names = {{"##DBName", source}, {"##TableName", table}};
        std::string fields;
        // Joins the column names with commas, so columns A and B give A,B.
        for (const auto& name :
             room_->column(LibrarySection("--Columns_A", "--Columns_B", names), db))
            fields += (fields.empty() ? "" : ",") + name;
        ASSERT_FALSE(fields.empty()) << table;
        // Rows already written by NewAccountSet are removed first, so after the copy the counts
        // match the sample.
        room_->run(std::string("delete from ") + table, db);
        Placeholders copy = names;
        copy.push_back({"##FieldList", fields});
        ASSERT_NO_THROW(room_->run(LibrarySection("--CopyTable_A", "--CopyTable_B", copy), db))
            << table;
        EXPECT_EQ(Count(std::string("select count(*) from ") + table, db),
                  Count(std::string("select count(*) from [") + source + "].." + table, db))
            << table;
        // Every column of the account set's table is one the copy carries.
        EXPECT_EQ(
            Count(
                std::string(
                    "select count(*) from syscolumns A inner join sysobjects B on B.id=A.id where "
                    "B.xtype='U' and B.name='")
                    + table + "'",
                db),
            std::count(fields.begin(), fields.end(), ',') + 1)
            << table;
    }
    // Balances and initial prices copied from the sample are cleared after the copy.
    room_->run("update T_Account set AccInitBala=0", db);
    room_->run("update T_Account set AccBala=0", db);
    room_->run("update T_Trader set TradBala=0,PreBala=0 where (TradBala<>0) or (PreBala<>0)", db);
    room_->run("update T_Goods set GdInitPrc=0", db);

    EXPECT_EQ(Count("select count(*) from CW_Subject", db),
              Count("select count(*) from QMXSM_Sample..CW_Subject", db));
    EXPECT_EQ(Count("select count(*) from CW_SubType", db), 6);
    // NewAccountSet wrote 2 here, so the value 3 shows that the subject section carried the
    // sample's grade options.
    EXPECT_EQ(room_->text("select TxtValue from T_Options where Name='SubGrade2'", db), "3");
    EXPECT_EQ(Count(" select count(*) from CW_Subject  where HoldSub in (1131,1151,2121,2131) and "
                    "BoTrader=1 ",
                    db),
              4);
    // T_Operator is among the copied tables, so this row now comes from the sample and replaces
    // the one NewAccountSet updated.
    EXPECT_EQ(room_->text("select [Password] from T_Operator where KeyID=1", db), "");
    // Position 0 is passed, but SeedReports checks the chart's codes first; the expected count is
    // that of SubKind 2, the kind the sample's chart matches.
    SeedReports(db, 0);
    EXPECT_EQ(Count("select count(*) from CW_BSheet", db),
              Count("select count(*) from QMXSMPack..CW_BSheet where SubKind=2", db));
}

TEST_F(Seeding, SampleIsSeededWithTheTwoThousandSixChart)
{
    const std::string db = "QMXSM_Sample";
    EXPECT_EQ(room_->text("select TxtValue from T_Options where Name='AccSetName'", db),
              "财务例子账");
    EXPECT_EQ(Count("select year(StartDate)*100+month(StartDate) from T_Params where KeyID=1", db),
              202401);
    EXPECT_EQ(Count("select HoldSub from CW_Subject where KeyID=171", db), 3131);
    EXPECT_EQ(Count("select count(*) from CW_Subject", db),
              Count("select count(*) from QMXSMPack..CW_SubTemp where SubKind=2", db));
    EXPECT_EQ(Count("select count(*) from T_GoodsSubGp where CHSubID=36 and WTSubID=37", db), 1);
    EXPECT_EQ(
        Count("select count(*) from CW_BSheetS where SubID is null", db),
        Count("select count(*) from QMXSMPack..CW_BSheetS where SubCode is null and SubKind=2",
              db));
    EXPECT_EQ(Count("select count(*) from T_Operator where KeyID=1", db), 1);
    // Every goods row points at a sub-group that exists.
    EXPECT_EQ(
        Count("select count(*) from T_Goods G where not exists (select 1 from T_GoodsSubGp S where "
              "S.KeyID=G.GoodsSubGpID)",
              db),
        0);
}

TEST_F(Seeding, SampleOpeningBalancesBalanceAndAgreeWithTheSubLedgers)
{
    const std::string db = "QMXSM_Sample";
    // Amounts are multiplied by 100 so the sums compare as whole numbers through Count.
    const auto subjectOpening = [&](const std::string& code) {
        return Count("select sum(I.InitBala*100) from CW_SubInit I inner join CW_Subject S on "
                     "S.KeyID=I.SubID "
                     "where S.Code='"
                         + code + "'",
                     db);
    };
    // Debits count positive and credits negative, so the opening balances sum to zero.
    EXPECT_EQ(Count("select sum(case when S.BoDebit=1 then I.InitBala*100 else -I.InitBala*100 "
                    "end) from CW_SubInit I "
                    "inner join CW_Subject S on S.KeyID=I.SubID",
                    db),
              0);
    // Total of the debit side, in hundredths.
    EXPECT_EQ(Count("select sum(I.InitBala*100) from CW_SubInit I inner join CW_Subject S on "
                    "S.KeyID=I.SubID where "
                    "S.BoDebit=1",
                    db),
              72326000);
    // Only subjects with BoEnd set may carry opening balances.
    EXPECT_EQ(Count("select count(*) from CW_SubInit I inner join CW_Subject S on S.KeyID=I.SubID "
                    "where S.BoEnd=0",
                    db),
              0);

    // Trader balances split by sign: positive TradBala matches 1122 and negative matches 2202; for
    // PreBala, positive matches 2203 and negative matches 1123.
    EXPECT_EQ(Count("select sum(TradBala*100) from T_Trader where TradBala>0", db),
              subjectOpening("1122"));
    EXPECT_EQ(Count("select -sum(TradBala*100) from T_Trader where TradBala<0", db),
              subjectOpening("2202"));
    EXPECT_EQ(Count("select sum(PreBala*100) from T_Trader where PreBala>0", db),
              subjectOpening("2203"));
    EXPECT_EQ(Count("select -sum(PreBala*100) from T_Trader where PreBala<0", db),
              subjectOpening("1123"));
    // Account opening balances summed per subject, for each of the two codes.
    for (const char* cash : {"1001", "1002"})
        EXPECT_EQ(
            Count(std::string(
                      "select sum(A.AccInitBala*100) from T_Account A inner join CW_Subject S on "
                      "S.KeyID=A.SubID where S.Code='")
                      + cash + "'",
                  db),
            subjectOpening(cash))
            << cash;
    EXPECT_EQ(Count("select sum(Amount*100) from T_GoodsInit", db), subjectOpening("1405"));
    // Each opening goods row's amount must equal quantity times price, and the goods' initial
    // price must equal that row's price.
    EXPECT_EQ(
        Count("select count(*) from T_GoodsInit I inner join T_Goods G on G.KeyID=I.GoodsID where "
              "I.Amount*100<>I.Qty*I.Price*100 or G.GdInitPrc<>I.Price",
              db),
        0);
}

}  // namespace
