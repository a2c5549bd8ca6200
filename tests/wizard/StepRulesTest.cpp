/*
 * Checks the page validators behind the wizard without any window. Each case copies a valid
 * parameter set, changes one thing, and passes it to CheckPage with a CodeUsage pair of lookups.
 * The case then states the expected message and the field that should take focus. An empty message
 * means the page passes, and the check converts to true only then. Further tests show that the
 * first failing rule wins, and pin the default tax rates and chart kind numbers.
 */
#include "wizard/StepRules.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Sets only code, name and company name; with the other fields at their defaults, this set passes
// every page the cases check.
NewAccSetParams Valid()
{
    NewAccSetParams p;
    p.Code = QStringLiteral("A01");
    p.Name = QStringLiteral("测试账套");
    p.Corp.Name = QStringLiteral("测试公司");
    return p;
}

// "USED" is in the account list, "DBONLY" only in the instance.
CodeUsage Usage()
{
    // The first lookup answers for the account list and the second for the database instance,
    // matching the two "code in use" messages.
    return {[](const QString& code) { return code == QStringLiteral("USED"); },
            [](const QString& code) { return code == QStringLiteral("DBONLY"); }};
}

// One row per rule: the page to check, the change to the valid set, the expected message, and the
// field to focus.
struct RuleCase {
    const char* what;
    WizardPage page;
    std::function<void(NewAccSetParams&)> change;
    QString message;  // empty: passes
    // None is expected both on passing cases and on the level-two rule, which names no field.
    WizardField focus;
};

const QString kCharsText = QStringLiteral("账套代号中不能使用空格、引号、方括号以及文件名中不能使用"
                                          "的字符（\\ / : * ? \" < > |），请重新输入。");

// The rate cases show that text that is empty or not a number is refused, a negative number is
// refused, and 0 and 13.5 pass. A 25-character code is one over the limit of 24.
const RuleCase kCases[] = {
    {"valid page 2", WizardPage::AccParam, [](NewAccSetParams&) {}, {}, WizardField::None},
    {"code empty", WizardPage::AccParam, [](NewAccSetParams& p) { p.Code.clear(); },
     QStringLiteral("账套代号不可以为空。"), WizardField::DBName},
    {"code quote", WizardPage::AccParam, [](NewAccSetParams& p) { p.Code = QStringLiteral("a'b"); },
     kCharsText, WizardField::DBName},
    {"code bracket", WizardPage::AccParam,
     [](NewAccSetParams& p) { p.Code = QStringLiteral("a]"); }, kCharsText, WizardField::DBName},
    {"code slash", WizardPage::AccParam, [](NewAccSetParams& p) { p.Code = QStringLiteral("a/b"); },
     kCharsText, WizardField::DBName},
    {"code blank", WizardPage::AccParam, [](NewAccSetParams& p) { p.Code = QStringLiteral("a b"); },
     kCharsText, WizardField::DBName},
    {"code too long", WizardPage::AccParam,
     [](NewAccSetParams& p) { p.Code = QString(25, QLatin1Char('x')); },
     QStringLiteral("账套代号不能超过24个字符。"), WizardField::DBName},
    {"code listed (recycle bin counts too)", WizardPage::AccParam,
     [](NewAccSetParams& p) { p.Code = QStringLiteral("USED"); },
     QStringLiteral("该\"账套代号\"已被其他账套使用，请选用别的账套代号。"), WizardField::DBName},
    {"database exists", WizardPage::AccParam,
     [](NewAccSetParams& p) { p.Code = QStringLiteral("DBONLY"); },
     QStringLiteral("用\"账套代号\"将要创建的数据库在数据库系统中已经存在，请选用别的账套代号。"),
     WizardField::DBName},
    {"name empty", WizardPage::AccParam, [](NewAccSetParams& p) { p.Name.clear(); },
     QStringLiteral("账套名称不可以为空。"), WizardField::AccName},
    {"passwords differ in case", WizardPage::AccParam,
     [](NewAccSetParams& p) {
         // The two values differ only in letter case, and the rule still refuses them, so the
         // comparison is case-sensitive.
         p.Password = QStringLiteral("Abc");
         p.PasswordConfirm = QStringLiteral("abc");
     },
     QStringLiteral("\"管理员口令\"和\"确认口令\"不一致，请重新输入。"), WizardField::Password},
    {"passwords equal",
     WizardPage::AccParam,
     [](NewAccSetParams& p) { p.Password = p.PasswordConfirm = QStringLiteral("x"); },
     {},
     WizardField::None},
    {"rate not a number", WizardPage::AccParam,
     [](NewAccSetParams& p) { p.TaxRate = QStringLiteral("abc"); },
     QStringLiteral("税率输入不正确，请重新输入。"), WizardField::TaxRate},
    {"rate empty", WizardPage::AccParam, [](NewAccSetParams& p) { p.TaxRate.clear(); },
     QStringLiteral("税率输入不正确，请重新输入。"), WizardField::TaxRate},
    {"rate negative", WizardPage::AccParam,
     [](NewAccSetParams& p) { p.TaxRate = QStringLiteral("-1"); },
     QStringLiteral("税率不能为负数，请重新输入。"), WizardField::TaxRate},
    {"rate zero",
     WizardPage::AccParam,
     [](NewAccSetParams& p) { p.TaxRate = QStringLiteral("0"); },
     {},
     WizardField::None},
    {"rate fraction",
     WizardPage::AccParam,
     [](NewAccSetParams& p) { p.TaxRate = QStringLiteral("13.5"); },
     {},
     WizardField::None},
    {"corp name empty", WizardPage::CorpInfo, [](NewAccSetParams& p) { p.Corp.Name.clear(); },
     QStringLiteral("单位名称不可以为空。"), WizardField::CorpName},
    {"level 2 below 3 with sub-accounts", WizardPage::Subject,
     [](NewAccSetParams& p) { p.LevelLengths[1] = 2; },
     QStringLiteral("您选择\"总账科目下设往来单位科目\"这一选项，第2级科目级长不能小于3。"),
     WizardField::None},
    {"level 2 below 3 with auxiliary ledger",
     WizardPage::Subject,
     [](NewAccSetParams& p) {
         // Keeping traders in an auxiliary ledger lifts the minimum of 3 on the level-two length.
         p.LevelLengths[1] = 2;
         p.TraderMode = TraderSubjectMode::AuxiliaryLedger;
     },
     {},
     WizardField::None},
    {"level 2 below 3, used separately",
     WizardPage::Subject,
     [](NewAccSetParams& p) {
         // Separate use also lifts the level-two minimum, whatever the trader mode.
         p.LevelLengths[1] = 2;
         p.Use = TradeFinanceUse::Separate;
     },
     {},
     WizardField::None},
    {"voucher page has no rules",
     WizardPage::Voucher,
     [](NewAccSetParams& p) { p.Code.clear(); },
     {},
     WizardField::None},
};

}  // namespace

