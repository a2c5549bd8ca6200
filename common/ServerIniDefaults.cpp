#include "common/ServerIniDefaults.h"

#include "common/ConfigFiles.h"
#include "common/IniFile.h"
#include "common/ProgramValues.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString ServerInfo = QStringLiteral("ServerInfo");
const QString TdsServer = QStringLiteral("TdsServer");

constexpr int TradeEdition = 1;

}  // namespace

QList<ServerIniDefault> ServerIniDefaults()
{
    return {
        {ServerInfo, QStringLiteral("ServerPort"),
         EditionCode == TradeEdition ? QStringLiteral("7813") : QStringLiteral("5198")},
        {ServerInfo, QStringLiteral("AllowedClients"), QString()},
        {ServerInfo, QStringLiteral("Backend"), QStringLiteral("embedded")},
        {TdsServer, QStringLiteral("Port"), QStringLiteral("1433")},
        {TdsServer, QStringLiteral("Enabled"), QStringLiteral("1")},
        // In the program directory unless a path says otherwise; made at first run.
        {TdsServer, QStringLiteral("Certificate"), QStringLiteral("TdsServer.crt")},
        {TdsServer, QStringLiteral("Key"), QStringLiteral("TdsServer.key")},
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
    // Written aside and renamed into place, so a reader never meets half the keys.
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    for (const ServerIniDefault& entry : ServerIniDefaults())
        if (!WriteIniValue(partial, entry.section, entry.key, entry.value, FileAccess::OwnerOnly)) {
            QFile::remove(partial);
            return false;
        }
    // A file that appeared meanwhile is kept: rename never replaces one.
    if (!QFile::rename(partial, path))
        QFile::remove(partial);
    return QFileInfo::exists(path);
}
