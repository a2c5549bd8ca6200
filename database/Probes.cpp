/*
 * Answers whether the database server is installed and running through a probe object chosen per
 * backend. The embedded probe only checks the data directory. The ODBC probe checks port 1433 and
 * then asks systemctl about the service unit. Tests can override either probe through
 * InstallProbe. Also here are the data directory that the other modules use and the parsing of the
 * server's @@Version text.
 */
#include "database/Probes.h"

#include "database/BackendSetting.h"
#include "common/ProgramHome.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

namespace {

constexpr int kSqlServerPort = 1433;
const char kServiceName[] = "mssql-server";

// Non-owning override. While null, CurrentProbe chooses a built-in probe.
SqlServerProbe* installedProbe = nullptr;

bool directoryUsable(const QString& dir)
{
    const QFileInfo info(dir);
    // A path that exists but is a file, or a folder that cannot be written, both count as
    // unusable.
    return info.isDir() && info.isWritable();
}

}  // namespace

bool EmbeddedProbe::installed()
{
    return directoryUsable(GetSQLServerDataDir());
}

bool EmbeddedProbe::running()
{
    // Uses the same check as installed(), so the embedded engine is never reported as installed
    // but stopped.
    return directoryUsable(GetSQLServerDataDir());
}

QString OdbcProbe::setupPath()
{
    const QString path = QStringLiteral("/opt/mssql");
    // Without this folder there is no setup path, and the data directory falls back to the program
    // folder.
    return QFileInfo(path).isDir() ? path : QString();
}

QString OdbcProbe::serviceProperty(const QString& property)
{
    QProcess systemctl;
    systemctl.start(QStringLiteral("systemctl"),
                    {QStringLiteral("show"), QStringLiteral("--property=") + property,
                     QStringLiteral("--value"), QString::fromLatin1(kServiceName)});
    // Waits at most 5 s. A hung systemctl is killed and reaped for up to 1 s, and its answer
    // counts as unknown.
    if (!systemctl.waitForFinished(5000)) {
        systemctl.kill();
        systemctl.waitForFinished(1000);
        return {};
    }
    // A crash or a non-zero exit, such as an unknown unit, also gives empty, which matches neither
    // "loaded" nor "active".
    if (systemctl.exitStatus() != QProcess::NormalExit || systemctl.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(systemctl.readAllStandardOutput()).trimmed();
}

bool OdbcProbe::installed()
{
    // A held port counts as installed even without the setup folder.
    if (IsPortInUse(kSqlServerPort))
        return true;
    if (setupPath().isEmpty())
        return false;
    return serviceProperty(QStringLiteral("LoadState")) == QLatin1String("loaded");
}

bool OdbcProbe::running()
{
    if (IsPortInUse(kSqlServerPort))
        return true;
    return serviceProperty(QStringLiteral("ActiveState")) == QLatin1String("active");
}

SqlServerProbe& CurrentProbe()
{
    if (installedProbe)
        return *installedProbe;
    static EmbeddedProbe embedded;
    // Both built-in probes are created on first use. The backend is read again on each call, so an
    // INI change takes effect at once.
    static OdbcProbe odbc;
    if (ReadBackendSetting() == dataaccess::Backend::Odbc)
        return odbc;
    return embedded;
}

SqlServerProbe* InstallProbe(SqlServerProbe* probe)
{
    SqlServerProbe* previous = installedProbe;
    installedProbe = probe;
    return previous;
}

bool IsPortInUse(int port)
{
    if (port <= 0 || port > 65535)
        return false;
    QTcpServer server;
    // If this process can bind the port on all IPv4 addresses, nobody holds it, and the test
    // listener is closed at once.
    if (server.listen(QHostAddress::AnyIPv4, quint16(port))) {
        server.close();
        return false;
    }
    // Only "address in use" counts as held. Any other bind failure, such as a permission error,
    // answers false.
    return server.serverError() == QAbstractSocket::AddressInUseError;
}

QString GetSQLServerSetupPath()
{
    return CurrentProbe().setupPath();
}

QString GetSQLServerDataDir()
{
    // The embedded probe has no setup path, so its data directory is always "<program dir>/Data".
    QString base = GetSQLServerSetupPath();
    if (base.isEmpty())
        base = GetProgramDir();
    base = QDir::toNativeSeparators(base);
    // The separator is added only when missing. "C:\" gives "C:\Data", and "/opt/mssql" gives
    // "/opt/mssql/Data".
    const QString dir = base.endsWith(QDir::separator())
                            ? base + QStringLiteral("Data")
                            : base + QDir::separator() + QStringLiteral("Data");
    // The directory is created on every call, so the embedded probe's writability check can
    // succeed on a first run.
    QDir().mkpath(dir);
    return dir;
}

bool IsSQLServerInstalled()
{
    return CurrentProbe().installed();
}

bool IsSQLServerRunning()
{
    return CurrentProbe().running();
}

int ParseSQLServerVersion(const QString& version, QString& versionText)
{
    versionText = version;
    if (!version.trimmed().startsWith(QLatin1String("Microsoft SQL Server"), Qt::CaseInsensitive))
        return 0;
    // The product version follows the first " - " ("... 2019 (RTM-CU8) (KB...) -
    // 15.0.4073.23 (X64) ..."); numbers elsewhere in the text (the Windows version "10.0",
    // a "CU8" or a date) are not it.
    static const QRegularExpression number(
        QStringLiteral("\\s-\\s+((\\d+)\\.\\d+\\.\\d+(?:\\.\\d+)?)"));
    const QRegularExpressionMatch m = number.match(version);
    // Server text without a " - " version number gives 0, with versionText left as the whole text.
    if (!m.hasMatch())
        return 0;
    const int major = m.captured(2).toInt();
    if (major < 8)
        return 0;
    // 2000, 2005 and 2008 as they always were shown: 9 or 10 characters from the number.
    const int shownLength = major == 8 || major == 9 ? 9 : major == 10 ? 10 : -1;
    versionText
        = shownLength < 0 ? m.captured(1) : version.mid(m.capturedStart(1), shownLength).trimmed();
    return major;
}

int GetSQLServerVersion(dataaccess::Connection& connection, QString& versionText)
{
    const dataaccess::RowSet rows
        = connection.query(QStringLiteral("select @@Version as VersionName"));
    // A query that returns no row is treated as an unknown server.
    if (rows.isEmpty()) {
        versionText.clear();
        return 0;
    }
    return ParseSQLServerVersion(rows.fieldText(0, QStringLiteral("VersionName")), versionText);
}
