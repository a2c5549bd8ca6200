#include "common/ConfigFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QDebug>

#include "common/IniFile.h"
#include "common/ProgramHome.h"
#include "common/ProgramValues.h"
#include "common/ServerIniDefaults.h"

namespace {

const QString ServerSection = QStringLiteral("ServerInfo");
const QString PortKey = QStringLiteral("ServerPort");
const QString AllowedClientsKey = QStringLiteral("AllowedClients");
const QString LoginSection = QStringLiteral("LoginInfo");
const QString PasswordKey = QStringLiteral("SAPassword");

constexpr int FinanceTradeEdition = 51;

QString loginFileName()
{
    const bool financeTrade = EditionCode == FinanceTradeEdition;
    if (IsServerMode)
        return financeTrade ? QStringLiteral("QMXCMC.ini") : QStringLiteral("QMXSMC.ini");
    return financeTrade ? QStringLiteral("QMXCM.ini") : QStringLiteral("QMXSM.ini");
}

void warnIfExposed()
{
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
    return ServerIniDefaultOf(ServerSection, PortKey).toInt();
}

int ReadServerPort()
{
    const auto stored = ReadIniValue(GetServerIniFile(), ServerSection, PortKey);
    if (!stored)
        return DefaultServerPort();
    bool isInteger = false;
    const int port = stored->toInt(&isInteger, 10);
    return isInteger ? port : DefaultServerPort();
}

bool WriteServerPort(int port)
{
    return WriteIniValue(GetServerIniFile(), ServerSection, PortKey, QString::number(port));
}

QString ReadAllowedClients()
{
    return ReadIniValue(GetServerIniFile(), ServerSection, AllowedClientsKey).value_or(QString());
}

TdsServerSettings ReadTdsServerSettings()
{
    const QString file = GetServerIniFile();
    const QString section = QStringLiteral("TdsServer");
    TdsServerSettings settings;
    bool isInteger = false;
    const auto value = [&](const QString& key) {
        return ReadIniValue(file, section, key).value_or(ServerIniDefaultOf(section, key));
    };
    const int enabled = value(QStringLiteral("Enabled")).toInt(&isInteger);
    settings.enabled = !isInteger || enabled != 0;
    const int port = value(QStringLiteral("Port")).toInt(&isInteger);
    if (isInteger)
        settings.port = port;
    settings.certificate = value(QStringLiteral("Certificate"));
    settings.key = value(QStringLiteral("Key"));
    return settings;
}

QString ReadSAPassword()
{
    warnIfExposed();
    return ReadIniValue(GetClientIniFile(), LoginSection, PasswordKey).value_or(QString());
}

bool WriteSAPassword(const QString& password)
{
    return WriteIniValue(GetClientIniFile(), LoginSection, PasswordKey, password,
                         FileAccess::OwnerOnly);
}

bool LoginFileExposed()
{
    const QFileInfo info(GetClientIniFile());
    if (!info.exists())
        return false;
    const auto othersRights = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                              | QFileDevice::ReadOther | QFileDevice::WriteOther;
    return (info.permissions() & othersRights) != 0;
}

QStringList UnreadableSettingsFiles()
{
    QStringList problems;
    for (const QString& path : {GetServerIniFile(), GetClientIniFile()})
        if (const std::optional<QString> reason = IniReadProblem(path))
            problems << QStringLiteral("cannot read the settings file %1: %2")
                            .arg(QDir::toNativeSeparators(path), *reason);
    return problems;
}
