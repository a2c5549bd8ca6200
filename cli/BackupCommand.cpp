// backup CODE [FILE]: a listed account set into a container, by default
// Backup/CODE-yymmdd.cwz in the program directory. An existing FILE is replaced.
#include "accounts/AccountBackup.h"
#include "accounts/AccountTexts.h"
#include "cli/Commands.h"
#include "cli/TransferProgress.h"

#include <QDir>
#include <QFileInfo>

namespace {

int RunBackup(TCliContext& context, const QStringList& args)
{
    // Only listed account sets can be backed up; FindRow has already printed the reason when there
    // is none.
    const std::optional<TAccListRow> row = context.FindRow(TAccListView::Listed, args[0]);
    if (!row)
        return ExitRefused;
    // The administrator password is confirmed for this account set, with RefuseBackup as the
    // refusal text.
    if (!context.CheckAdminPassword(row->DBName, AccountTexts::RefuseBackup))
        return ExitRefused;
    // A relative FILE is resolved against the current directory; otherwise the name comes from
    // DefaultContainerName for today, plus ".cwz", inside the Backup folder.
    const QString path = args.size() > 1
                             ? QFileInfo(args[1]).absoluteFilePath()
                             : QDir(BackupFolder())
                                   .filePath(DefaultContainerName(row->DBName, QDate::currentDate())
                                             + QStringLiteral(".cwz"));
    const TTransferResult result = BackupAccountSet(context.Link(), row->DBName, row->AccName, path,
                                                    TerminalTransferProgress(context.Progress()));
    // The progress line is ended before either the refusal or the "done" line, so neither is
    // written onto it.
    context.Progress().End();
    if (!result)
        return context.Refuse(result.Message);
    context.Out() << BackupTexts::Done << ' ' << QDir::toNativeSeparators(path) << '\n';
    return ExitDone;
}

}  // namespace

// Backup is a Reads command, so it is allowed while a server runs; it takes one or two arguments.
const TCliCommand BackupCommand = {"backup",
                                   "CODE [FILE]",
                                   "back a listed account set up into a container (.cwz)",
                                   TCommandKind::Reads,
                                   1,
                                   2,
                                   &RunBackup};
