// Backup and restore of the manager. Until they are built, their buttons say so.
#include "accounts/forms/SrvAccManage.h"

#include "common/Prompter.h"

void TSrvAccManageForm::btnBackupClick()
{
    ShowInfo(QStringLiteral("本版本尚未提供备份账套功能。"), QStringLiteral("提示"));
}

void TSrvAccManageForm::btnRestoreClick()
{
    ShowInfo(QStringLiteral("本版本尚未提供恢复账套功能。"), QStringLiteral("提示"));
}

QString TSrvAccManageForm::ResolveRestoreCode(const QString&)
{
    return {};
}

bool TSrvAccManageForm::RestoreFromBackup(const QString&, const QString&, const QString&,
                                          const QString&, const QString&, const QString&)
{
    return false;
}
