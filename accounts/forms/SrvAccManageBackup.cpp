// Backup and restore of the manager: the operator's steps around the backup and restore
// operations, with their progress in the please-wait window.
#include "accounts/forms/SrvAccManage.h"

#include "accounts/AccountBackup.h"
#include "accounts/RestoreFlow.h"
#include "accounts/AccountTexts.h"
#include "common/Prompter.h"

#include <QDate>

namespace {

const QString Tail = QStringLiteral("请稍候......");
const QString InfoCaption = QStringLiteral("提示");

// The filters are written "text|pattern|text|pattern"; the file dialogs take the texts,
// which carry their patterns, separated by ";;".
QString DialogFilter(const QString& pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList texts;
    for (qsizetype i = 0; i < parts.size(); i += 2)
        texts << parts[i];
    return texts.join(QStringLiteral(";;"));
}

void ShowStepProgress(TTransferStep, int percent)
{
    SetWaitingProgress(percent);
}

void TellFailure(const TTransferResult& result)
{
    if (!result && !result.Message.isEmpty())
        ShowInfo(result.Message, InfoCaption);
}

}  // namespace

void TSrvAccManageForm::btnBackupClick()
{
    const std::optional<TAccListRow> row = SelectedRow();
    if (!row || !CheckAdminPassword(AccountTexts::RefuseBackup))
        return;
    QString path = ChooseSaveFile(QString(), BackupFolder(), DialogFilter(BackupTexts::SaveFilter),
                                  DefaultContainerName(row->DBName, QDate::currentDate()));
    if (path.isEmpty())
        return;
    // A code holding "." leaves a name with a suffix of its own: ".cwz" still ends it.
    if (!path.endsWith(QStringLiteral(".cwz"), Qt::CaseInsensitive))
        path += QStringLiteral(".cwz");
    ShowWaiting(BackupTexts::Waiting, Tail);
    const std::optional<TAccListRow> now = SelectedRow();  // the name as it stands now
    const TTransferResult result = BackupAccountSet(
        FLink, row->DBName, now ? now->AccName : row->AccName, path, ShowStepProgress);
    if (result)
        ShowInfo(BackupTexts::Done, InfoCaption);
    else
        TellFailure(result);
    CloseWaiting();
}

void TSrvAccManageForm::btnRestoreClick()
{
    const QString chosen
        = ChooseOpenFile(QString(), BackupFolder(), DialogFilter(BackupTexts::OpenFilter));
    if (chosen.isEmpty())
        return;
    const TRestoreOutcome outcome
        = RunRestoreFlow(FLink, {chosen, QString(), TOverwritePolicy::Ask, ShowStepProgress});
    if (!outcome.Result) {
        TellFailure(outcome.Result);
        return;
    }
    if (outcome.Listing == TListing::AddedUnnamed)
        ShowInfo(UnnamedHint, InfoCaption);
    ReopenOnCode(outcome.Code);
    ShowInfo(RestoreTexts::Done, InfoCaption);
}
