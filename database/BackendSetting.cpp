#include "database/BackendSetting.h"

#include "common/ConfigFiles.h"

dataaccess::Backend ReadBackendSetting()
{
    return dataaccess::BackendFromName(ReadServerIniValue(IniKeys::Backend));
}
