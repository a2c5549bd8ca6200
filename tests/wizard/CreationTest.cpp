/*
 * Tests CreateAccountSet against one WizardHome shared by the whole suite. The tests cover the
 * subject chart copied from the template and cut to the chosen level lengths, the level-length
 * row, goods groups and reports; the voucher word groups and trader modes; the option rows, the
 * operator password and the account-list row. They also cover what a failing, interrupted or
 * refused creation leaves behind, the copy mode's hook, and a missing template backup. Account
 * sets created by one test stay in the shared home, so each test passes its own code to
 * ValidParams.
 */
#include "WizardHome.h"
#include "wizard/AccSetCreation.h"
#include "wizard/SeedingSteps.h"
#include "wizard/StepRules.h"
#include "database/SqlHelpers.h"
#include "database/ScriptText.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The template code (4, 7 or 10 characters) cut to the chosen level lengths.
QString Recut(const QString& code, int l2, int l3)
{
    // Each template group is three characters; a shorter level keeps its rightmost characters and
    // a longer one is padded with zeros on the left. For l2 2 the group "001" becomes "01", and
    // for l2 5 it becomes "00001".
    const auto group = [&](int from, int length) {
        const QString part = code.mid(from, 3);
        // A template code of only 4 or 7 characters has no group here, and an empty piece is
        // added.
        if (part.isEmpty())
            return QString();
        return length <= 3 ? part.right(length) : QString(length - 3, QLatin1Char('0')) + part;
    };
    // The first level always keeps its 4 characters; for example "1131001" with l2 2 becomes
    // "113101".
    return code.left(4) + group(4, l2) + group(7, l3);
}

class Creation : public ::testing::Test {
protected:
    // One home for the suite keeps the expensive setup to a single run; everything created stays
    // until TearDownTestSuite.
    static void SetUpTestSuite() { home = new WizardHome; }
    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
    }

    static TCreationResult create(const NewAccSetParams& p, const CreationHooks& hooks = {})
    {
        return CreateAccountSet(home->link(), p, hooks);
    }
    // Reads the first column of the first row as a number, for count queries.
    static qint64 count(const QString& sql) { return home->value(sql).toLongLong(); }

    static WizardHome* home;
};

WizardHome* Creation::home = nullptr;

// Lists one chart to create: its level lengths, which report kinds it should receive, and whether
// subject links are checked against the template.
struct ChartCase {
    ChartChoice chart;
    int l2;
    int l3;
    int reportKind;  // kind of the balance sheet and income statement copied
    int cashKind;    // kind of the cash-flow statement copied
    // When true, the number of report lines with no subject must equal the template lines that
    // name no code.
    bool joinsByCode;
};

// Names the case in test output instead of its bytes.
void PrintTo(const ChartCase& c, std::ostream* os)
{
    *os << "chart " << static_cast<int>(c.chart) << ", lengths " << c.l2 << ',' << c.l3;
}

class ChartCreation : public Creation, public ::testing::WithParamInterface<ChartCase> {};

}  // namespace

