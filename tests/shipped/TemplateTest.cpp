// The template's preset charts and report definitions: the KeyIDs the seeding statements
// name, well-formed codes and report terms that find their subjects.
#include <gtest/gtest.h>

#include "ShippedRoom.h"

namespace {

class TemplateDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        room_ = new ShippedRoom;
        room_->restoreAsItself("QMXSMPack.mdk", "QMXSMPack");
    }
    static void TearDownTestSuite()
    {
        delete room_;
        room_ = nullptr;
    }
    static long long Count(const std::string& sql) { return room_->number(sql, "QMXSMPack"); }
    static ShippedRoom* room_;
};
ShippedRoom* TemplateDatabase::room_ = nullptr;

struct RoleAccount {
    int kind;
    int keyId;
    const char* code;
    const char* name;
};

const RoleAccount kRoleAccounts[] = {
    {0, 30, "1243", "库存商品"},      {0, 33, "1261", "委托代销商品"},
    {0, 130, "3131", "本年利润"},     {0, 149, "5101", "主营业务收入"},
    {0, 150, "5102", "其他业务收入"}, {0, 153, "5301", "营业外收入"},
    {0, 154, "5401", "主营业务成本"}, {0, 156, "5405", "其他业务支出"},
    {0, 157, "5501", "营业费用"},     {2, 36, "1405", "库存商品"},
    {2, 37, "1406", "发出商品"},      {2, 171, "4103", "本年利润"},
    {2, 197, "6001", "主营业务收入"}, {2, 202, "6051", "其他业务收入"},
    {2, 209, "6301", "营业外收入"},   {2, 210, "6401", "主营业务成本"},
    {2, 211, "6402", "其他业务成本"}, {2, 222, "6601", "销售费用"},
    {3, 36, "1405", "库存商品"},      {3, 37, "1406", "发出商品"},
    {3, 171, "3103", "本年利润"},     {3, 197, "5001", "主营业务收入"},
    {3, 202, "5051", "其他业务收入"}, {3, 209, "5301", "营业外收入"},
    {3, 210, "5401", "主营业务成本"}, {3, 211, "5402", "其他业务成本"},
    {3, 222, "5601", "销售费用"},
};

TEST_F(TemplateDatabase, KeyIdsNamedByTheSeedingStatementsAreTheirAccounts)
{
    for (const auto& role : kRoleAccounts) {
        const std::string where = " from CW_SubTemp where SubKind=" + std::to_string(role.kind)
                                  + " and KeyID=" + std::to_string(role.keyId);
        EXPECT_EQ(room_->text("select Code" + where, "QMXSMPack"), role.code)
            << role.kind << "/" << role.keyId;
        EXPECT_EQ(room_->text("select Name" + where, "QMXSMPack"), role.name)
            << role.kind << "/" << role.keyId;
    }
}

TEST_F(TemplateDatabase, EveryChartHoldsTheFiveRoleMarkersOnTheirAccounts)
{
    struct Marks {
        int kind;
        const char* receivable;
        const char* prepayment;
        const char* payable;
        const char* advance;
        const char* profit;
    };
    for (const Marks m : {Marks {0, "1131", "1151", "2121", "2131", "3131"},
                          Marks {2, "1122", "1123", "2202", "2203", "4103"},
                          Marks {3, "1122", "1123", "2202", "2203", "3103"}}) {
        const std::string kind = std::to_string(m.kind);
        EXPECT_EQ(Count("select count(*) from CW_SubTemp where HoldSub<>0 and SubKind=" + kind), 5)
            << kind;
        const std::pair<const char*, int> expected[] = {{m.receivable, 1131},
                                                        {m.prepayment, 1151},
                                                        {m.payable, 2121},
                                                        {m.advance, 2131},
                                                        {m.profit, 3131}};
        for (const auto& [code, hold] : expected)
            EXPECT_EQ(Count("select HoldSub from CW_SubTemp where SubKind=" + kind + " and Code='"
                            + code + "'"),
                      hold)
                << kind << " " << code;
    }
    // The 2004 small-enterprise chart has no prepayment or advance-receipt account.
    EXPECT_EQ(
        room_->column("select Code from CW_SubTemp where HoldSub<>0 and SubKind=1 order by Code",
                      "QMXSMPack"),
        (std::vector<std::string> {"1131", "2121", "3131"}));
}

