/*
 * Keeps the program's two connections: UserDB for the account set being worked on, and AccListDB
 * for the system databases. ConnectAccListDB remembers the server and sa password that last
 * worked, and ConnectUserDB reuses them. Publish copies that pair and AccListDB's open state under
 * a mutex, so other threads read a consistent snapshot through Published. RestoreDatabase fills
 * the Restore.sql template, runs it on AccListDB and then reopens UserDB on the restored database.
 * One instance is installed globally, and LinkData, RunUserDBScript and the other free helpers
 * reach it through that registration.
 */
#include "database/LinkDM.h"

#include "database/Probes.h"
#include "database/SqlHelpers.h"
#include "dataaccess/ConnectionString.h"
#include "dataaccess/SqlQuote.h"
#include "database/BackendSetting.h"
#include "scripts/Scripts.h"
#include "common/Prompter.h"

#include <QDir>
#include <stdexcept>

using dataaccess::Connection;
using dataaccess::RowSet;

namespace {

// Non-owning pointer to the installed link. LinkData throws while it is null.
TLinkData* installedLink = nullptr;

}  // namespace

// Delegates with the INI backend and the engine's "Data" directory, so both connections are
// created for that backend.
TLinkData::TLinkData() : TLinkData(ReadBackendSetting(), GetSQLServerDataDir()) {}

TLinkData::TLinkData(dataaccess::Backend backend, const QString& engineDataDir)
    : FBackend(backend),
      FEngineDataDir(engineDataDir),
      FUserDB(dataaccess::CreateConnection(backend, engineDataDir)),
      FAccListDB(dataaccess::CreateConnection(backend, engineDataDir))
{
}

// Publishes at once so Published reports these connections' open state rather than the
// default-constructed snapshot.
TLinkData::TLinkData(std::unique_ptr<Connection> userDB, std::unique_ptr<Connection> accListDB)
    : FBackend(dataaccess::Backend::Embedded),
      FUserDB(std::move(userDB)),
      FAccListDB(std::move(accListDB))
{
    Publish();
}

// Clears the registration only when this object is the installed one, so destroying some other
// link leaves the installed link in place.
TLinkData::~TLinkData()
{
    if (installedLink == this)
        installedLink = nullptr;
}

QString TLinkData::BuildConnectionString(const QString& serverName, const QString& dbName,
                                         const QString& password)
{
    // Values are quoted only when they hold ";" or start with a quote: a typed password
    // must not read as another attribute.
    using dataaccess::QuotedConnectionValue;
    return QStringLiteral("Provider=SQLOLEDB.1;Password=") + QuotedConnectionValue(password)
           + QStringLiteral(";Persist Security Info=True;User ID=sa;Initial Catalog=")
           + QuotedConnectionValue(dbName) + QStringLiteral(";Data Source=")
           + QuotedConnectionValue(serverName)
           + QStringLiteral(";Use Procedure for Prepare=1;Auto Translate=True;")
           + QStringLiteral("Packet Size=4096;Use Encryption for Data=False;")
           + QStringLiteral("Tag with column collation when possible=False");
}

bool TLinkData::ConnectUserDB(const QString& dbName, bool showError)
{
    // Closing first means a failed open never leaves UserDB on the previous database.
    FUserDB->close();
    try {
        FUserDB->open(BuildConnectionString(FServerName, dbName, FSAPassword));
        return true;
    } catch (const std::exception& e) {
        // The error is noted, not rethrown. Callers only see the false result and, if they asked
        // for one, the message.
        TSwallowedErrors::Note(e);
        FUserDB->close();
        if (showError)
            ShowError(QStringLiteral("联接数据库错误。"), QStringLiteral("错误"));
        return false;
    }
}

