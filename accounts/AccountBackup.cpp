/*
 * Makes backup containers and checks them. BackupAccountSet checks the target, reserves a
 * temporary file and lets the server write the database backup into it. PackIntoPlace then packs
 * that file with a stamp into a partial file beside the target, reads it back and renames it over
 * the target. Only after that is UserDB reconnected to the account set and LastBackupDate stored.
 * VerifyContainer reads an existing container back on its own, and every failure is a
 * TTransferResult carrying the operator's text.
 */
#include "accounts/AccountBackup.h"

#include "accounts/CheckedInflate.h"
#include "accounts/AccountList.h"
#include "accounts/ContainerCodec.h"
#include "common/Prompter.h"
#include "database/LinkDM.h"
#include "database/Options.h"
#include "database/SystemReasons.h"
#include "dataaccess/SqlQuote.h"
#include "dataaccess/StatementProgress.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <filesystem>

namespace {

TTransferResult Refused(TTransferError error, const QString& message)
{
    return {error, message};
}

// The database writes the backup itself; its refusal is told with its own reason.
TTransferResult WriteDatabaseBackup(TLinkData& link, const QString& code, const QString& tempFile,
                                    const TTransferProgressFn& progress)
{
    // The database writes a new file (one already there it would append to).
    QFile::remove(tempFile);
    const QString statement = QStringLiteral("backup database ") + SqlName(AccountSetDBName(code))
                              + QStringLiteral(" to disk =") + SqlText(tempFile);
    QString reason;
    try {
        // Held over the execute call. Each percent it reports goes to the caller as the Backup
        // step, and nothing is passed on when no callback is given.
        dataaccess::StatementProgress report([&](int percent) {
            if (progress)
                progress(TTransferStep::Backup, percent);
        });
        link.AccListDB().execute(statement);
    } catch (const std::exception& e) {
        reason = QString::fromStdString(e.what());
    }
    // Success needs both a statement without error and the file on disk. A statement that returned
    // quietly but left no file gets a reason of its own.
    if (reason.isEmpty() && QFileInfo::exists(tempFile))
        return {};
    if (reason.isEmpty())
        reason = QStringLiteral("没有生成备份文件。");
    return Refused(TTransferError::BackupRefused,
                   QStringLiteral("备份账套数据库失败：") + ExplainSystemReason(reason));
}

// The backup itself is done whatever happens here: a failure is told, never thrown.
void RecordBackupDate(TLinkData& link)
{
    try {
        TOptions options(link.UserDB());
        options.SetDate(QStringLiteral("LastBackupDate"), QDate::currentDate());
        options.Save();  // a failure of the save is told by the store
    } catch (const std::exception& e) {
        ShowInfo(OptionsSaveFailed + QLatin1Char('\n') + QString::fromUtf8(e.what()));
    }
}

}  // namespace

QString DefaultContainerName(const QString& code, const QDate& date)
{
    // The yyMMdd pattern gives two digits each for year, month and day, so code A01 gives A01-
    // followed by six digits.
    return code + QLatin1Char('-') + date.toString(QStringLiteral("yyMMdd"));
}

TTransferResult CheckBackupTarget(const QString& containerPath)
{
    // The old file stays until the new container is complete and takes its name, so a backup
    // cut short never costs the one before it; replacing it needs a file in a writable folder.
    const QFileInfo target(containerPath);
    // Refused when the folder is missing, since neither the partial file nor the rename can be
    // made there.
    if (!QFileInfo(target.absolutePath()).isDir())
        return Refused(TTransferError::TargetNotRemovable,
                       QStringLiteral("备份文件所在的文件夹不存在：")
                           + QDir::toNativeSeparators(target.absolutePath()));
    // A missing target passes. An existing file passes only when its folder is writable, since the
    // rename replaces the folder entry. A directory at the path is refused.
    if (!target.exists() || (!target.isDir() && QFileInfo(target.absolutePath()).isWritable()))
        return {};
    return Refused(TTransferError::TargetNotRemovable,
                   QStringLiteral("指定文件已存在，并且无法删除！不能进行备份操作。"));
}

