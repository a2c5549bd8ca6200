#pragma once
// Restoring an account set from a container or a plain backup file. The code comes from the
// data file's logical name inside the backup, never from the container's header. The database
// restores into new files and takes their place only once they are complete, so a failed or
// killed restore leaves the account set it would replace as it was.
#include "accounts/AccountCode.h"
#include "accounts/AccountTransfer.h"

// True for a path ending in ".cwz", in lower case: such a file is unpacked first.
bool IsContainerPath(const QString& path);

// The backup a restore reads: the chosen file itself, or the container unpacked into a file of
// the restore's own, which goes when the source does.
struct TRestoreSource {
    QString BackupFile;
    TOwnFile Unpacked;
};

// The backup file to restore from: for a container, its markers are checked and it is unpacked
// (and checked) into a temporary file of its own; any other path is the backup itself.
TTransferResult PrepareRestoreSource(const QString& chosenPath, TRestoreSource& source,
                                     const TTransferProgressFn& progress = {});

struct TBackupNames {
    QString DataLogicalName;
    QString LogLogicalName;
};

// The logical names inside the backup; false once the operator has been told why not. The
// database reads the whole backup to check it, reported as the Verify step.
bool ReadBackupNames(TLinkData& link, const QString& backupFile, TBackupNames& names,
                     const TTransferProgressFn& progress = {});

// The code behind a data logical name "QMXSM_" + code (case-sensitive prefix), or empty.
QString CodeFromLogicalName(const QString& dataLogicalName);
TTransferResult NotOurBackup();

// A code a restore is given (the new code typed for a taken one, or one from the command
// line): refused, with the rule's own text, when it breaks the code rule (AccountCode.h).
TTransferResult CheckRestoreCode(const QString& code);
// The code a restore takes from the backup's data logical name. The name is the content of a
// file from outside: refused when it lacks the prefix, and like a typed code when the code
// breaks the code rule.
TTransferResult BackupCode(const TBackupNames& names, QString& code);

enum class TAccListState { Absent, Listed, Recycled };
// The code's row among all rows of the account list, letter case ignored. Errors reach the caller.
TAccListState FindAccListCode(TLinkData& link, const QString& code);

// Where a restore puts a database: its name and its two files.
struct TRestoreTarget {
    QString DBName;
    QString DataFile;
    QString LogFile;
};

// The account set of this code: "QMXSM_" + code, its files in the data directory.
TRestoreTarget AccountSetTarget(TLinkData& link, const QString& code);

// The restore script with its placeholders filled.
QString BuildRestoreScript(const QString& backupFile, const TBackupNames& names,
                           const TRestoreTarget& target);

// Runs the restore script on AccListDB with the program's own UserDB closed first, puts
// AccListDB back on the account list whatever happened, and opens UserDB on the restored
// database.
TTransferResult RestoreBackup(TLinkData& link, const QString& backupFile, const TBackupNames& names,
                              const TRestoreTarget& target,
                              const TTransferProgressFn& progress = {});
TTransferResult RestoreAccountSet(TLinkData& link, const QString& backupFile,
                                  const TBackupNames& names, const QString& code,
                                  const TTransferProgressFn& progress = {});

enum class TListing { Revived, KeptListed, Added, AddedUnnamed };
// Brings the restored code into the list: a recycled row comes back, a listed one stays as it
// is, otherwise a row is added under the account set's own name or "未命名账套".
// UserDB must be open on the restored database. Errors reach the caller.
TListing ListRestoredAccountSet(TLinkData& link, const QString& code);

namespace RestoreTexts {
inline const QString Waiting = QStringLiteral("正在恢复数据，");
inline const QString Done = QStringLiteral("账套数据恢复成功。");
inline const QString OverwritePasswordCaption = QStringLiteral("请输入管理员口令");
inline const QString OverwritePasswordPrompt = QStringLiteral("请输入将被覆盖账套的管理员口令：");
inline const QString WrongOverwritePassword
    = QStringLiteral("您输入的将被覆盖账套的管理员口令不正确，不能覆盖该账套。");
inline const QString NewCodeCaption = QStringLiteral("恢复账套数据库");
inline const QString NewCodePrompt = QStringLiteral("请重新输入账套代号：");
inline constexpr int MaxCodeLength = kMaxCodeLength;

// The question asked when the code is taken (the recycle bin included).
inline QString CodeTakenQuestion(const QString& code)
{
    return QStringLiteral("账套代号为\"") + code
           + QStringLiteral("\"的账套已存在(包括在账套回收站内的账套)，\r\n")
           + QStringLiteral("选择\"是\"将覆盖原来账套，选择\"否\"将创建新帐套？");
}
}  // namespace RestoreTexts

inline const QString UnnamedAccountSet = QStringLiteral("未命名账套");
inline const QString UnnamedHint
    = QStringLiteral("您可以在登录账套后，在账套选项窗口更改账套名称。");
