#pragma once
// Backing an account set up into a container: the database writes its backup to the temporary
// file, which is packed with the stamp into the container and read back before the backup
// counts as done and "LastBackupDate" is recorded.
#include "accounts/AccountTransfer.h"
#include "accounts/RKFileStamp.h"
#include "accounts/TrailingReadBack.h"

#include <QDate>

namespace BackupTexts {
inline const QString Waiting = QStringLiteral("正在备份数据，");
inline const QString Done = QStringLiteral("当前账套数据库备份成功。");
inline const QString SaveFilter = QStringLiteral("账套数据库备份文件(*.cwz)|*.cwz");
inline const QString OpenFilter
    = QStringLiteral("蓝鹊商贸数据库备份文件(*.cwz)|*.cwz|账套数据库备份文件(*.mdk)|*.mdk");
}  // namespace BackupTexts

// The name the save dialog offers: code, "-" and the date as yymmdd (the dialog adds ".cwz").
QString DefaultContainerName(const QString& code, const QDate& date);

// Refuses (with the operator's text) when a file already at path could not be replaced. The
// file itself is left alone: BackupAccountSet puts the new container in its place only once
// the new one is complete.
TTransferResult CheckBackupTarget(const QString& containerPath);

// Backs the account set up into containerPath, refused first as CheckBackupTarget says.
// Afterwards UserDB is open on the account set.
TTransferResult BackupAccountSet(TLinkData& link, const QString& code, const QString& name,
                                 const QString& containerPath,
                                 const TTransferProgressFn& progress = {});

// Packs backupFile into containerPath, through a partial file read back from the disk as it is
// written (readAt reads it); a container already there stays until the new one has passed.
TTransferResult PackIntoPlace(const QString& backupFile, const QString& containerPath,
                              const TRKFileStamp& stamp, const TTransferProgressFn& progress = {},
                              const TReadAtFn& readAt = ReadAtFromDisk);

// Reads a container back: markers, size field, and the whole payload inflated against its
// size and Adler-32. The reason on failure.
TTransferResult VerifyContainer(const QString& containerPath, const TProgressFn& progress = {});
