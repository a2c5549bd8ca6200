// create --code C --name N --corp-name NAME [...]: a new account set, as the wizard's
// "创建账套(&B)" makes it, with the wizard's defaults and page checks.
#include "cli/AdminPassword.h"
#include "cli/Commands.h"
#include "cli/CreateOptions.h"
#include "database/LinkDM.h"
#include "wizard/AccSetCreation.h"
#include "wizard/StepRules.h"

namespace {

// From the environment, else asked twice on a terminal, else empty as the wizard allows.
void ReadNewPassword(TCliContext& context, NewAccSetParams& params)
{
    // The same prompt text serves the environment and the terminal; the text only shows on a
    // terminal.
    const QString prompt = QStringLiteral("新账套的管理员口令：");
    const std::optional<QString> first = ReadAdminPassword(prompt, context.Err());
    params.Password = first.value_or(QString());
    params.PasswordConfirm = params.Password;
    // A second prompt comes only when the first answer was typed; an environment value counts as
    // its own confirmation, and with no source both stay empty.
    if (first && !qEnvironmentVariableIsSet(AdminPasswordVariable)) {
        params.PasswordConfirm
            = ReadAdminPassword(QStringLiteral("确认口令："), context.Err()).value_or(QString());
    }
}

// Parses the options, checks the copy source, reads the password, runs the wizard's page checks in
// page order, and then creates the account set with a progress line.
int RunCreate(TCliContext& context, const QStringList& args)
{
    NewAccSetParams params;
    const QString problem = ParseCreateOptions(args, params);
    // The usage error carries the option help, so one failed call shows every option.
    if (!problem.isEmpty())
        return context.Usage(CreateCommand, problem + QLatin1Char('\n') + CreateOptionsHelp());
    // When base data is copied, the source must be a listed account set; FindRow has already
    // printed the reason.
    if (params.CopiesBaseData() && !context.FindRow(TAccListView::Listed, params.CopyFromCode))
        return ExitRefused;
    ReadNewPassword(context, params);
    const CodeUsage usage = CodeUsageOn(context.Link());
    for (const WizardPage page :
         {WizardPage::AccParam, WizardPage::CorpInfo, WizardPage::Subject}) {
        // The first failing page stops the run with that page's own message.
        if (const TStepCheck check = CheckPage(page, params, usage); !check)
            return context.Refuse(check.Message);
    }
    CreationHooks hooks;
    hooks.Progress = [&context](CreationStep step, int done, int total) {
        context.Progress().Begin(CreationStepName(step));
        // For example, done 3 of total 4 shows 75; a total of 0 shows 0 instead of dividing by
        // zero.
        context.Progress().Show(total > 0 ? done * 100 / total : 0);
    };
    const TCreationResult result = CreateAccountSet(context.Link(), params, hooks);
    context.Progress().End();
    if (!result)
        return context.Refuse(result.Message);
    context.Out() << QStringLiteral("数据库创建成功！") << '\n';
    return ExitDone;
}

}  // namespace

// A minimum of six words is the three required options with their values; -1 means no upper limit.
const TCliCommand CreateCommand
    = {"create",
       "--code C --name N --corp-name NAME [OPTIONS]",
       "create an account set as the wizard does (a usage error lists the options)",
       TCommandKind::Changes,
       6,
       -1,
       &RunCreate};
