/*
 * Resolves the server and login INI files in the program directory and reads and writes their keys
 * through IniFile, falling back to the default table when a key is missing. The login file's name
 * depends on the edition and on server mode. The server file's defaults live in ServerIniDefaults,
 * which ServerIniDefaultOf searches and WriteServerIniDefaultsIfMissing writes out. Reading the sa
 * password first warns when others may read or change the login file.
 */
#include "common/ConfigFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDebug>

#include "common/IniFile.h"
#include "common/ProgramHome.h"
#include "common/ProgramValues.h"

namespace {

constexpr int TradeEdition = 1;
constexpr int FinanceTradeEdition = 51;

QString loginFileName()
{
    // Edition 51 selects the QMXC names and any other edition the QMXS names; server mode adds the
    // trailing C, so edition 51 in server mode uses QMXCMC.ini.
    const bool financeTrade = EditionCode == FinanceTradeEdition;
    if (IsServerMode)
        return financeTrade ? QStringLiteral("QMXCMC.ini") : QStringLiteral("QMXSMC.ini");
    return financeTrade ? QStringLiteral("QMXCM.ini") : QStringLiteral("QMXSM.ini");
}

void warnIfExposed()
{
    // Only the file path is logged, never the password.
    if (LoginFileExposed())
        qWarning().noquote() << QStringLiteral("警告：登录文件 %1 可被其他用户读取或修改，"
                                               "请将其权限改为仅所有者可读写 (600)。")
                                    .arg(QDir::toNativeSeparators(GetClientIniFile()));
}

}  // namespace

QString GetExePath()
{
    return QDir::toNativeSeparators(ProgramHome() + QLatin1Char('/'));
}

QString GetServerIniFile()
{
    return GetExePath() + QStringLiteral("QMXCWSrv.ini");
}

QString GetClientIniFile()
{
    return GetExePath() + loginFileName();
}

int DefaultServerPort()
{
    // Parsed from the table's text, so it follows the edition: 7813 for edition 1, 5198 otherwise.
    return ServerIniDefaultOf(IniKeys::ServerPort).toInt();
}

int ReadServerPort()
{
    const auto stored
        = ReadIniValue(GetServerIniFile(), IniKeys::ServerPort.section, IniKeys::ServerPort.key);
    if (!stored)
        return DefaultServerPort();
    bool isInteger = false;
    // Base 10 and a whole-string parse: "8080" gives 8080, while "80a" or an empty value falls
    // back to the default.
    const int port = stored->toInt(&isInteger, 10);
    return isInteger ? port : DefaultServerPort();
}

bool WriteServerPort(int port)
{
    return WriteServerIniValue(IniKeys::ServerPort, QString::number(port));
}

QString ReadAllowedClients()
{
    return ReadServerIniValue(IniKeys::AllowedClients);
}

TdsServerSettings ReadTdsServerSettings()
{
    TdsServerSettings settings;
    bool isInteger = false;
    const int enabled = ReadServerIniValue(IniKeys::TdsEnabled).toInt(&isInteger);
    // Any non-integer text, an empty value included, leaves the endpoint enabled; only an integer
    // 0 turns it off, so "0" disables it and "no" does not.
    settings.enabled = !isInteger || enabled != 0;
    const int port = ReadServerIniValue(IniKeys::TdsPort).toInt(&isInteger);
    // A port that is not an integer keeps the struct's 1433.
    if (isInteger)
        settings.port = port;
    settings.certificate = ReadServerIniValue(IniKeys::TdsCertificate);
    settings.key = ReadServerIniValue(IniKeys::TdsKey);
    return settings;
}

QString ReadSAPassword()
{
    warnIfExposed();
    return ReadIniValue(GetClientIniFile(), IniKeys::SAPassword.section, IniKeys::SAPassword.key)
        .value_or(QString());
}

bool WriteSAPassword(const QString& password)
{
    return WriteIniValue(GetClientIniFile(), IniKeys::SAPassword.section, IniKeys::SAPassword.key,
                         password, FileAccess::OwnerOnly);
}

