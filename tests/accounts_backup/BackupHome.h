#pragma once
// A provisioned program directory (the sample account set "Sample" listed) for backup and
// restore: helpers to add account sets, read their rows and look at the account list.
#include "ProvisionHome.h"

#include <QString>

class BackupHome : public ProvisionHome {
public:
    BackupHome();

    // A copy of the sample account set as database QMXSM_code holding one row of T_Marker with
    // the given text, its "AccSetName" option set to name (none when empty), and its row in
    // the account list with delFlag (none when negative).
    void addAccountSet(const QString& code, const QString& name, const QString& marker,
                       int delFlag = 0);
    // The text of T_Marker in QMXSM_code, or empty when it cannot be read.
    QString marker(const QString& code) const;
    void setMarker(const QString& code, const QString& marker) const;
    // "name|DelFlag" of the code's row in the account list, or empty when none.
    QString accListRow(const QString& code) const;
    int accListRows(const QString& code) const;
    QString adminPassword(const QString& code);
    QString backupFolder() const;
};