TEST_P(ChartCreation, ChartCodesCutToLengthsWithGoodsGroupsAndReports)
{
    const ChartCase c = GetParam();
    // The code is built from the chart kind and lengths, so each case creates its own account set;
    // lengths 3 and 3 give "L33" after the kind.
    NewAccSetParams p
        = ValidParams(QStringLiteral("C%1L%2%3").arg(ChartSubKind(c.chart)).arg(c.l2).arg(c.l3));
    p.Chart = c.chart;
    p.LevelLengths[1] = c.l2;
    p.LevelLengths[2] = c.l3;
    p.TraderMode = TraderSubjectMode::AuxiliaryLedger;  // lets level 2 be shorter than 3
    const TCreationResult result = create(p);
    ASSERT_TRUE(result) << result.Message.toStdString();

    const int kind = ChartSubKind(c.chart);
    // Both lists are ordered by KeyID, so row i of the template must match row i of the new chart.
    const auto templ = home->rows(QStringLiteral("select KeyID, Code from QMXSMPack..CW_SubTemp "
                                                 "where SubKind=%1 order by KeyID")
                                      .arg(kind));
    const auto made
        = home->rows(QStringLiteral("select KeyID, Code from CW_Subject order by KeyID"));
    ASSERT_GT(templ.size(), 50);
    // The chart keeps every template subject and its KeyID; only the codes are recut.
    ASSERT_EQ(made.size(), templ.size());
    for (qsizetype i = 0; i < made.size(); ++i) {
        ASSERT_EQ(made[i][0].toInt(), templ[i][0].toInt());
        ASSERT_EQ(made[i][1].toString(), Recut(templ[i][1].toString(), c.l2, c.l3))
            << templ[i][1].toString().toStdString();
    }
    const auto subLen = home->rows(QStringLiteral("select SubLen1,SubLen2,SubLen3,SubLen4,SubLen5,"
                                                  "SubLen6 from CW_SubLen where KeyID=1"));
    ASSERT_EQ(subLen.size(), 1);
    // The levels run 4, 4+l2 and 4+l2+l3, then 3 more each; lengths 3 and 3 give 4, 7, 10, 13, 16,
    // 19.
    const int l = 4 + c.l2 + c.l3;
    EXPECT_EQ(subLen[0], (QVariantList {4, 4 + c.l2, l, l + 3, l + 6, l + 9}));

    EXPECT_EQ(count(QStringLiteral("select count(*) from T_GoodsSubGp")), 4);
    // The subject that goods group 5 points to depends on the chart: one value for the 2001 chart,
    // another for the rest.
    EXPECT_EQ(count(QStringLiteral("select SRSubID from T_GoodsSubGp where KeyID=5")),
              c.chart == ChartChoice::Chart2001 ? 149 : 197);

    const QString pack
        = QStringLiteral("select count(*) from QMXSMPack..%1 where SubKind=%2 and RptTypeID=%3");
    // The balance sheets copied are those of the report kind with report type 1.
    const qint64 bsheets = count(pack.arg(QStringLiteral("CW_BSheet")).arg(c.reportKind).arg(1));
    ASSERT_GT(bsheets, 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from CW_BSheet")), bsheets);
    // CW_Sheet holds the income statement of the report kind plus the cash-flow statement of the
    // cash kind.
    EXPECT_EQ(count(QStringLiteral("select count(*) from CW_Sheet")),
              count(pack.arg(QStringLiteral("CW_Sheet")).arg(c.reportKind).arg(101))
                  + count(pack.arg(QStringLiteral("CW_Sheet")).arg(c.cashKind).arg(401)));
    EXPECT_GT(count(QStringLiteral("select count(*) from CW_SheetC")), 0);
    // Every subject a report names was found in the new chart.
    const qint64 unnamed
        = count(QStringLiteral("select count(*) from CW_BSheetS where SubID is null"));
    // Only charts matched by code are checked here; for the others it is enough that some report
    // lines found a subject.
    if (c.joinsByCode) {
        EXPECT_EQ(unnamed, count(QStringLiteral("select count(*) from QMXSMPack..CW_BSheetS where "
                                                "SubKind=%1 and SubCode is null")
                                     .arg(c.reportKind)));
    }
    EXPECT_GT(count(QStringLiteral("select count(*) from CW_BSheetS where SubID is not null")), 0);
    EXPECT_TRUE(home->listed(p.Code));
}

// The name generator puts the kind and both lengths into the test name, so lengths 2 and 2 end in
// "Lengths422".
INSTANTIATE_TEST_SUITE_P(Charts, ChartCreation,
                         ::testing::Values(ChartCase {ChartChoice::Chart2001, 3, 3, 0, 0, true},
                                           ChartCase {ChartChoice::Chart2001, 2, 2, 0, 0, true},
                                           ChartCase {ChartChoice::Chart2006, 3, 3, 2, 0, true},
                                           ChartCase {ChartChoice::Chart2006, 2, 2, 2, 0, true},
                                           ChartCase {ChartChoice::Chart2013, 3, 3, 3, 3, false},
                                           ChartCase {ChartChoice::Chart2013, 2, 2, 3, 3, false},
                                           ChartCase {ChartChoice::Chart2013, 5, 5, 3, 3, false}),
                         [](const ::testing::TestParamInfo<ChartCase>& info) {
                             const ChartCase& c = info.param;
                             return "Kind" + std::to_string(ChartSubKind(c.chart)) + "Lengths4"
                                    + std::to_string(c.l2) + std::to_string(c.l3);
                         });

TEST_F(Creation, VoucherWordGroupsAndTraderModes)
{
    const QList<QVariantList> words[] = {
        {{QStringLiteral("0001"), QStringLiteral("记")}},
        {{QStringLiteral("0001"), QStringLiteral("收")},
         {QStringLiteral("0002"), QStringLiteral("付")},
         {QStringLiteral("0003"), QStringLiteral("转")}},
        {{QStringLiteral("0001"), QStringLiteral("现")},
         {QStringLiteral("0002"), QStringLiteral("银")},
         {QStringLiteral("0003"), QStringLiteral("转")}},
        {{QStringLiteral("0001"), QStringLiteral("现收")},
         {QStringLiteral("0002"), QStringLiteral("现付")},
         {QStringLiteral("0003"), QStringLiteral("银收")},
         {QStringLiteral("0004"), QStringLiteral("银付")},
         {QStringLiteral("0005"), QStringLiteral("转")}},
    };
    // The group number also picks the code, so each group gets a separate account set.
    for (int group = 0; group < 4; ++group) {
        NewAccSetParams p = ValidParams(QStringLiteral("VW%1").arg(group));
        p.VoucherWordGroup = group;
        // Odd groups also try the auxiliary-ledger trader mode.
        p.TraderMode
            = group % 2 ? TraderSubjectMode::AuxiliaryLedger : TraderSubjectMode::SubAccounts;
        ASSERT_TRUE(create(p)) << group;
        EXPECT_EQ(home->rows(QStringLiteral("select Code, Name from CW_VouWord order by KeyID")),
                  words[group])
            << group;
        // Counts the subjects held under the four listed parent subjects; there must be at least 4
        // of them.
        const qint64 controls = count(QStringLiteral(
            "select count(*) from CW_Subject where HoldSub in (1131,1151,2121,2131)"));
        EXPECT_GE(controls, 4);
        // In auxiliary-ledger mode every such subject is flagged as a trader subject; with
        // sub-accounts none is.
        EXPECT_EQ(count(QStringLiteral("select count(*) from CW_Subject where BoTrader=1")),
                  group % 2 ? controls : 0)
            << group;
    }
}

TEST_F(Creation, OptionsStartDatePasswordAndAccListRow)
{
    // Read before the creation, because the new row in the account list must take the next KeyID.
    const qint64 lastKey = home->scalar(QStringLiteral("QMXSMAccList"),
                                        QStringLiteral("select max(KeyID) from AccList"));
    NewAccSetParams p = ValidParams(QStringLiteral("OPT"));
    // Quotes and "--" in the name and password check that the values are stored as given and not
    // read as SQL.
    p.Name = QStringLiteral("O'Brien -- 账套");
    p.Password = p.PasswordConfirm = QStringLiteral("pw'--x");
    p.Taxpayer = TaxpayerKind::Small;
    p.TaxRate = QStringLiteral("6.0");
    p.Use = TradeFinanceUse::Separate;
    p.ClearPL = ClearPLKind::BySheet;
    p.Audit = VoucherAudit::DifferentOperators;
    p.Corp.Address = QStringLiteral("广州'路");
    p.Corp.Zip = QStringLiteral("510000");
    ASSERT_TRUE(create(p));

    const auto entries = AccSetOptionEntries(p);
    // AccSetOptionEntries gives 32 name and value pairs; each must be stored exactly once with its
    // value, and in the same order by KeyID.
    ASSERT_EQ(entries.size(), 32);
    for (const auto& [name, value] : entries) {
        EXPECT_EQ(
            home->rows(QStringLiteral("select TxtValue from T_Options where Name='%1'").arg(name)),
            (QList<QVariantList> {{value}}))
            << name.toStdString();
    }
    const auto ordered = home->rows(QStringLiteral("select Name from T_Options order by KeyID"));
    ASSERT_EQ(ordered.size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        EXPECT_EQ(ordered[i][0].toString(), entries[i].first);
    // A small taxpayer is stored as 0 under GeneralTaxpayer, and clearing by sheet as 1.
    EXPECT_EQ(
        home->value(QStringLiteral("select TxtValue from T_Options where Name='GeneralTaxpayer'")),
        QStringLiteral("0"));
    EXPECT_EQ(
        home->value(QStringLiteral("select TxtValue from T_Options where Name='CWClearPLKind'")),
        QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Params where KeyID=1 and "
                                   "StartDate=cast('2024-03-01' as datetime)")),
              1);
    EXPECT_EQ(home->value(QStringLiteral("select Password from T_Operator where KeyID=1")),
              QStringLiteral("pw'--x"));
    EXPECT_GT(count(QStringLiteral("select count(*) from T_TempFile")), 0);
    EXPECT_GT(count(QStringLiteral("select count(*) from T_Priv")), 0);
    EXPECT_GT(count(QStringLiteral("select count(*) from RK_BillFormS")), 0);
    EXPECT_GT(count(QStringLiteral("select count(*) from T_BillType")), 0);
    EXPECT_GT(count(QStringLiteral("select count(*) from T_Dict")), 0);

    // The expected name doubles the quote, as an SQL literal needs.
    EXPECT_EQ(
        home->scalar(QStringLiteral("QMXSMAccList"),
                     QStringLiteral("select count(*) from AccList where KeyID=%1 and "
                                    "DBName='OPT' and AccName='O''Brien -- 账套' and DelFlag=0 "
                                    "and ShareCount=0 and LockFlag=0")
                         .arg(lastKey + 1)),
        1);
}