bool TLinkData::ConnectAccListDB(const QString& serverName, const QString& dbName,
                                 const QString& password, bool showError)
{
    // Only an open connection is closed before the new open is tried.
    if (FAccListDB->isOpen())
        FAccListDB->close();
    try {
        FAccListDB->open(BuildConnectionString(serverName, dbName, password));
    } catch (const std::exception&) {
        FAccListDB->close();
        // Published now reports the connection closed, while the remembered server and password
        // keep their last successful values.
        Publish();
        if (showError)
            ShowError(QStringLiteral("联接指定机器的数据库错误，请检查机器名或sa口令是否正确。"),
                      QStringLiteral("错误"));
        return false;
    }
    // The remembered pair is updated before Publish, so the snapshot shows the new server and
    // password together with accListOpen true.
    FServerName = serverName;
    FSAPassword = password;
    Publish();
    return true;
}

TLinkData::PublishedState TLinkData::Published() const
{
    const std::lock_guard lock(FPublishedMutex);
    return FPublished;
}

void TLinkData::Publish()
{
    // The snapshot is built before the lock is taken, so only the move happens while the mutex is
    // held.
    PublishedState state {FServerName, FSAPassword, FAccListDB->isOpen()};
    const std::lock_guard lock(FPublishedMutex);
    FPublished = std::move(state);
}

QString TLinkData::GetAdminPassword(const QString& accSetCode)
{
    // Account set code "001" gives "QMXSM_001". That name is looked up in T_Options first, then
    // used as the database that holds T_Operator.
    const QString dbName = QStringLiteral("QMXSM_") + accSetCode;
    const RowSet option = FAccListDB->query(
        QStringLiteral("select TxtValue from T_Options where Name=") + SqlText(dbName));
    // Any matching row wins, even when its TxtValue is empty. Operator 1 is read only when no row
    // exists.
    if (!option.isEmpty())
        return option.fieldText(0, QStringLiteral("TxtValue"));
    const RowSet admin
        = FAccListDB->query(QStringLiteral("select [Password] from ") + SqlName(dbName)
                            + QStringLiteral("..T_Operator where KeyID=1"));
    return admin.fieldText(0, QStringLiteral("Password"));
}

QString FillRestoreTemplate(const QString& templateText, const PlaceholderValues& values)
{
    QString out;
    out.reserve(templateText.size() * 2);
    bool inQuote = false;
    bool inBracket = false;
    qsizetype i = 0;
    while (i < templateText.size()) {
        const QChar c = templateText[i];
        // Only a position starting with "##" is tried. Placeholders are compared
        // case-insensitively in list order, and the first match wins. If none matches, the "#" is
        // copied as ordinary text.
        if (c == QLatin1Char('#') && templateText.mid(i, 2) == QLatin1String("##")) {
            const auto match = std::find_if(values.begin(), values.end(), [&](const auto& v) {
                return !v.first.isEmpty()
                       && templateText.mid(i, v.first.size()).compare(v.first, Qt::CaseInsensitive)
                              == 0;
            });
            if (match != values.end()) {
                // The escaping depends on where the placeholder sits. For example, a dbName of
                // "a]b" inside "[##DBName]" becomes "a]]b", while a bare placeholder is inserted
                // unchanged.
                out += inQuote     ? SqlEscape(match->second)
                       : inBracket ? SqlEscapeName(match->second)
                                   : match->second;
                // The scan continues after the placeholder name, not inside the inserted value.
                // That is why a value is never replaced a second time.
                i += match->first.size();
                continue;
            }
        }
        // A quote outside brackets toggles the quote state. A doubled quote '' toggles twice, so
        // the state stays right. Brackets are only tracked outside quotes.
        if (c == QLatin1Char('\'') && !inBracket)
            inQuote = !inQuote;
        else if (c == QLatin1Char('[') && !inQuote)
            inBracket = true;
        else if (c == QLatin1Char(']') && !inQuote)
            inBracket = false;
        out += c;
        ++i;
    }
    return out;
}

