// Backup and restore of the manager: the operator's steps around the backup and restore
// operations, with their progress in the please-wait window.
#include "accounts/forms/SrvAccManage.h"

#include "accounts/AccountAdmin.h"
#include "accounts/AccountBackup.h"
#include "accounts/AccountRestore.h"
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
    if (const TTransferResult checked = CheckBackupTarget(path); !checked) {
        TellFailure(checked);
        return;
    }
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
    // Unpacking and the check of the backup are long work too: the waiting window shows them.
    ShowWaiting(RestoreTexts::Waiting, Tail);
    TRestoreSource source;
    const TTransferResult prepared = PrepareRestoreSource(chosen, source, ShowStepProgress);
    if (!prepared) {
        CloseWaiting();
        TellFailure(prepared);
        return;
    }
    const QString& backupFile = source.BackupFile;
    TBackupNames names;
    const bool named = ReadBackupNames(FLink, backupFile, names, ShowStepProgress);
    CloseWaiting();
    if (!named)
        return;
    QString code;
    if (const TTransferResult fromBackup = BackupCode(names, code); !fromBackup) {
        TellFailure(fromBackup);
        return;
    }
    code = ResolveRestoreCode(code);
    if (code.isEmpty())
        return;
    ShowWaiting(RestoreTexts::Waiting, Tail);
    const TRestoreTarget target = AccountSetTarget(FLink, code);
    if (!RestoreFromBackup(backupFile, target.DBName, names.DataLogicalName, names.LogLogicalName,
                           target.DataFile, target.LogFile)) {
        CloseWaiting();
        return;
    }
    try {
        if (ListRestoredAccountSet(FLink, code) == TListing::AddedUnnamed)
            ShowInfo(UnnamedHint, InfoCaption);
    } catch (const std::exception& e) {
        CloseWaiting();
        ShowInfo(QStringLiteral("账套已恢复，但未能加入账套列表：")
                     + QString::fromStdString(e.what()),
                 InfoCaption);
        return;
    }
    ReopenOnCode(code);
    CloseWaiting();
    ShowInfo(RestoreTexts::Done, InfoCaption);
}

QString TSrvAccManageForm::ResolveRestoreCode(const QString& code)
{
    QString current = code;
    try {
        while (FindAccListCode(FLink, current) != TAccListState::Absent) {
            const Answer answer
                = AskYesNoCancel(RestoreTexts::CodeTakenQuestion(current), QStringLiteral("询问"));
            if (answer == Answer::Yes) {
                const TAdminPasswordLookup lookup = LookupAdminPassword(FLink, current);
                if (!lookup.Result) {
                    ShowInfo(lookup.Result.Message, InfoCaption);
                    return {};
                }
                QString typed;
                if (!InputPassword(RestoreTexts::OverwritePasswordCaption,
                                   RestoreTexts::OverwritePasswordPrompt, typed))
                    return {};
                if (typed == lookup.Password)
                    return current;
                ShowInfo(RestoreTexts::WrongOverwritePassword, InfoCaption);
                return {};
            }
            if (answer != Answer::No)
                return {};
            for (;;) {
                current = InputText(RestoreTexts::NewCodeCaption, RestoreTexts::NewCodePrompt,
                                    QString(), RestoreTexts::MaxCodeLength, EmptyAnswer::Refused);
                if (current.isEmpty())
                    return {};
                const TTransferResult checked = CheckRestoreCode(current);
                if (checked)
                    break;
                TellFailure(checked);
            }
        }
    } catch (const std::exception& e) {
        ShowInfo(QString::fromStdString(e.what()), InfoCaption);
        return {};
    }
    return current;
}

bool TSrvAccManageForm::RestoreFromBackup(const QString& backupFile, const QString& dbName,
                                          const QString& dataLogicalName,
                                          const QString& logLogicalName, const QString& dataFile,
                                          const QString& logFile)
{
    const TTransferResult result
        = RestoreBackup(FLink, backupFile, {dataLogicalName, logLogicalName},
                        {dbName, dataFile, logFile}, ShowStepProgress);
    if (!result) {
        CloseWaiting();
        TellFailure(result);
    }
    return bool(result);
}
