#pragma once
// The account-set manager: the listed account sets and the way to every change of them.
// Opened modally by the main window while the client service is stopped.
#include "accounts/AccountList.h"

#include <QDialog>
#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;
class QTableView;
class TLinkData;

// Opens the new-account-set wizard over the owner; true when it ended with OK. Installed by
// whoever provides the wizard.
using NewAccSetOpener = std::function<bool(QWidget* owner)>;
void SetNewAccSetOpener(NewAccSetOpener opener);

// Shows the manager modally over owner.
void ShowAccManage(TLinkData& link, QWidget* owner);

enum class TKeepPosition { No, Yes };

class TSrvAccManageForm : public QDialog {
    Q_OBJECT
public:
    explicit TSrvAccManageForm(TLinkData& link, QWidget* parent = nullptr);

    void btnNewClick();
    void btnImportClick();
    void btnBackupClick();
    void btnRestoreClick();
    void btnDeleteClick();
    void btnRecycleClick();
    void btnRenameClick();
    void btnExitClick();

    // Reads the list afresh; with KeepPosition the cursor returns to the row it was on.
    void RefreshAccList(TKeepPosition KeepPosition);
    // The selected account set's administrator password; RefusalText follows the common
    // lead when it is wrong.
    bool CheckAdminPassword(const QString& RefusalText);
    void AddAccListRow(const QString& code, const QString& name);

    // The selected row, nothing when the list is empty.
    std::optional<TAccListRow> SelectedRow() const;
    // Reads the list afresh with the cursor on the row of this code (else the first row).
    void ReopenOnCode(const QString& code);
    TLinkData& Link() { return FLink; }

private:
    void CreateComponents();
    void SetTabOrder();
    void FormCreate();
    void ReopenAt(qint32 keyID);
    QList<qint32> ShownKeyIDs() const;

    TLinkData& FLink;
    QFrame* PanelTop;
    QLabel* PanelTopCaption;
    QTableView* DBGridList;
    QPushButton* btnNew;
    QPushButton* btnImport;
    QPushButton* btnBackup;
    QPushButton* btnRestore;
    QPushButton* btnDelete;
    QPushButton* btnRecycle;
    QPushButton* btnRename;
    QPushButton* btnExit;
};
