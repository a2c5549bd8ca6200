// restore FILE [--code NEW] [--overwrite]: an account set from a container (.cwz) or a plain
// backup, under the code inside the backup or NEW. A code in use (listed or in the recycle
// bin) is replaced only with --overwrite and that account set's administrator password.
#include "accounts/AccountAdmin.h"
#include "accounts/AccountRestore.h"
#include "cli/AdminPassword.h"
#include "cli/Commands.h"
#include "cli/TransferProgress.h"

#include <QFileInfo>

namespace {

enum class TOverwrite { Refuse, Allow };

struct TRestoreArgs {
    QString File;
    QString Code;
    TOverwrite Overwrite = TOverwrite::Refuse;
};

std::optional<TRestoreArgs> ParseArgs(const QStringList& args, QString& problem)
{
    TRestoreArgs parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--overwrite")) {
            parsed.Overwrite = TOverwrite::Allow;
        } else if (args[i] == QLatin1String("--code")) {
            if (++i == args.size() || args[i].isEmpty()) {
                problem = QStringLiteral("--code needs a code");
                return std::nullopt;
            }
            parsed.Code = args[i];
        } else if (parsed.File.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
            parsed.File = args[i];
        } else {
            problem = QStringLiteral("unexpected argument ") + args[i];
            return std::nullopt;
        }
    }
    if (parsed.File.isEmpty())
        problem = QStringLiteral("FILE is missing");
    else if (parsed.Code.size() > RestoreTexts::MaxCodeLength)
        problem = QStringLiteral("NEW has at most %1 characters").arg(RestoreTexts::MaxCodeLength);
    if (!problem.isEmpty())
        return std::nullopt;
    return parsed;
}

// The window asks yes or no here; a command line says which option does what.
QString CodeTakenText(const QString& code)
{
    return QStringLiteral("账套代号为\"%1\"的账套已存在(包括在账套回收站内的账套)。"
                          "要覆盖原来账套，请加 --overwrite（需要该账套的管理员口令）；"
                          "要创建新帐套，请用 --code 给出另一个账套代号。")
        .arg(code);
}

// The administrator password of the account set about to be replaced.
bool MayOverwrite(TCliContext& context, const QString& code)
{
    const TAdminPasswordLookup lookup = LookupAdminPassword(context.Link(), code);
    if (!lookup.Result) {
        context.Refuse(QStringLiteral("不能读取该账套的管理员口令：") + lookup.Result.Message);
        return false;
    }
    const std::optional<QString> typed
        = ReadAdminPassword(RestoreTexts::OverwritePasswordPrompt, context.Err());
    if (!typed) {
        context.Refuse(QStringLiteral("没有管理员口令：请设置环境变量 ")
                       + QLatin1String(AdminPasswordVariable)
                       + QStringLiteral("，或在终端上运行本命令。"));
        return false;
    }
    if (!AdminPasswordMatches(lookup.Password, *typed)) {
        context.Refuse(RestoreTexts::WrongOverwritePassword);
        return false;
    }
    return true;
}

int RunRestore(TCliContext& context, const QStringList& args)
{
    QString problem;
    const std::optional<TRestoreArgs> parsed = ParseArgs(args, problem);
    if (!parsed)
        return context.Usage(RestoreCommand, problem);
    const QString chosen = QFileInfo(parsed->File).absoluteFilePath();
    if (!QFileInfo(chosen).isFile())
        return context.Refuse(QStringLiteral("没有文件 ") + chosen);

    const TTransferProgressFn progress = TerminalTransferProgress(context.Progress());
    TRestoreSource source;
    if (const TTransferResult prepared = PrepareRestoreSource(chosen, source, progress);
        !prepared)
        return context.Refuse(prepared.Message);
    const QString& backupFile = source.BackupFile;
    TBackupNames names;
    const bool named = ReadBackupNames(context.Link(), backupFile, names, progress);
    context.Progress().End();
    if (!named)
        return ExitRefused;  // the reason is on standard error already
    QString backupCode;
    if (const TTransferResult fromBackup = BackupCode(names, backupCode); !fromBackup)
        return context.Refuse(fromBackup.Message);

    const QString code = parsed->Code.isEmpty() ? backupCode : parsed->Code;
    if (const TTransferResult checked = CheckRestoreCode(code); !checked)
        return context.Refuse(checked.Message);
    if (FindAccListCode(context.Link(), code) != TAccListState::Absent) {
        if (parsed->Overwrite == TOverwrite::Refuse)
            return context.Refuse(CodeTakenText(code));
        if (!MayOverwrite(context, code))
            return ExitRefused;
    }
    const TTransferResult restored
        = RestoreAccountSet(context.Link(), backupFile, names, code, progress);
    context.Progress().End();
    if (!restored)
        return context.Refuse(restored.Message);
    try {
        if (ListRestoredAccountSet(context.Link(), code) == TListing::AddedUnnamed)
            context.Out() << UnnamedHint << '\n';
    } catch (const std::exception& e) {
        return context.Refuse(QStringLiteral("账套已恢复，但未能加入账套列表：")
                              + QString::fromStdString(e.what()));
    }
    context.Out() << RestoreTexts::Done << ' ' << code << '\n';
    return ExitDone;
}

}  // namespace

const TCliCommand RestoreCommand
    = {"restore",
       "FILE [--code NEW] [--overwrite]",
       "restore an account set from a container (.cwz) or a plain backup (.mdk)",
       TCommandKind::Changes,
       1,
       4,
       &RunRestore};
