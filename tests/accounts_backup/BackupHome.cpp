/*
 * Implements BackupHome's helpers with raw SQL through sqlengine sessions opened as "sa" on the
 * data directory. addAccountSet clones the provisioned QMXSM_Sample by backing it up and restoring
 * it under a new name, then writes its marker and optionally lists it. The readers open a fresh
 * session for each call, either on an account set's database or on QMXSMAccList. Text values are
 * embedded through Quoted, which doubles single quotes.
 */
#include "BackupHome.h"

#include "accounts/AccountBackup.h"
#include "database/Provisioning.h"
#include "sqlengine/Engine.h"
#include "common/ConfigFiles.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Opens a new session with the password from ReadSAPassword; the caller owns it, and it closes
// when the returned pointer is destroyed.
std::unique_ptr<sqlengine::Session> Open(const QString& dataDir, const QString& database)
{
    return sqlengine::Session::open(dataDir.toStdString(), "sa", ReadSAPassword().toStdString(),
                                    database.toStdString());
}

// Wraps text as a SQL literal, doubling each single quote: O'Brien becomes 'O''Brien'. The copy is
// needed because replace works in place.
QString Quoted(const QString& text)
{
    QString escaped = text;
    return QLatin1Char('\'') + escaped.replace(QLatin1Char('\''), QStringLiteral("''"))
           + QLatin1Char('\'');
}

}  // namespace

BackupHome::BackupHome()
{
    // A provisioning failure is recorded as a non-fatal test failure, so construction still
    // completes.
    if (!ProvisionSystemDatabases(link()))
        ADD_FAILURE() << "provisioning failed";
    prompter().clear();
}

void BackupHome::addAccountSet(const QString& code, const QString& name, const QString& marker,
                               int delFlag)
{
    const QString db = QStringLiteral("QMXSM_") + code;
    // One backup file per code under Temp, created first so the backup has a folder to write into.
    const QString file = home().file(QStringLiteral("Temp/add-") + code + QStringLiteral(".bak"));
    QDir().mkpath(home().file(QStringLiteral("Temp")));
    const QString dataDir = this->dataDir();
    execute(QStringLiteral("master"),
            QStringLiteral("backup database [QMXSM_Sample] to disk = ") + Quoted(file));
    // The move clauses place the data and log files as <db>.mdf and <db>_log.ldf in the data
    // directory; replace lets the restore overwrite a database of that name.
    execute(QStringLiteral("master"),
            QStringLiteral("restore database [%1] from disk = %2 with move 'QMXSM_Sample' to %3, "
                           "move 'QMXSM_Sample_log' to %4, replace")
                .arg(db, Quoted(file),
                     Quoted(dataDir + QLatin1Char('/') + db + QStringLiteral(".mdf")),
                     Quoted(dataDir + QLatin1Char('/') + db + QStringLiteral("_log.ldf"))));
    // Renames the copy's logical files from the sample's names to its own database name.
    execute(QStringLiteral("master"),
            QStringLiteral(
                "alter database [%1] modify file (name=[QMXSM_Sample], NewName=[%1]) "
                "alter database [%1] modify file (name=[QMXSM_Sample_log], NewName=[%1_log])")
                .arg(db));
    // Deletes the AccSetName copied from the sample, so only the name given here, or none,
    // remains.
    execute(db,
            QStringLiteral("create table T_Marker (Txt varchar(200)) insert into T_Marker values (")
                + Quoted(marker)
                + QStringLiteral(") delete from T_Options where Name='AccSetName'"));
    if (!name.isEmpty())
        execute(db, QStringLiteral(
                        "insert into T_Options(KeyID, Name, TxtValue) values (9001, 'AccSetName', ")
                        + Quoted(name) + QLatin1Char(')'));
    // A negative delFlag leaves the database unlisted; the row's KeyID is one past the largest in
    // AccList, and its AccName falls back to the code when name is empty.
    if (delFlag >= 0)
        execute(QStringLiteral("QMXSMAccList"),
                QStringLiteral(
                    "insert into AccList(KeyID, DBName, AccName, DelFlag, ShareCount, LockFlag) "
                    "select max(KeyID)+1, %1, %2, %3, 0, 0 from AccList")
                    .arg(Quoted(code), Quoted(name.isEmpty() ? code : name))
                    .arg(delFlag));
}

QString BackupHome::marker(const QString& code) const
{
    // Any exception, such as a missing database or T_Marker table, yields an empty string;
    // otherwise the first row of the last result set is read.
    try {
        const auto result
            = Open(dataDir(), QStringLiteral("QMXSM_") + code)->execute("select Txt from T_Marker");
        if (result.resultSets.empty() || result.resultSets.back().rows.empty())
            return {};
        return QString::fromStdString(std::get<std::string>(result.resultSets.back().rows[0][0]));
    } catch (const std::exception&) {
        return {};
    }
}

void BackupHome::setMarker(const QString& code, const QString& marker) const
{
    execute(QStringLiteral("QMXSM_") + code,
            QStringLiteral("update T_Marker set Txt=") + Quoted(marker));
}

QString BackupHome::accListRow(const QString& code) const
{
    // Unlike marker, a failing query here raises instead of returning empty.
    const auto result
        = Open(dataDir(), QStringLiteral("QMXSMAccList"))
              ->execute(("select AccName, DelFlag from AccList where DBName=" + Quoted(code))
                            .toStdString());
    const auto& rows = result.resultSets.back().rows;
    if (rows.empty())
        return {};
    // Name and flag joined by a bar, as in "甲|0".
    return QString::fromStdString(std::get<std::string>(rows[0][0])) + QLatin1Char('|')
           + QString::number(std::get<std::int64_t>(rows[0][1]));
}

int BackupHome::accListRows(const QString& code) const
{
    // 0 when the code has no row; more than one would show duplicates.
    return int(scalar(QStringLiteral("QMXSMAccList"),
                      QStringLiteral("select count(*) from AccList where DBName=") + Quoted(code)));
}

QString BackupHome::adminPassword(const QString& code)
{
    return link().GetAdminPassword(code);
}

QString BackupHome::backupFolder() const
{
    return BackupFolder();
}
