#include "BackendSetting.h"

#include "shell/base/ConfigFiles.h"
#include "shell/base/IniFile.h"

dataaccess::Backend ReadBackendSetting()
{
    const std::optional<QString> value =
        ReadIniValue(GetServerIniFile(), QStringLiteral("ServerInfo"), QStringLiteral("Backend"));
    return dataaccess::BackendFromName(value.value_or(QString()));
}