bool TLinkData::RestoreDatabase(const QString& backupFile, const QString& dbName)
{
    const QString dataDir = GetDataDir();
    QString dataLogicalName;
    QString logLogicalName;
    // The backup's own data and log logical names are needed as template values. If they cannot be
    // read, nothing is run.
    if (!ReadBackupLogicalNames(*FAccListDB, backupFile, dataLogicalName, logLogicalName))
        return false;
    // For example, data directory "/var/opt/mssql/data" and dbName "QMXSMPack" give the files
    // ".../QMXSMPack.mdf" and ".../QMXSMPack_log.ldf".
    const QString base = dataDir + QDir::separator() + dbName;
    const QString batch
        = FillRestoreTemplate(StoredScript(QStringLiteral("Restore.sql")),
                              {{QStringLiteral("##MDKFile"), backupFile},
                               {QStringLiteral("##DBName"), dbName},
                               {QStringLiteral("##MDFLogicName"), dataLogicalName},
                               {QStringLiteral("##LDFLogicName"), logLogicalName},
                               {QStringLiteral("##MDFFile"), base + QStringLiteral(".mdf")},
                               {QStringLiteral("##LDFFile"), base + QStringLiteral("_log.ldf")}});
    try {
        // Our own open session would keep the database from being replaced.
        FUserDB->close();
        // The batch runs on AccListDB. Success is judged by whether UserDB can open dbName
        // afterwards, without showing an error.
        ExecuteSQL(*FAccListDB, batch);
        return ConnectUserDB(dbName, false);
    } catch (const std::exception&) {
        return false;
    }
}

QString TLinkData::GetMasterDataPath()
{
    // A closed AccListDB gives empty at once, so GetDataDir falls back to the engine directory.
    if (!FAccListDB->isOpen())
        return {};
    RowSet rows;
    try {
        rows = FAccListDB->query(QStringLiteral(
            " select [filename] as [FileName] from master..sysdatabases  where name='master'"));
    } catch (const std::exception&) {
        return {};
    }
    if (rows.isEmpty())
        return {};
    const QString fileName = rows.fieldText(0, QStringLiteral("FileName"));
    // The last occurrence: a data directory moved below a folder whose name begins with
    // "master" is still the folder that holds master's file.
    const qsizetype at = fileName.lastIndexOf(QDir::separator() + QStringLiteral("master"));
#ifdef Q_OS_WIN
    constexpr qsizetype kRootPrefix = 3;  // "C:" before it is a drive's root folder
#else
    constexpr qsizetype kRootPrefix = 1;  // nothing before it is the root folder
#endif
    // A file at the root gives no usable folder. "C:\master.mdf" has at=2, which is below 3, and
    // "/master.mdf" has at=0, which is below 1, so both answer empty.
    if (at < kRootPrefix)
        return {};
    return fileName.left(at);
}

QString TLinkData::GetDataDir()
{
    const QString dir = GetMasterDataPath();
    // Falls back to the engine's "Data" directory, which GetSQLServerDataDir also creates, when
    // master's folder cannot be found.
    return dir.isEmpty() ? GetSQLServerDataDir() : dir;
}

TLinkData& LinkData()
{
    if (!installedLink)
        throw std::logic_error("no database link installed");
    return *installedLink;
}

bool HasLinkData()
{
    return installedLink != nullptr;
}

// The caller keeps ownership and must reinstall the previous link, or nullptr, before destroying
// its own. Otherwise the destructor's check is the only thing that clears it.
TLinkData* InstallLinkData(TLinkData* link)
{
    TLinkData* previous = installedLink;
    installedLink = link;
    return previous;
}

bool RunUserDBScript(const QString& script)
{
    dataaccess::Connection& userDB = LinkData().UserDB();
    // Statements run one at a time, with no transaction around them. The first one that throws
    // ends the run.
    for (const QString& statement : SplitScriptStatements(script)) {
        try {
            userDB.execute(statement);
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

int UserDBQueryCount(const QString& sql)
{
    // These are thin forwards to the shared SQL helpers on the installed link's UserDB, and they
    // throw std::logic_error when no link is installed.
    return QueryCount(LinkData().UserDB(), sql);
}

bool UserDBExecute(const QString& sql)
{
    return ExecuteSQL(LinkData().UserDB(), sql);
}
