#include "ProvisionHome.h"
#include "AccountsProgram.h"
#include "cli/CreateOptions.h"
#include "database/Provisioning.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

class CreateCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home = new ProvisionHome;
        ASSERT_TRUE(ProvisionSystemDatabases(home->link()));
        // The program's own sessions must not hold what the commands change.
        home->link().UserDB().close();
        home->link().AccListDB().close();
    }
    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
    }

    // As a script runs it: standard input is not a terminal.
    static Outcome create(const QStringList& args, std::optional<QString> password = {})
    {
        return accounts(QStringList {"create"} + args, password);
    }
    static Outcome accounts(const QStringList& args, std::optional<QString> password = {})
    {
        return RunAccountsProgram(home->home().path(), args, password);
    }
    static qint64 scalar(const QString& database, const QString& sql)
    {
        return home->scalar(database, sql);
    }

    static ProvisionHome* home;
};

ProvisionHome* CreateCommand::home = nullptr;

}  // namespace

TEST_F(CreateCommand, CreatesWithTheGivenOptionsAndThePasswordOfTheEnvironment)
{
    const Outcome outcome = create({"--code",          "K1",
                                    "--name",          "命令行账套",
                                    "--corp-name",     "命令行公司",
                                    "--chart",         "2001",
                                    "--lengths",       "4,2,2",
                                    "--trader-mode",   "1",
                                    "--voucher-words", "2",
                                    "--clear-pl",      "1",
                                    "--taxpayer",      "small",
                                    "--bind",          "0",
                                    "--start",         "2024-03",
                                    "--corp",          "Tel=020-1234",
                                    "--corp",          "CorpZip=510000"},
                                   QStringLiteral("secret"));
    ASSERT_EQ(outcome.status, 0) << outcome.err.toStdString();
    EXPECT_EQ(outcome.out, QStringLiteral("数据库创建成功！\n"));
    EXPECT_EQ(scalar("QMXSMAccList", "select count(*) from AccList where DBName='K1' and "
                                     "AccName='命令行账套' and DelFlag=0"),
              1);
    const QString db = QStringLiteral("QMXSM_K1");
    const auto option = [&](const char* name, const char* value) {
        return scalar(db, QStringLiteral("select count(*) from T_Options where Name='%1' and "
                                         "TxtValue='%2'")
                              .arg(QLatin1String(name), QString::fromUtf8(value)));
    };
    EXPECT_EQ(option("YWTaxRate", "6"), 1);
    EXPECT_EQ(option("GeneralTaxpayer", "0"), 1);
    EXPECT_EQ(option("YWCWBind", "0"), 1);
    EXPECT_EQ(option("TradIsFZHS", "1"), 1);
    EXPECT_EQ(option("CWClearPLKind", "1"), 1);
    EXPECT_EQ(option("SubGrade2", "2"), 1);
    EXPECT_EQ(option("CorpTel", "020-1234"), 1);
    EXPECT_EQ(option("CorpZip", "510000"), 1);
    EXPECT_EQ(option("StartMonth", "3"), 1);
    EXPECT_EQ(scalar(db, "select count(*) from T_Operator where KeyID=1 and Password='secret'"), 1);
    EXPECT_EQ(scalar(db, "select count(*) from CW_VouWord"), 3);
    EXPECT_EQ(scalar(db, "select SubLen2 from CW_SubLen"), 6);
    EXPECT_EQ(scalar(db, "select count(*) from CW_Subject"),
              scalar(db, "select count(*) from QMXSMPack..CW_SubTemp where SubKind=0"));
}

TEST_F(CreateCommand, PageRulesRefuseWithTheirTexts)
{
    struct Case {
        QStringList args;
        QString text;
    };
    const QList<Case> cases = {
        {{"--code", "", "--name", "N", "--corp-name", "C"}, QStringLiteral("账套代号不可以为空。")},
        {{"--code", "a'b", "--name", "N", "--corp-name", "C"},
         QStringLiteral("账套代号中不能使用空格")},
        {{"--code", "Sample", "--name", "N", "--corp-name", "C"},
         QStringLiteral("该\"账套代号\"已被其他账套使用，请选用别的账套代号。")},
        {{"--code", "K2", "--name", "", "--corp-name", "C"},
         QStringLiteral("账套名称不可以为空。")},
        {{"--code", "K2", "--name", "N", "--corp-name", "C", "--tax-rate", "x"},
         QStringLiteral("税率输入不正确，请重新输入。")},
        {{"--code", "K2", "--name", "N", "--corp-name", "C", "--tax-rate", "-1"},
         QStringLiteral("税率不能为负数，请重新输入。")},
        {{"--code", "K2", "--name", "N", "--corp-name", ""},
         QStringLiteral("单位名称不可以为空。")},
        {{"--code", "K2", "--name", "N", "--corp-name", "C", "--lengths", "4,2"},
         QStringLiteral("第2级科目级长不能小于3。")},
    };
    for (const Case& c : cases) {
        const Outcome outcome = create(c.args);
        EXPECT_EQ(outcome.status, 1) << c.args.join(' ').toStdString();
        EXPECT_TRUE(outcome.err.contains(c.text)) << outcome.err.toStdString();
    }
    EXPECT_EQ(scalar("QMXSMAccList", "select count(*) from AccList where DBName='K2'"), 0);
}

