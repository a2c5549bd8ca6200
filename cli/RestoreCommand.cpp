// restore FILE [--code NEW] [--overwrite]: an account set from a container (.cwz) or a plain
// backup, under the code inside the backup or NEW. A code in use (listed or in the recycle
// bin) is replaced only with --overwrite and that account set's administrator password.
#include "accounts/RestoreFlow.h"
#include "cli/Commands.h"
#include "cli/TransferProgress.h"

#include <QFileInfo>

namespace {

struct TRestoreArgs {
    QString File;
    QString Code;
    TOverwritePolicy Overwrite = TOverwritePolicy::Refuse;
};

std::optional<TRestoreArgs> ParseArgs(const QStringList& args, QString& problem)
{
    TRestoreArgs parsed;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--overwrite")) {
            parsed.Overwrite = TOverwritePolicy::Allow;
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

int RunRestore(TCliContext& context, const QStringList& args)
{
    QString problem;
    const std::optional<TRestoreArgs> parsed = ParseArgs(args, problem);
    if (!parsed)
        return context.Usage(RestoreCommand, problem);
    const QString chosen = QFileInfo(parsed->File).absoluteFilePath();
    if (!QFileInfo(chosen).isFile())
        return context.Refuse(QStringLiteral("没有文件 ") + chosen);

    const TRestoreOutcome outcome
        = RunRestoreFlow(context.Link(), {chosen, parsed->Code, parsed->Overwrite,
                                          TerminalTransferProgress(context.Progress())});
    context.Progress().End();
    if (outcome.Result.Error == TTransferError::CodeTaken)
        return context.Refuse(CodeTakenText(outcome.Code));
    if (!outcome.Result)
        return context.Refuse(outcome.Result.Message);  // empty when told already
    if (outcome.Listing == TListing::AddedUnnamed)
        context.Out() << UnnamedHint << '\n';
    context.Out() << RestoreTexts::Done << ' ' << outcome.Code << '\n';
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
