#pragma once
// The automatic-backup schedule, shown and changed by the operator, with what the last pass
// reported. Reached from the main window's tray menu and the manager's context menu, so
// both windows keep their layout.
#include "accounts/BackupSchedule.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class TLinkData;

class TSrvAutoBackupForm : public QDialog {
public:
    // The codes typed are checked against the account list of link.
    explicit TSrvAutoBackupForm(TLinkData& link, QWidget* parent = nullptr);

    void btnOKClick();
    void btnBrowseClick();

private:
    bool CheckCodes(const QStringList& codes);
    bool CheckFolder(const QString& folder);
    void CreateComponents();
    void ShowSchedule(const TBackupSchedule& schedule);
    void ShowLastRun();
    TBackupSchedule EnteredSchedule() const;

    QCheckBox* ckbEnabled;
    QTimeEdit* dtpTime;
    QRadioButton* rbAllSets;
    QRadioButton* rbChosenSets;
    QLineEdit* EditCodes;
    QLineEdit* EditFolder;
    QPushButton* btnBrowse;
    QLabel* LabelNote;
    QLabel* LabelLastRun;
    QSpinBox* SpinEditKeep;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    TLinkData& FLink;
};

// The dialog, modal to owner.
void ShowAutoBackupSettings(TLinkData& link, QWidget* owner);
// Adds "自动备份设置..." to the window's context menu, opening the schedule dialog.
void AddAutoBackupAction(QWidget* window, TLinkData& link);