bool LoginFileExposed()
{
    const QFileInfo info(GetClientIniFile());
    if (!info.exists())
        return false;
    // Only the group and other read and write bits count; execute bits and the owner's own rights
    // are ignored.
    const auto othersRights = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                              | QFileDevice::ReadOther | QFileDevice::WriteOther;
    return (info.permissions() & othersRights) != 0;
}

QStringList UnreadableSettingsFiles()
{
    QStringList problems;
    // Both files are checked and every problem is collected, so one call reports each unreadable
    // file.
    for (const QString& path : {GetServerIniFile(), GetClientIniFile()})
        if (const std::optional<QString> reason = IniReadProblem(path))
            problems << QStringLiteral("cannot read the settings file %1: %2")
                            .arg(QDir::toNativeSeparators(path), *reason);
    return problems;
}

QList<ServerIniDefault> ServerIniDefaults()
{
    const auto row = [](const IniKey& key, const QString& value) {
        return ServerIniDefault {key.section, key.key, value};
    };
    return {
        row(IniKeys::ServerPort,
            EditionCode == TradeEdition ? QStringLiteral("7813") : QStringLiteral("5198")),
        row(IniKeys::AllowedClients, QString()),
        row(IniKeys::Backend, QStringLiteral("embedded")),
        // With the ODBC backend: the server as its clients name it, "host" or "host,port".
        row(IniKeys::DatabaseServer, QStringLiteral(".")),
        row(IniKeys::TdsPort, QStringLiteral("1433")),
        row(IniKeys::TdsEnabled, QStringLiteral("1")),
        // In the program directory unless a path says otherwise; made at first run.
        row(IniKeys::TdsCertificate, QStringLiteral("TdsServer.crt")),
        row(IniKeys::TdsKey, QStringLiteral("TdsServer.key")),
        row(IniKeys::ScheduleEnabled, QStringLiteral("0")),
        row(IniKeys::ScheduleTime, QStringLiteral("02:00")),
        row(IniKeys::ScheduleAccountSets, QString()),  // every listed account set
        row(IniKeys::ScheduleFolder, QString()),       // the program's "Backup" folder
        row(IniKeys::ScheduleKeep, QStringLiteral("7")),
    };
}

QString ServerIniDefaultOf(const IniKey& key)
{
    // Linear search, case-insensitive on section and key; a key the table does not hold, such as
    // LastRun, gives an empty string.
    for (const ServerIniDefault& entry : ServerIniDefaults())
        if (entry.section.compare(key.section, Qt::CaseInsensitive) == 0
            && entry.key.compare(key.key, Qt::CaseInsensitive) == 0)
            return entry.value;
    return QString();
}

QString ReadServerIniValue(const IniKey& key)
{
    return ReadIniValue(GetServerIniFile(), key.section, key.key).value_or(ServerIniDefaultOf(key));
}

bool WriteServerIniValue(const IniKey& key, const QString& value)
{
    return WriteIniValue(GetServerIniFile(), key.section, key.key, value);
}

bool WriteServerIniDefaultsIfMissing()
{
    const QString path = GetServerIniFile();
    // An existing file is left alone, even one that lacks some keys.
    if (QFileInfo::exists(path))
        return true;
    // Written aside and renamed into place, so a reader never meets half the keys.
    const QString partial = path + QStringLiteral(".part");
    // Removes any .part file left behind, so the defaults are written into an empty file.
    QFile::remove(partial);
    for (const ServerIniDefault& entry : ServerIniDefaults())
        if (!WriteIniValue(partial, entry.section, entry.key, entry.value, FileAccess::OwnerOnly)) {
            QFile::remove(partial);
            return false;
        }
    // A file that appeared meanwhile is kept: rename never replaces one.
    if (!QFile::rename(partial, path))
        QFile::remove(partial);
    // Success means the file exists, whether this call renamed it or another writer's file was
    // already there.
    return QFileInfo::exists(path);
}