TEST_F(TemplateDatabase, ChartsHaveUniqueCodesNestedUnderTheirParents)
{
    EXPECT_EQ(Count("select count(distinct SubKind) from CW_SubTemp"), 4);
    EXPECT_EQ(
        Count("select count(*) from (select SubKind, Code from CW_SubTemp group by SubKind, Code "
              "having count(*)>1) X"),
        0);
    EXPECT_EQ(Count("select count(*) from CW_SubTemp where len(Code) not in (4,7,10)"), 0);
    // A level-2 code is its parent's four characters and three more; a level-3 code its
    // level-2 parent's seven and three more.
    for (const char* parentLength : {"4", "7"}) {
        const std::string childLength = std::string(parentLength) == "4" ? "7" : "10";
        EXPECT_EQ(
            Count("select count(*) from CW_SubTemp C where len(C.Code)=" + childLength
                  + " and not exists (select 1 from CW_SubTemp P where P.SubKind=C.SubKind and "
                    "P.Code=substring(C.Code,1,"
                  + parentLength + "))"),
            0)
            << parentLength;
    }
    // Only subjects without children are leaves.
    EXPECT_EQ(Count("select count(*) from CW_SubTemp P where P.BoEnd=1 and exists (select 1 from "
                    "CW_SubTemp C "
                    "where C.SubKind=P.SubKind and len(C.Code)>len(P.Code) and "
                    "substring(C.Code,1,len(P.Code))=P.Code)"),
              0);
}

TEST_F(TemplateDatabase, ReportsOfEveryKindHaveTheirThreeStatements)
{
    for (const char* kind : {"0", "2", "3"}) {
        const std::string k = kind;
        EXPECT_GT(Count("select count(*) from CW_BSheet where RptTypeID=1 and SubKind=" + k), 50)
            << k;
        EXPECT_GT(Count("select count(*) from CW_Sheet where RptTypeID=101 and SubKind=" + k), 15)
            << k;
        EXPECT_GT(Count("select count(*) from CW_Sheet where RptTypeID=401 and SubKind=" + k), 20)
            << k;
        EXPECT_GT(Count("select count(*) from CW_SheetC where SubKind=" + k), 20) << k;
    }
    // Both sides of a balance sheet end in a total line.
    EXPECT_EQ(Count("select count(*) from CW_BSheet where Name like '%总计' and SubKind=0"), 2);
}

TEST_F(TemplateDatabase, SubjectTermsOfTheCodeJoinedKindsNameLevelOneSubjectsOfTheirChart)
{
    for (const char* table : {"CW_BSheetS", "CW_SheetS"}) {
        const std::string t = table;
        EXPECT_EQ(Count("select count(*) from " + t
                        + " A where A.SubKind in (0,2) and A.SubCode is not null and "
                          "(len(A.SubCode)<>4 or not exists (select 1 from CW_SubTemp S where "
                          "S.SubKind=A.SubKind "
                          "and S.Code=A.SubCode))"),
                  0)
            << t;
    }
    // The 2006 chart takes the cash-flow statement of kind 0, so its terms must exist there too.
    EXPECT_GT(
        Count("select count(*) from CW_SheetS A where A.SubKind=0 and A.SubCode is not null and "
              "A.KeyID in (select KeyID from CW_Sheet where SubKind=0 and RptTypeID=401)"),
        0);
    EXPECT_EQ(
        Count("select count(*) from CW_SheetS A where A.SubKind=0 and A.SubCode is not null and "
              "A.KeyID in (select KeyID from CW_Sheet where SubKind=0 and RptTypeID=401) and "
              "not exists (select 1 from CW_SubTemp S where S.SubKind=2 and S.Code=A.SubCode)"),
        0);
}

