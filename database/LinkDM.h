#pragma once
// The database link: the program's two working connections, the operations that point
// them at a database, and restoring databases from backup files.
#include "database/ScriptText.h"
#include "dataaccess/Connection.h"

#include <QString>
#include <memory>
#include <mutex>

class TLinkData {
public:
    // The backend named in the server INI file; the engine's instance in the "Data"
    // directory that GetSQLServerDataDir answers.
    TLinkData();
    TLinkData(dataaccess::Backend backend, const QString& engineDataDir);
    // Over connections made elsewhere (tests give stand-ins).
    TLinkData(std::unique_ptr<dataaccess::Connection> userDB,
              std::unique_ptr<dataaccess::Connection> accListDB);
    ~TLinkData();
    TLinkData(const TLinkData&) = delete;
    TLinkData& operator=(const TLinkData&) = delete;

    // The account set being worked on.
    dataaccess::Connection& UserDB() { return *FUserDB; }
    // The system connection: master while provisioning, the account list afterwards.
    dataaccess::Connection& AccListDB() { return *FAccListDB; }

    // The OLE DB style text the connections are opened with. It holds the password:
    // never write it anywhere.
    static QString BuildConnectionString(const QString& serverName, const QString& dbName,
                                         const QString& password);

    // Reopens UserDB on dbName with the server and password of the last successful
    // ConnectAccListDB. False (and "联接数据库错误。" when asked) on failure.
    bool ConnectUserDB(const QString& dbName, bool showError);
    // Reopens AccListDB; only success changes the remembered server and password.
    bool ConnectAccListDB(const QString& serverName, const QString& dbName, const QString& password,
                          bool showError);

    // The account set's administrator password: its row in the account list's T_Options
    // first (even when empty), else its operator 1. Errors reach the caller.
    QString GetAdminPassword(const QString& accSetCode);

    // Restores the backup as dbName in GetDataDir, its logical files renamed after it.
    // True when dbName opens afterwards; UserDB is then open on it.
    bool RestoreDatabase(const QString& backupFile, const QString& dbName);
    // The folder of master's data file without trailing separator, or empty.
    QString GetMasterDataPath();
    // Where new database files go; never empty.
    QString GetDataDir();

    // The server, password and state of the account-list connection as ConnectAccListDB last
    // left them, for threads other than the window's (the client service's); safe from any.
    struct PublishedState {
        QString serverName;
        QString password;
        bool accListOpen = false;
    };
    PublishedState Published() const;

    const QString& ServerName() const { return FServerName; }
    // Handed to clients in the handshake.
    const QString& SAPassword() const { return FSAPassword; }
    dataaccess::Backend backend() const { return FBackend; }
    // Where the embedded engine keeps its instance (unused by the ODBC backend).
    const QString& engineDataDir() const { return FEngineDataDir; }

private:
    dataaccess::Backend FBackend;
    QString FEngineDataDir;
    std::unique_ptr<dataaccess::Connection> FUserDB;
    std::unique_ptr<dataaccess::Connection> FAccListDB;
    QString FServerName;
    QString FSAPassword;
    void Publish();
    mutable std::mutex FPublishedMutex;
    PublishedState FPublished;
};

// The database of the account list, where AccListDB stays once provisioned.
inline const QString AccListDBName = QStringLiteral("QMXSMAccList");

// The program's one link. Throws std::logic_error when none is installed.
TLinkData& LinkData();
bool HasLinkData();
// Installs the link (not owned; nullptr for none) and returns the previous one.
TLinkData* InstallLinkData(TLinkData* link);

// The restore template with its placeholders filled, in one pass: each "##" name is
// matched against the placeholders in their order, and a value never takes part in a
// later replacement. Inside '...' a value has its quotes doubled, inside [...] its "]".
QString FillRestoreTemplate(const QString& templateText, const PlaceholderValues& values);

// Runs each statement of the script on LinkData().UserDB() in turn, stopping at the first
// error (false, silently); what already ran stays done.
bool RunUserDBScript(const QString& script);
int UserDBQueryCount(const QString& sql);
bool UserDBExecute(const QString& sql);
