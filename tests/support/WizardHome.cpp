#include "WizardHome.h"

#include "database/Provisioning.h"

#include <stdexcept>

WizardHome::WizardHome()
{
    if (!ProvisionSystemDatabases(link()))
        throw std::runtime_error("provisioning failed");
}

QList<QVariantList> WizardHome::rows(const QString& sql)
{
    return link().UserDB().query(sql).rows();
}

QVariant WizardHome::value(const QString& sql)
{
    return link().UserDB().query(sql).firstValue();
}

bool WizardHome::listed(const QString& code)
{
    return scalar(QStringLiteral("QMXSMAccList"),
                  QStringLiteral("select count(*) from AccList where DBName='%1'").arg(code))
           > 0;
}

bool WizardHome::databaseExists(const QString& code)
{
    return databases().contains(QStringLiteral("QMXSM_") + code, Qt::CaseInsensitive);
}

NewAccSetParams ValidParams(const QString& code)
{
    NewAccSetParams p;
    p.Code = code;
    p.Name = QStringLiteral("账套") + code;
    p.Corp.Name = QStringLiteral("测试公司");
    p.StartYear = 2024;
    p.StartMonth = 3;
    return p;
}