TEST_F(TemplateDatabase, SmallEnterpriseTermsNameTheirSubjectByKeyId)
{
    for (const char* table : {"CW_BSheetS", "CW_SheetS"}) {
        const std::string t = table;
        EXPECT_GT(Count("select count(*) from " + t + " where SubKind=3 and SubID is not null"), 0)
            << t;
        EXPECT_EQ(Count("select count(*) from " + t
                        + " A where A.SubKind=3 and A.SubID is not null and not exists "
                          "(select 1 from CW_SubTemp S where S.SubKind=3 and S.KeyID=A.SubID and "
                          "S.Code=A.SubCode)"),
                  0)
            << t;
    }
}

TEST_F(TemplateDatabase, LineTermsAndCashItemsReferToWhatExists)
{
    // A term without a subject adds another line of the same report.
    EXPECT_EQ(Count("select count(*) from CW_BSheetS A inner join CW_BSheet H on "
                    "H.SubKind=A.SubKind and H.KeyID=A.KeyID "
                    "where A.SubCode is null and not exists (select 1 from CW_BSheet L where "
                    "L.SubKind=H.SubKind and "
                    "L.RptTypeID=H.RptTypeID and L.SequNo=A.SequNo)"),
              0);
    EXPECT_EQ(Count("select count(*) from CW_SheetS A inner join CW_Sheet H on H.SubKind=A.SubKind "
                    "and H.KeyID=A.KeyID "
                    "where A.SubCode is null and not exists (select 1 from CW_Sheet L where "
                    "L.SubKind=H.SubKind and "
                    "L.RptTypeID=H.RptTypeID and L.SequNo=A.SequNo)"),
              0);
    EXPECT_EQ(Count("select count(*) from CW_SheetC where CashFlowID<1 or CashFlowID>24"), 0);
}

TEST_F(TemplateDatabase, PresetsForTheWizardAreThere)
{
    const std::pair<const char*, long long> minimum[]
        = {{"T_PrivGrp", 8},    {"T_Priv", 50},      {"T_BillType", 15},
           {"T_BillTypeS", 30}, {"RK_BillForm", 15}, {"RK_BillFormS", 200},
           {"T_DictType", 5},   {"T_Dict", 40},      {"T_TempFile", 15}};
    for (const auto& [table, least] : minimum)
        EXPECT_GE(Count(std::string("select count(*) from ") + table), least) << table;
    // Every layout belongs to a bill type and every posting rule to a bill type.
    EXPECT_EQ(
        Count("select count(*) from RK_BillForm F where not exists (select 1 from T_BillType T "
              "where T.KeyID=F.BillType)"),
        0);
    EXPECT_EQ(Count("select count(*) from T_Priv P where not exists (select 1 from T_PrivGrp G "
                    "where G.KeyID=P.PrivGrpID)"),
              0);
}

TEST_F(TemplateDatabase, ViewerQueryListsAChartInCodeOrder)
{
    const std::string viewer
        = "select KeyID,\r\n  substring(Code,1,4)+\r\n  (case when 5<=3 then "
          "substring(Code,5+3-5,5)\r\n"
          "        else (case when len(Code)>4 then replicate('0',5-3) else '' end)+\r\n"
          "             substring(Code,5,3)\r\n   end)+\r\n  (case when 3<=3 then "
          "substring(Code,8+3-3,3)\r\n"
          "        else (case when len(Code)>7 then replicate('0',3-3) else '' end)+\r\n"
          "             substring(Code,8,3)\r\n   end) as Code,\r\n  (case when len(Code)=4 then "
          "Name\r\n"
          "        when len(Code)=7 then '  '+Name\r\n        when len(Code)>7 then '    "
          "'+Name\r\n   end) as Name\r\n"
          "from QMXSMPack.dbo.CW_SubTemp\r\nwhere SubKind=2\r\norder by Code";
    const auto result = room_->run(viewer);
    ASSERT_EQ(result.resultSets.size(), 1u);
    const auto& rows = result.resultSets.back().rows;
    ASSERT_EQ(rows.size(), 229u);
    EXPECT_EQ(ValueText(rows[0][1]), "1001");
    EXPECT_EQ(ValueText(rows[5][1]), "101200001");
    EXPECT_EQ(ValueText(rows[5][2]), "  外埠存款");
}

}  // namespace
