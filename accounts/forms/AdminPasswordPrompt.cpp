#include "accounts/forms/AdminPasswordPrompt.h"

#include "accounts/AccountAdmin.h"
#include "accounts/AccountTexts.h"
#include "common/Prompter.h"

bool AskAdminPassword(TLinkData& link, const QString& code, const QString& refusalText)
{
    const TAdminPasswordLookup lookup = LookupAdminPassword(link, code);
    if (!lookup.Result) {
        ShowError(lookup.Result.Message, QStringLiteral("错误"));
        return false;
    }
    QString typed;
    if (!InputPassword(AccountTexts::PasswordCaption, AccountTexts::PasswordPrompt(code), typed))
        return false;
    if (AdminPasswordMatches(lookup.Password, typed))
        return true;
    if (!refusalText.isEmpty())
        ShowInfo(AccountTexts::WrongPassword(refusalText), QStringLiteral("提示"));
    return false;
}