TEST_F(Creation, EmptyPasswordKeepsTheTemplateAdministrator)
{
    // With no password given, the template's administrator keeps its empty password.
    ASSERT_TRUE(create(ValidParams(QStringLiteral("NOPW"))));
    EXPECT_EQ(home->value(QStringLiteral("select Password from T_Operator where KeyID=1")),
              QString());

    // Run again, privileges add only what is missing and the others replace their tables.
    const QStringList tables {"T_PrivGrp",  "T_Priv",      "RK_BillForm", "RK_BillFormS",
                              "T_BillType", "T_BillTypeS", "T_DictType",  "T_Dict"};
    // Removes the last privilege group and marks every privilege row, so the rerun below shows
    // what it adds and what it keeps.
    home->link().UserDB().execute(QStringLiteral("delete from T_PrivGrp where KeyID=(select "
                                                 "max(KeyID) from T_PrivGrp)"));
    home->link().UserDB().execute(QStringLiteral("update T_Priv set UserNo=7"));
    dataaccess::Connection& userDB = home->link().UserDB();
    EXPECT_TRUE(InitPriv(userDB));
    EXPECT_TRUE(InitBillForm(userDB));
    EXPECT_TRUE(InitBillType(userDB));
    EXPECT_TRUE(InitDict(userDB));
    for (const QString& table : tables) {
        EXPECT_EQ(count(QStringLiteral("select count(*) from ") + table),
                  count(QStringLiteral("select count(*) from QMXSMPack..") + table))
            << table.toStdString();
    }
    // No row lost the mark, so the existing T_Priv rows were kept and none was added twice.
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Priv where UserNo<>7")), 0);
}