TTransferResult BackupAccountSet(TLinkData& link, const QString& code, const QString& name,
                                 const QString& containerPath, const TTransferProgressFn& progress)
{
    if (TTransferResult checked = CheckBackupTarget(containerPath); !checked)
        return checked;
    QString error;
    const TOwnFile tempFile = ReserveTransferFile(&error);
    if (!tempFile.IsValid())
        return Refused(TTransferError::BackupRefused,
                       QStringLiteral("备份账套数据库失败：") + ExplainSystemReason(error));
    if (TTransferResult written = WriteDatabaseBackup(link, code, tempFile.Path(), progress);
        !written)
        return written;
    if (TTransferResult placed
        = PackIntoPlace(tempFile.Path(), containerPath, MakeBackupStamp(code, name), progress);
        !placed)
        return placed;
    // Reached only once the container is in place, so a failure here is reported while the new
    // container already stands.
    if (!link.ConnectUserDB(AccountSetDBName(code), true))
        return Refused(TTransferError::ConnectFailed, {});
    // The date is stored only after the container has been read back and renamed.
    RecordBackupDate(link);
    return {};
}

// The container is written under a partial name of its own beside the target, read back from
// the disk as it is written, and only then takes the target's name: whatever fails, a file
// already there stays as it was.
TTransferResult PackIntoPlace(const QString& backupFile, const QString& containerPath,
                              const TRKFileStamp& stamp, const TTransferProgressFn& progress,
                              const TReadAtFn& readAt)
{
    const QFileInfo target(containerPath);
    // For a target A01.cwz the partial files are named from A01.cwz.part. They sit in the same
    // folder, so the final rename stays within one folder.
    const QString partialPrefix = target.fileName() + QStringLiteral(".part");
    // Clears files with this prefix left by earlier runs before a new one is made.
    SweepAbandonedOwnFiles(target.absolutePath(), partialPrefix, {});
    QString error;
    TOwnFile partial = TOwnFile::Create(target.absolutePath(), partialPrefix, {}, &error);
    if (!partial.IsValid())
        return Refused(TTransferError::PackFailed,
                       QStringLiteral("备份文件打包失败：") + ExplainSystemReason(error));
    const TContainerResult packed = PackAndReadBack(
        backupFile, partial.Path(), stamp, StepProgress(progress, TTransferStep::Pack),
        StepProgress(progress, TTransferStep::Verify), readAt);
    // A container that cannot be read back is reported as a verification failure, and any outcome
    // other than Written as a packing failure.
    if (packed.Outcome == TContainerOutcome::Unreadable)
        return Refused(TTransferError::VerifyFailed,
                       QStringLiteral("备份文件校验失败：") + ExplainSystemReason(packed.Error));
    if (!packed || packed.Outcome != TContainerOutcome::Written)
        return Refused(TTransferError::PackFailed,
                       QStringLiteral("备份文件打包失败：") + ExplainSystemReason(packed.Error));
    std::error_code renameError;
    // The rename puts the partial file in the target's place, replacing a file already there.
    // Until this step the old file stays untouched.
    std::filesystem::rename(QFile::encodeName(partial.Path()).toStdString(),
                            QFile::encodeName(containerPath).toStdString(), renameError);
    if (renameError)
        return Refused(
            TTransferError::PackFailed,
            QStringLiteral("备份文件打包失败：")
                + ExplainSystemReason(
                    QStringLiteral("cannot write %1: %2")
                        .arg(containerPath, QString::fromStdString(renameError.message()))));
    // Release is reached only after a successful rename; every earlier return leaves the partial
    // file unreleased.
    partial.Release();
    return {};
}

TTransferResult VerifyContainer(const QString& containerPath, const TProgressFn& progress)
{
    const auto failed = [](const QString& reason) {
        return Refused(TTransferError::VerifyFailed,
                       QStringLiteral("备份文件校验失败：") + ExplainSystemReason(reason));
    };
    QString error;
    // The stamp is checked first. A wrong stamp read without error gets a header reason of its
    // own.
    if (!IsBackupStamp(ReadFileStamp(containerPath, &error)))
        return failed(error.isEmpty() ? QStringLiteral("文件头不正确。") : error);
    const qint64 size = ReadUncompressedSize(containerPath, &error);
    if (size < 0)
        return failed(error);
    QFile container(containerPath);
    if (!container.open(QIODevice::ReadOnly) || !container.seek(PayloadOffset + 4))
        return failed(container.errorString());
    const TReadFn read = [&container](char* data, qint64 max) { return container.read(data, max); };
    // The inflated bytes are thrown away, so only InflateExact's own checks of length and content
    // decide.
    const TWriteFn discard = [](const char*, qint64) { return true; };
    if (!InflateExact(read, discard, size, progress, &error))
        return failed(error);
    return {};
}
