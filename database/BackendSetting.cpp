/*
 * Reads the backend choice from the server INI file and derives from it the server name that the
 * program's own connections use.
 */
#include "database/BackendSetting.h"

#include "common/ConfigFiles.h"

dataaccess::Backend ReadBackendSetting()
{
    return dataaccess::BackendFromName(ReadServerIniValue(IniKeys::Backend));
}

QString DatabaseServerName()
{
    const QString local = QStringLiteral(".");
    if (ReadBackendSetting() != dataaccess::Backend::Odbc)
        return local;
    const QString name = ReadServerIniValue(IniKeys::DatabaseServer).trimmed();
    // A name that is blank after trimming falls back to ".", the same as the embedded backend.
    return name.isEmpty() ? local : name;
}
