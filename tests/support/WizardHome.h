#pragma once
// A provisioned program directory (account list, template, sample) for the wizard's tests:
// provisioning takes seconds, so a suite makes one and its tests use different codes.
#include "ProvisionHome.h"
#include "dataaccess/Connection.h"
#include "wizard/NewAccSetParams.h"

#include <QVariant>

class WizardHome : public ProvisionHome {
public:
    WizardHome();

    // Rows of a query on the account-set connection (three-part names reach elsewhere).
    QList<QVariantList> rows(const QString& sql);
    QVariant value(const QString& sql);
    bool listed(const QString& code);
    bool databaseExists(const QString& code);
};

// Parameters that pass every page check, for a code.
NewAccSetParams ValidParams(const QString& code);
