#pragma once
// Finding the database server: is it installed, is it running, where are its files,
// which version answers. The answers come from the installed probe, so the start-up
// sequence can be driven by a fake one in tests.
#include "dataaccess/Connection.h"

#include <QString>

class SqlServerProbe {
public:
    virtual ~SqlServerProbe() = default;
    // The server's installation folder, or empty.
    virtual QString setupPath() = 0;
    virtual bool installed() = 0;
    virtual bool running() = 0;
};

// The embedded engine is installed and running when its data directory can be used.
class EmbeddedProbe : public SqlServerProbe {
public:
    QString setupPath() override { return {}; }
    bool installed() override;
    bool running() override;
};

// A SQL Server on this machine: port 1433 held, or its service ("mssql-server") known
// to, and for running also active in, the service manager.
class OdbcProbe : public SqlServerProbe {
public:
    QString setupPath() override;
    bool installed() override;
    bool running() override;

protected:
    // "LoadState" and "ActiveState" of the service unit; empty when unknown.
    virtual QString serviceProperty(const QString& property);
};

// The probe in force: the installed one, else the one for the backend of the server INI file.
SqlServerProbe& CurrentProbe();
// Installs a probe (not owned; nullptr restores the default) and returns the previous one.
SqlServerProbe* InstallProbe(SqlServerProbe* probe);

// True when a listener already holds the TCP port on this machine.
bool IsPortInUse(int port);

QString GetSQLServerSetupPath();
// "Data" under the installation folder, or under the program directory when there is
// none; created when missing; no trailing separator.
QString GetSQLServerDataDir();
bool IsSQLServerInstalled();
bool IsSQLServerRunning();

// The major version read from "select @@Version" (8 for 2000 ... 10 for 2008 and 2008 R2,
// 11 for 2012 ... 15 for 2019, 16 for 2022), or 0. Only SQL Server's own text is read,
// and only the product version after its first " - ": for any other (the embedded
// engine's) the result is 0 and versionText is the whole text, so the caller can still
// show what answers.
// Errors of the query reach the caller.
int GetSQLServerVersion(dataaccess::Connection& connection, QString& versionText);
// The same reading of an @@Version text.
int ParseSQLServerVersion(const QString& version, QString& versionText);