TEST_F(Creation, FailureInTheMiddleLeavesNothingAndRetrySucceeds)
{
    const NewAccSetParams p = ValidParams(QStringLiteral("FAIL"));
    const QString mdf
        = home->link().GetDataDir() + QDir::separator() + QStringLiteral("QMXSM_FAIL.mdf");
    QList<CreationStep> seen;
    CreationHooks hooks;
    // Dropping a table when the Dictionaries step is reported makes exactly that step fail.
    hooks.Progress = [&](CreationStep step, int, int) {
        seen << step;
        // Breaks the new database behind the creation's back.
        if (step == CreationStep::Dictionaries)
            home->execute(QStringLiteral("QMXSM_FAIL"), QStringLiteral("drop table T_DictType"));
    };
    const TCreationResult failed = create(p, hooks);
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.Error, CreationError::StepFailed);
    EXPECT_EQ(failed.FailedStep, CreationStep::Dictionaries);
    // The step and the database's reason on a second line.
    EXPECT_TRUE(
        failed.Message.startsWith(QStringLiteral("数据库创建失败！\n失败的步骤：数据字典，原因：")))
        << failed.Message.toStdString();
    EXPECT_TRUE(failed.Message.contains(QStringLiteral("T_DictType")))
        << failed.Message.toStdString();
    // No later step ran after the failure.
    EXPECT_FALSE(seen.contains(CreationStep::Reports));
    // A failed creation must leave no account-list row, no database and no data file, so the same
    // code can be used again.
    EXPECT_FALSE(home->listed(p.Code));
    EXPECT_FALSE(home->databaseExists(p.Code));
    EXPECT_FALSE(QFile::exists(mdf));

    seen.clear();
    CreationHooks counting;
    // Steps are reported before they run: done counts 0 to 12 out of 13, and a full creation
    // reports all 13.
    counting.Progress = [&](CreationStep step, int done, int total) {
        seen << step;
        EXPECT_EQ(done, seen.size() - 1);
        EXPECT_EQ(total, 13);
    };
    ASSERT_TRUE(create(p, counting));
    EXPECT_EQ(seen.size(), 13);
    EXPECT_TRUE(home->listed(p.Code));
    EXPECT_TRUE(QFile::exists(mdf));
}

