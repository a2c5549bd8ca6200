#include "accounts/RestoreFlow.h"

#include "accounts/AdminConfirmation.h"
#include "common/Prompter.h"

namespace {

// The please-wait window over the steps that take long; closed on every way out.
class TWaiting {
public:
    TWaiting() { Show(); }
    ~TWaiting() { Close(); }
    TWaiting(const TWaiting&) = delete;
    TWaiting& operator=(const TWaiting&) = delete;

    void Show()
    {
        if (!FShown)
            ShowWaiting(RestoreTexts::Waiting);
        FShown = true;
    }
    void Close()
    {
        if (FShown)
            CloseWaiting();
        FShown = false;
    }

private:
    bool FShown = false;
};

TTransferResult Fail(TTransferError error, const QString& message = {})
{
    return {error, message};
}

TTransferResult ConfirmOverwrite(TLinkData& link, const QString& code)
{
    const TAccountResult confirmed = ConfirmWhileDatabaseExists(link, code, OverwriteQuestion());
    if (confirmed)
        return {};
    if (confirmed.Error == TAccountError::Cancelled)
        return Fail(TTransferError::Cancelled);
    return Fail(TTransferError::PasswordRefused, confirmed.Message);
}

// Another code typed for a taken one; empty when the operator cancels. A code breaking the
// rule is told and asked again.
QString AskOtherCode()
{
    for (;;) {
        const QString typed
            = InputText(RestoreTexts::NewCodeCaption, RestoreTexts::NewCodePrompt, QString(),
                        RestoreTexts::MaxCodeLength, EmptyAnswer::Refused);
        if (typed.isEmpty())
            return {};
        const TTransferResult checked = CheckRestoreCode(typed);
        if (checked)
            return typed;
        ShowInfo(checked.Message);
    }
}

// The code to restore under: code itself while it is free, else what the policy says.
TTransferResult SettleCode(TLinkData& link, QString& code, TOverwritePolicy policy)
{
    while (FindAccListCode(link, code) != TAccListState::Absent) {
        if (policy == TOverwritePolicy::Refuse)
            return Fail(TTransferError::CodeTaken);
        if (policy == TOverwritePolicy::Allow)
            return ConfirmOverwrite(link, code);
        const Answer answer = AskYesNoCancel(RestoreTexts::CodeTakenQuestion(code));
        if (answer == Answer::Yes)
            return ConfirmOverwrite(link, code);
        if (answer != Answer::No)
            return Fail(TTransferError::Cancelled);
        code = AskOtherCode();
        if (code.isEmpty())
            return Fail(TTransferError::Cancelled);
    }
    return {};
}

// The code inside the backup, or the one asked for when it keeps the rule.
TTransferResult RequestedCode(const TBackupNames& names, const QString& asked, QString& code)
{
    if (asked.isEmpty())
        return BackupCode(names, code);
    code = asked;
    return CheckRestoreCode(code);
}

TRestoreOutcome Restore(TLinkData& link, const TRestoreRequest& request)
{
    TRestoreOutcome outcome;
    TWaiting waiting;
    TRestoreSource source;
    if (outcome.Result = PrepareRestoreSource(request.File, source, request.Progress);
        !outcome.Result)
        return outcome;
    TBackupNames names;
    if (!ReadBackupNames(link, source.BackupFile, names, request.Progress)) {
        outcome.Result = Fail(TTransferError::NamesUnreadable);
        return outcome;
    }
    if (outcome.Result = RequestedCode(names, request.Code, outcome.Code); !outcome.Result)
        return outcome;
    waiting.Close();
    if (outcome.Result = SettleCode(link, outcome.Code, request.Overwrite); !outcome.Result)
        return outcome;
    waiting.Show();
    outcome.Result
        = RestoreAccountSet(link, source.BackupFile, names, outcome.Code, request.Progress);
    if (!outcome.Result)
        return outcome;
    try {
        outcome.Listing = ListRestoredAccountSet(link, outcome.Code);
    } catch (const std::exception& e) {
        outcome.Result
            = Fail(TTransferError::ListFailed, QStringLiteral("账套已恢复，但未能加入账套列表：")
                                                   + QString::fromStdString(e.what()));
    }
    return outcome;
}

}  // namespace

TRestoreOutcome RunRestoreFlow(TLinkData& link, const TRestoreRequest& request)
{
    try {
        return Restore(link, request);
    } catch (const std::exception& e) {
        // The account list could not be read while the code was settled.
        TRestoreOutcome failed;
        failed.Result = Fail(TTransferError::LookupFailed, QString::fromStdString(e.what()));
        return failed;
    }
}
