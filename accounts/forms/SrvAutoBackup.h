#pragma once
// The automatic-backup schedule, shown and changed by the operator. Reached from the
// manager's context menu, so the manager keeps its layout.
#include "accounts/BackupSchedule.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

class TSrvAutoBackupForm : public QDialog {
public:
    explicit TSrvAutoBackupForm(QWidget* parent = nullptr);

    void btnOKClick();

private:
    void CreateComponents();
    void ShowSchedule(const TBackupSchedule& schedule);
    TBackupSchedule EnteredSchedule() const;

    QCheckBox* ckbEnabled;
    QTimeEdit* dtpTime;
    QRadioButton* rbAllSets;
    QRadioButton* rbChosenSets;
    QLineEdit* EditCodes;
    QLineEdit* EditFolder;
    QSpinBox* SpinEditKeep;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// Adds "自动备份设置..." to the window's context menu, opening the schedule dialog.
void AddAutoBackupAction(QWidget* window);
