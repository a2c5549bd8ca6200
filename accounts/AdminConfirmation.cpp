/*
 * Builds the password questions and asks the operator for an account set's administrator password
 * before a change. The stored password is looked up first, then the operator is asked through
 * InputPassword, then the typed text is compared, each failure ending with its own error.
 */
#include "accounts/AdminConfirmation.h"

#include "accounts/AccountAdmin.h"
#include "accounts/AccountRestore.h"
#include "accounts/AccountTexts.h"
#include "common/Prompter.h"

TPasswordQuestion ChangeQuestion(const QString& code, const QString& refusalText)
{
    // The refusal joins the common lead with refusalText, for example the lead followed by
    // RefusePurge for a purge.
    return {AccountTexts::PasswordCaption, AccountTexts::PasswordPrompt(code),
            AccountTexts::WrongPassword(refusalText)};
}

TPasswordQuestion OverwriteQuestion()
{
    return {RestoreTexts::OverwritePasswordCaption, RestoreTexts::OverwritePasswordPrompt,
            RestoreTexts::WrongOverwritePassword};
}

TAccountResult ConfirmAdminPassword(TLinkData& link, const QString& code,
                                    const TPasswordQuestion& question)
{
    // Looked up before asking, so an unreadable password fails without making the operator type
    // anything.
    const TAdminPasswordLookup lookup = LookupAdminPassword(link, code);
    if (!lookup.Result)
        return TAccountResult::Fail(lookup.Result.Error,
                                    QStringLiteral("不能读取该账套的管理员口令：")
                                        + lookup.Result.Message);
    QString typed;
    if (!InputPassword(question.Caption, question.Prompt, typed))
        return TAccountResult::Fail(TAccountError::Cancelled, {});
    if (!AdminPasswordMatches(lookup.Password, typed))
        return TAccountResult::Fail(TAccountError::WrongPassword, question.WrongText);
    return {};
}

TAccountResult ConfirmWhileDatabaseExists(TLinkData& link, const QString& code,
                                          const TPasswordQuestion& question)
{
    // With no database left for the code there is no password to read, so the change goes ahead
    // unasked.
    if (!HasAccountSetDatabase(link, code))
        return {};
    return ConfirmAdminPassword(link, code, question);
}

TAccountResult ConfirmPurge(TLinkData& link, const QString& code)
{
    return ConfirmWhileDatabaseExists(link, code, ChangeQuestion(code, AccountTexts::RefusePurge));
}