// What a creation killed before listing leaves: its database unlisted, and its marker.
TEST_F(Creation, ACreationCutShortIsClearedByTheNextTry)
{
    const NewAccSetParams p = ValidParams(QStringLiteral("CUT"));
    ASSERT_TRUE(create(p));
    // Removing only the account-list row leaves the database unlisted, as a creation killed before
    // listing would.
    home->execute(QStringLiteral("QMXSMAccList"),
                  QStringLiteral("delete from AccList where DBName='CUT'"));
    const auto pageCheck
        = [&p] { return CheckPage(WizardPage::AccParam, p, CodeUsageOn(home->link())); };
    // Without the marker, an unlisted database with this code is refused and left alone.
    EXPECT_EQ(create(p).Error, CreationError::DatabaseExists);  // not ours to clear
    EXPECT_FALSE(pageCheck());

    // The marker file shows that a creation of this code was cut short, which lets the next try
    // clear the database.
    QFile marker(CreationMarkerPath(p));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    // The page lets the code through: the creation is the one to clear the half-made database.
    const TStepCheck check = pageCheck();
    EXPECT_TRUE(check) << check.Message.toStdString();
    ASSERT_TRUE(create(p));
    EXPECT_TRUE(home->listed(p.Code));
    // A successful creation removes its marker.
    EXPECT_FALSE(QFile::exists(CreationMarkerPath(p)));
}

