/*
 * Checks each wizard page before it is left and returns the first broken rule as a TStepCheck,
 * carrying the message and the field that should take the focus. A default-built TStepCheck means
 * the page passed. The "code already taken" checks come in through the two CodeUsage callbacks.
 * CodeUsageOn ties them to the account list and to the instance's sysdatabases, while other
 * callers can pass their own callbacks or empty ones.
 */
#include "wizard/StepRules.h"

#include "accounts/AccountList.h"
#include "database/LinkDM.h"
#include "database/SqlHelpers.h"
#include "dataaccess/SqlQuote.h"
#include "wizard/AccSetCreation.h"

#include <QLocale>

namespace {

TStepCheck Fail(const QString& message, WizardField focus)
{
    return {false, message, focus};
}

}  // namespace

CodeUsage CodeUsageOn(TLinkData& link)
{
    CodeUsage usage;
    // Both lambdas capture link by reference, so the TLinkData must outlive the returned CodeUsage
    // and every copy of it.
    usage.Listed = [&link](const QString& code) { return AccListHasCode(link, code); };
    usage.DatabaseExists = [&link](const QString& code) {
        // A database left behind by a creation that was cut short is reported as free.
        if (LeftByCutShortCreation(link, code))
            return false;
        // The database name checked is "QMXSM_" followed by the code, quoted through SqlText
        // before it enters the statement.
        return QueryCount(link.AccListDB(),
                          QStringLiteral("select count(*) from master.dbo.sysdatabases where name=")
                              + SqlText(QStringLiteral("QMXSM_") + code))
               >= 1;
    };
    return usage;
}

bool ParseTaxRate(const QString& text, double& rate)
{
    bool ok = false;
    // The system locale is tried first, then the C locale. For example, under a locale with a
    // decimal comma, "13,5" parses in the first try and "13.5" parses in the second.
    rate = QLocale::system().toDouble(text.trimmed(), &ok);
    if (!ok)
        rate = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

TStepCheck CheckAccParamPage(const NewAccSetParams& params, const CodeUsage& usage)
{
    if (params.Code.isEmpty())
        return Fail(QStringLiteral("账套代号不可以为空。"), WizardField::DBName);
    if (const QString problem = CodeCharacterProblem(params.Code); !problem.isEmpty())
        return Fail(problem, WizardField::DBName);
    // Each callback is consulted only when it is set, so an empty std::function skips that check.
    if (usage.Listed && usage.Listed(params.Code))
        return Fail(QStringLiteral("该\"账套代号\"已被其他账套使用，请选用别的账套代号。"),
                    WizardField::DBName);
    if (usage.DatabaseExists && usage.DatabaseExists(params.Code))
        return Fail(QStringLiteral("用\"账套代号\"将要创建的数据库在数据库系统中已经存在，"
                                   "请选用别的账套代号。"),
                    WizardField::DBName);
    if (params.Name.isEmpty())
        return Fail(QStringLiteral("账套名称不可以为空。"), WizardField::AccName);
    if (params.Password != params.PasswordConfirm)
        return Fail(QStringLiteral("\"管理员口令\"和\"确认口令\"不一致，请重新输入。"),
                    WizardField::Password);
    double rate = 0;
    if (!ParseTaxRate(params.TaxRate, rate))
        return Fail(QStringLiteral("税率输入不正确，请重新输入。"), WizardField::TaxRate);
    // Zero passes; only a negative rate is refused.
    if (rate < 0)
        return Fail(QStringLiteral("税率不能为负数，请重新输入。"), WizardField::TaxRate);
    return {};
}

TStepCheck CheckCorpInfoPage(const NewAccSetParams& params)
{
    if (params.Corp.Name.isEmpty())
        return Fail(QStringLiteral("单位名称不可以为空。"), WizardField::CorpName);
    return {};
}

TStepCheck CheckSubjectPage(const NewAccSetParams& params)
{
    // The level-2 minimum of 3 applies only to combined use with sub-accounts under the ledger. It
    // reports no focus field.
    if (params.Use == TradeFinanceUse::Combined
        && params.TraderMode == TraderSubjectMode::SubAccounts && params.LevelLengths[1] < 3)
        return Fail(QStringLiteral("您选择\"总账科目下设往来单位科目\"这一选项，"
                                   "第2级科目级长不能小于3。"),
                    WizardField::None);
    return {};
}

TStepCheck CheckPage(WizardPage page, const NewAccSetParams& params, const CodeUsage& usage)
{
    switch (page) {
    case WizardPage::AccParam:
        return CheckAccParamPage(params, usage);
    case WizardPage::CorpInfo:
        return CheckCorpInfoPage(params);
    case WizardPage::Subject:
        return CheckSubjectPage(params);
    default:
        return {};
    }
}
