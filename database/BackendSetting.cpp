#include "database/BackendSetting.h"

#include "common/ConfigFiles.h"
#include "common/IniFile.h"

dataaccess::Backend ReadBackendSetting()
{
    const std::optional<QString> value
        = ReadIniValue(GetServerIniFile(), QStringLiteral("ServerInfo"), QStringLiteral("Backend"));
    return dataaccess::BackendFromName(value.value_or(QString()));
}