TEST_F(Creation, AnExistingDatabaseIsNeverReplaced)
{
    const qint64 before = home->scalar(QStringLiteral("QMXSM_Sample"),
                                       QStringLiteral("select count(*) from CW_Subject"));
    // The Sample code already has a database; creating it again must fail without touching its
    // subjects.
    const TCreationResult result = create(ValidParams(QStringLiteral("Sample")));
    EXPECT_EQ(result.Error, CreationError::DatabaseExists);
    EXPECT_EQ(home->scalar(QStringLiteral("QMXSM_Sample"),
                           QStringLiteral("select count(*) from CW_Subject")),
              before);
}

TEST_F(Creation, CopyModeRunsTheCopierInsteadOfThePresetsAndReportsFollowTheChart)
{
    NewAccSetParams p = ValidParams(QStringLiteral("COPY"));
    p.CopyFromCode = QStringLiteral("Sample");
    p.Chart = ChartChoice::Chart2013;
    QList<CreationStep> seen;
    CreationHooks hooks;
    // Copy mode reports 11 steps: the copy replaces the preset steps, subjects and dictionaries
    // among them.
    hooks.Progress = [&](CreationStep step, int, int total) {
        seen << step;
        EXPECT_EQ(total, 11);
    };
    // The chart of the source, by the library's own copy section.
    hooks.CopyBaseData = [](TLinkData& link, const NewAccSetParams& params) {
        const QString script = ReplacePlaceholders(
            LibrarySection(QStringLiteral("--SubjectC"), QStringLiteral("--SubjectD")),
            {{QStringLiteral("##DBName"), QStringLiteral("QMXSM_") + params.CopyFromCode}});
        for (const QString& statement : SplitScriptStatements(script)) {
            // Any failing statement ends the copy with ChartFailed.
            if (!ExecuteSQL(link.UserDB(), statement))
                return TCopyResult {CopyError::ChartFailed, {}, {}};
        }
        return TCopyResult {};
    };
    ASSERT_TRUE(create(p, hooks));
    EXPECT_TRUE(seen.contains(CreationStep::CopyBaseData));
    EXPECT_FALSE(seen.contains(CreationStep::Subjects));
    EXPECT_FALSE(seen.contains(CreationStep::Dictionaries));
    EXPECT_EQ(count(QStringLiteral("select count(*) from CW_Subject")),
              count(QStringLiteral("select count(*) from QMXSM_Sample..CW_Subject")));
    // Goods groups come only with the presets, so none exist after a copy.
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_GoodsSubGp")), 0);
    // The copied 2006 chart takes the 2006 reports whatever the list said.
    EXPECT_EQ(count(QStringLiteral("select count(*) from CW_BSheet")),
              count(QStringLiteral("select count(*) from QMXSMPack..CW_BSheet where SubKind=2 "
                                   "and RptTypeID=1")));
}

TEST_F(Creation, MissingTemplateBackupCreatesNothing)
{
    const QString backup = home->home().file(QStringLiteral("QMXSMTemp.mdk"));
    const QString aside = backup + QStringLiteral(".aside");
    // Moved aside for this one creation and moved back before any check, so a failing check cannot
    // leave the template missing for later tests.
    ASSERT_TRUE(QFile::rename(backup, aside));
    const NewAccSetParams p = ValidParams(QStringLiteral("NOMDK"));
    const TCreationResult result = create(p);
    ASSERT_TRUE(QFile::rename(aside, backup));
    EXPECT_EQ(result.Error, CreationError::DatabaseNotCreated);
    // The message names the step and the missing file by its native path.
    EXPECT_EQ(result.Message,
              QStringLiteral("数据库创建失败！\n失败的步骤：创建数据库，原因：文件或文件夹不存在：")
                  + QDir::toNativeSeparators(backup))
        << result.Message.toStdString();
    EXPECT_FALSE(home->databaseExists(p.Code));
    EXPECT_FALSE(home->listed(p.Code));
    // The account-list connection is back on the account list.
    EXPECT_NO_THROW(home->link().AccListDB().query(QStringLiteral("select count(*) from AccList")));
    // With the backup restored, the same code can be created, because the failed try left nothing
    // behind.
    EXPECT_TRUE(create(p));
}