TEST(StepRules, EveryRuleWithItsTextAndFocus)
{
    // Each case starts again from Valid(), so changes never carry over from one row to the next.
    for (const RuleCase& c : kCases) {
        NewAccSetParams p = Valid();
        c.change(p);
        // The voucher-page row shows that rules run only for the page asked: a cleared code passes
        // there.
        const TStepCheck check = CheckPage(c.page, p, Usage());
        // A check converts to true exactly when its message is empty.
        EXPECT_EQ(bool(check), c.message.isEmpty()) << c.what;
        EXPECT_EQ(check.Message, c.message) << c.what;
        EXPECT_EQ(check.Focus, c.focus) << c.what;
    }
}

// Code, name and rate are all wrong here, and only the code message comes back, so the code rule
// runs first and stops the rest.
TEST(StepRules, RulesRunInOrderFirstFailureWins)
{
    NewAccSetParams p = Valid();
    p.Code = QStringLiteral("USED");
    p.Name.clear();
    p.TaxRate = QStringLiteral("-3");
    EXPECT_EQ(CheckAccParamPage(p, Usage()).Message,
              QStringLiteral("该\"账套代号\"已被其他账套使用，请选用别的账套代号。"));
}

// General taxpayers default to 17 and small ones to 6; the three chart choices map to the numbers
// 0, 2 and 3.
TEST(StepRules, TaxpayerDefaultsAndChartKinds)
{
    EXPECT_EQ(DefaultTaxRate(TaxpayerKind::General), QStringLiteral("17"));
    EXPECT_EQ(DefaultTaxRate(TaxpayerKind::Small), QStringLiteral("6"));
    EXPECT_EQ(ChartSubKind(ChartChoice::Chart2001), 0);
    EXPECT_EQ(ChartSubKind(ChartChoice::Chart2006), 2);
    EXPECT_EQ(ChartSubKind(ChartChoice::Chart2013), 3);
}