TEST_F(CreateCommand, UsageErrorsExitTwo)
{
    const QList<QStringList> cases = {
        {"--code", "K3"},
        {"--code", "K3", "--name", "N", "--corp-name", "C", "--chart", "1999"},
        {"--code", "K3", "--name", "N", "--corp-name", "C", "--lengths", "3,3,3"},
        {"--code", "K3", "--name", "N", "--corp-name", "C", "--start", "2024-13"},
        {"--code", "K3", "--name", "N", "--corp-name", "C", "--corp", "Colour=red"},
        {"--code", "K3", "--name", "N", "--corp-name", "C", "--bogus", "1"},
    };
    for (const QStringList& args : cases) {
        const Outcome outcome = create(args);
        EXPECT_EQ(outcome.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(outcome.err.contains("usage:")) << outcome.err.toStdString();
    }
}

TEST_F(CreateCommand, CopyFromTakesTheBaseDataOfThatAccountSet)
{
    const Outcome outcome = create(
        {"--code", "CP1", "--name", "复制账套", "--corp-name", "复制公司", "--copy-from", "Sample"},
        QStringLiteral("secret"));
    ASSERT_EQ(outcome.status, 0) << outcome.err.toStdString();
    EXPECT_EQ(
        scalar(QStringLiteral("QMXSM_CP1"), QStringLiteral("select count(*) from T_Operator")),
        scalar(QStringLiteral("QMXSM_Sample"), QStringLiteral("select count(*) from T_Operator")));
    EXPECT_EQ(
        scalar(QStringLiteral("QMXSM_CP1"), QStringLiteral("select count(*) from CW_Subject")),
        scalar(QStringLiteral("QMXSM_Sample"), QStringLiteral("select count(*) from CW_Subject")));
}

TEST_F(CreateCommand, ChartPrintsThePresetChartWithCodesRecut)
{
    const Outcome standard = accounts({"chart", "2006"});
    ASSERT_EQ(standard.status, 0) << standard.err.toStdString();
    const QStringList lines = standard.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(),
              scalar(QStringLiteral("QMXSMPack"),
                     QStringLiteral("select count(*) from CW_SubTemp where SubKind=2")));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0].split(QLatin1Char('\t')).size(), 3);

    const Outcome shortCodes = accounts({"chart", "2006", "--lengths", "4,2,2"});
    ASSERT_EQ(shortCodes.status, 0) << shortCodes.err.toStdString();
    for (const QString& line : shortCodes.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype length = line.section(QLatin1Char('\t'), 0, 0).size();
        EXPECT_TRUE(length == 4 || length == 6 || length == 8) << line.toStdString();
    }
    EXPECT_EQ(accounts({"chart", "1999"}).status, 1);
    EXPECT_EQ(accounts({"chart", "2001", "--lengths", "4,9,3"}).status, 1);
}

TEST(CreateOptions, DefaultsAreTheWizards)
{
    NewAccSetParams p;
    ASSERT_EQ(ParseCreateOptions({"--code", "A", "--name", "B", "--corp-name", "C"}, p), QString());
    EXPECT_EQ(p.Chart, ChartChoice::Chart2013);
    EXPECT_EQ(p.TaxRate, QStringLiteral("17"));
    EXPECT_EQ(p.Use, TradeFinanceUse::Combined);
    EXPECT_EQ(p.TraderMode, TraderSubjectMode::SubAccounts);
    EXPECT_EQ(p.VoucherWordGroup, 0);
    EXPECT_EQ(p.LevelLengths[1], 3);
    EXPECT_EQ(p.StartYear, QDate::currentDate().year());
    ASSERT_EQ(ParseCreateOptions(
                  {"--code", "A", "--name", "B", "--corp-name", "C", "--taxpayer", "small"}, p),
              QString());
    EXPECT_EQ(p.TaxRate, QStringLiteral("6"));
}
