/*
 * Restores an account set from a backup file. PrepareRestoreSource turns the chosen path into a
 * backup file, unpacking a .cwz container into a reserved temporary file. ReadBackupNames and
 * BackupCode then take the logical names and the code from the backup itself. RestoreAccountSet
 * checks the code and works out the target database and files, and RestoreBackup runs the filled
 * AccRestore.sql as one batch. RestoreBackup closes UserDB before the script, reconnects AccListDB
 * whatever happens, then opens UserDB on the restored database, which ListRestoredAccountSet reads
 * the set's name from.
 */
#include "accounts/AccountRestore.h"

#include "accounts/AccountList.h"
#include "accounts/ContainerCodec.h"
#include "accounts/CreationMarker.h"
#include "database/LinkDM.h"
#include "database/Options.h"
#include "database/SqlHelpers.h"
#include "database/SystemReasons.h"
#include "database/ScriptText.h"
#include "dataaccess/SqlQuote.h"
#include "dataaccess/StatementProgress.h"
#include "scripts/Scripts.h"

#include <QDir>
#include <QFile>

namespace {

// The data logical name of this system's backups starts with this prefix; CodeFromLogicalName
// strips it to get the code.
const QString LogicalPrefix = QStringLiteral("QMXSM_");

// The script as one batch; the database's reason when it refuses.
QString RunScript(TLinkData& link, const QString& script, const TTransferProgressFn& progress)
{
    try {
        // The callback is held by report until the try block ends, so percents arriving during
        // execute go out as the Restore step; a null progress function is skipped.
        dataaccess::StatementProgress report([&](int percent) {
            if (progress)
                progress(TTransferStep::Restore, percent);
        });
        link.AccListDB().execute(StripSQLComments(script));
        return {};
    } catch (const dataaccess::DbError& e) {
        return e.text();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
}

}  // namespace

bool IsContainerPath(const QString& path)
{
    // Only the lower-case suffix counts: "BACKUP.CWZ" is taken as a plain backup file and given to
    // the database as it stands.
    return path.endsWith(QStringLiteral(".cwz"), Qt::CaseSensitive);
}

TTransferResult NotOurBackup()
{
    return {TTransferError::NotOurFile, QStringLiteral("您选择的文件不是本软件数据库的备份文件。")};
}

TTransferResult PrepareRestoreSource(const QString& chosenPath, TRestoreSource& source,
                                     const TTransferProgressFn& progress)
{
    // Reset first so that, whichever way this call returns, no path or temporary file from an
    // earlier call is left in source.
    source = TRestoreSource();
    // A plain path is passed through unchecked; whether it is a backup shows only when the
    // database reads its names.
    if (!IsContainerPath(chosenPath)) {
        source.BackupFile = chosenPath;
        return {};
    }
    if (!IsBackupStamp(ReadFileStamp(chosenPath)))
        return NotOurBackup();
    QString error;
    TOwnFile temp = ReserveTransferFile(&error);
    if (!temp.IsValid())
        return {TTransferError::ContainerDamaged,
                QStringLiteral("备份文件不能解包：") + ExplainSystemReason(error)};
    const TContainerResult unpacked
        = UnpackBackupFile(chosenPath, temp.Path(), StepProgress(progress, TTransferStep::Unpack));
    // Unpacking counts only when it succeeded and actually wrote the file; every other outcome is
    // reported as ContainerDamaged.
    if (!unpacked || unpacked.Outcome != TContainerOutcome::Written) {
        // A full disk or a folder that cannot be written is no damage to the container.
        if (const QString explained = ExplainSystemReason(unpacked.Error);
            explained != unpacked.Error)
            return {TTransferError::ContainerDamaged,
                    QStringLiteral("备份文件不能解包：") + explained};
        // When ExplainSystemReason leaves the text unchanged, the error is taken as the
        // container's own fault and shown raw.
        return {TTransferError::ContainerDamaged,
                QStringLiteral("备份文件已损坏，不能恢复：") + unpacked.Error};
    }
    // The path is read before temp is moved into Unpacked, since the moved-from temp cannot be
    // relied on for it.
    source.BackupFile = temp.Path();
    source.Unpacked = std::move(temp);
    return {};
}

bool ReadBackupNames(TLinkData& link, const QString& backupFile, TBackupNames& names,
                     const TTransferProgressFn& progress)
{
    const dataaccess::StatementProgress report([&](int percent) {
        if (progress)
            progress(TTransferStep::Verify, percent);
    });
    return ReadBackupLogicalNames(link.AccListDB(), backupFile, names.DataLogicalName,
                                  names.LogLogicalName);
}

QString CodeFromLogicalName(const QString& dataLogicalName)
{
    // Example: "QMXSM_001" gives "001"; "QMXSM_" alone, "qmxsm_001" or "ABC_001" give an empty
    // string, which BackupCode answers with NotOurBackup.
    if (dataLogicalName.size() <= LogicalPrefix.size()
        || !dataLogicalName.startsWith(LogicalPrefix, Qt::CaseSensitive))
        return {};
    return dataLogicalName.mid(LogicalPrefix.size());
}

TTransferResult CheckRestoreCode(const QString& code)
{
    if (const QString problem = CodeCharacterProblem(code); !problem.isEmpty())
        return {TTransferError::BadCode, problem};
    return {};
}

TTransferResult BackupCode(const TBackupNames& names, QString& code)
{
    code = CodeFromLogicalName(names.DataLogicalName);
    if (code.isEmpty())
        return NotOurBackup();
    return CheckRestoreCode(code);
}

TAccListState FindAccListCode(TLinkData& link, const QString& code)
{
    const dataaccess::RowSet rows = link.AccListDB().query(
        QStringLiteral("select DelFlag from AccList where DBName=") + SqlText(code));
    if (rows.isEmpty())
        return TAccListState::Absent;
    // Several rows may share a code: any row with DelFlag 0 makes it Listed, and only when every
    // row has a nonzero DelFlag is it Recycled.
    for (int i = 0; i < rows.rowCount(); ++i)
        if (rows.fieldInt(i, QStringLiteral("DelFlag")) == 0)
            return TAccListState::Listed;
    return TAccListState::Recycled;
}

TRestoreTarget AccountSetTarget(TLinkData& link, const QString& code)
{
    const QString dbName = AccountSetDBName(code);
    const QString base = link.GetDataDir() + QDir::separator() + dbName;
    // Example: data directory D:\Data and code 001 give QMXSM_001, D:\Data\QMXSM_001.mdf and
    // D:\Data\QMXSM_001_log.ldf.
    return {dbName, base + QStringLiteral(".mdf"), base + QStringLiteral("_log.ldf")};
}

QString BuildRestoreScript(const QString& backupFile, const TBackupNames& names,
                           const TRestoreTarget& target)
{
    return FillRestoreTemplate(StoredScript(QStringLiteral("AccRestore.sql")),
                               {{QStringLiteral("##MDKFile"), backupFile},
                                {QStringLiteral("##DBName"), target.DBName},
                                {QStringLiteral("##MDFLogicName"), names.DataLogicalName},
                                {QStringLiteral("##LDFLogicName"), names.LogLogicalName},
                                {QStringLiteral("##MDFFile"), target.DataFile},
                                {QStringLiteral("##LDFFile"), target.LogFile}});
}

TTransferResult RestoreBackup(TLinkData& link, const QString& backupFile, const TBackupNames& names,
                              const TRestoreTarget& target, const TTransferProgressFn& progress)
{
    const QString script = BuildRestoreScript(backupFile, names, target);
    // Our own session on the last account set opened would keep it from being replaced.
    link.UserDB().close();
    const QString refusal = RunScript(link, script, progress);
    // The script's closing "use" does not run when a statement before it fails.
    link.ConnectAccListDB(link.ServerName(), AccListDBName, link.SAPassword(), false);
    // The refusal is tested only after the reconnect, so a failed restore still leaves AccListDB
    // on the account list.
    if (!refusal.isEmpty())
        return {TTransferError::RestoreRefused,
                QStringLiteral("恢复账套数据库失败：") + ExplainSystemReason(refusal)};
    // The database is a restored one now, not what a creation cut short left: the next creation
    // of this code must not clear it, and attach must take it.
    QFile::remove(CreationMarkerPathOf(target.DBName));
    // A failed connect does not undo the restore; the message points the operator to attaching the
    // set later.
    if (!link.ConnectUserDB(target.DBName, false))
        return {TTransferError::Unreachable,
                QStringLiteral("账套数据库已恢复，但无法联接，可以稍后通过引入账套使用它。")};
    return {};
}

TTransferResult RestoreAccountSet(TLinkData& link, const QString& backupFile,
                                  const TBackupNames& names, const QString& code,
                                  const TTransferProgressFn& progress)
{
    // The code becomes the database name and its file names, so it is checked here whatever the
    // caller checked before.
    if (TTransferResult checked = CheckRestoreCode(code); !checked)
        return checked;
    return RestoreBackup(link, backupFile, names, AccountSetTarget(link, code), progress);
}

TListing ListRestoredAccountSet(TLinkData& link, const QString& code)
{
    switch (FindAccListCode(link, code)) {
    case TAccListState::Recycled:
        // The update touches every row of the code, so all its recycled duplicates come back
        // together.
        link.AccListDB().execute(QStringLiteral("update AccList set DelFlag=0 where DBName=")
                                 + SqlText(code));
        return TListing::Revived;
    case TAccListState::Listed:
        return TListing::KeptListed;
    case TAccListState::Absent:
        break;
    }
    // The name comes from the restored database's own options through UserDB, which RestoreBackup
    // left open on it.
    TOptions options(link.UserDB());
    QString name = options.GetValue(QStringLiteral("AccSetName"), QString());
    const bool unnamed = name.isEmpty();
    if (unnamed)
        name = UnnamedAccountSet;
    if (const TAccountResult added = AddAccListRow(link, code, name); !added)
        throw dataaccess::DbError(0, added.Message);
    return unnamed ? TListing::AddedUnnamed : TListing::Added;
}
