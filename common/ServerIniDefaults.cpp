#include "common/ServerIniDefaults.h"

#include "common/ConfigFiles.h"
#include "common/IniFile.h"
#include "common/ProgramValues.h"

#include <QFileInfo>

namespace {

const QString ServerInfo = QStringLiteral("ServerInfo");
const QString TdsServer = QStringLiteral("TdsServer");

constexpr int TradeEdition = 1;

}  // namespace

QList<ServerIniDefault> ServerIniDefaults()
{
    return {
        {ServerInfo, QStringLiteral("ServerPort"), EditionCode == TradeEdition ? QStringLiteral("7813") : QStringLiteral("5198")},
        {ServerInfo, QStringLiteral("AllowedClients"), QString()},
        {ServerInfo, QStringLiteral("Backend"), QStringLiteral("embedded")},
        {TdsServer, QStringLiteral("Port"), QStringLiteral("1433")},
        {TdsServer, QStringLiteral("Enabled"), QStringLiteral("1")},
    };
}

QString ServerIniDefaultOf(const QString& section, const QString& key)
{
    for (const ServerIniDefault& entry : ServerIniDefaults())
        if (entry.section.compare(section, Qt::CaseInsensitive) == 0
            && entry.key.compare(key, Qt::CaseInsensitive) == 0)
            return entry.value;
    return QString();
}

bool WriteServerIniDefaultsIfMissing()
{
    const QString path = GetServerIniFile();
    if (QFileInfo::exists(path))
        return true;
    for (const ServerIniDefault& entry : ServerIniDefaults())
        if (!WriteIniValue(path, entry.section, entry.key, entry.value, FileAccess::OwnerOnly))
            return false;
    return true;
}
