/*
 * Turns an administrator-password confirmation into what the operator sees. An unreadable password
 * is shown as an error, and any other refusal that carries text is shown as information.
 */
#include "accounts/forms/AdminPasswordPrompt.h"

#include "accounts/AdminConfirmation.h"
#include "common/Prompter.h"

bool AskAdminPassword(TLinkData& link, const QString& code, const QString& refusalText)
{
    return ShowConfirmation(ConfirmAdminPassword(link, code, ChangeQuestion(code, refusalText)));
}

bool ShowConfirmation(const TAccountResult& confirmed)
{
    if (confirmed.Error == TAccountError::PasswordUnreadable)
        ShowError(confirmed.Message, QStringLiteral("错误"));
    else if (!confirmed && !confirmed.Message.isEmpty())
        ShowInfo(confirmed.Message, QStringLiteral("提示"));
    return bool(confirmed);
}
