/*
 * The account-set manager dialog. It lays out a grid and eight buttons at fixed places and fills
 * the grid through ReadAccList. Each handler runs one operation and then rereads the list, placing
 * the cursor by KeyID through ReopenAt or by code through ReopenOnCode. Delete and rename act on
 * SelectedRow and ask CheckAdminPassword first. The new-set wizard is a function kept in a static
 * slot that SetNewAccSetOpener fills; while that slot is empty, the New button only reports that
 * the feature is not provided.
 */
#include "accounts/forms/SrvAccManage.h"

#include "accounts/AccountAdmin.h"
#include "accounts/AccountTexts.h"
#include "accounts/forms/AccountGrid.h"
#include "accounts/forms/AdminPasswordPrompt.h"
#include "accounts/forms/PubSeleFundDB.h"
#include "accounts/forms/SrvAutoBackup.h"
#include "accounts/forms/SrvRecycle.h"
#include "common/Prompter.h"
#include "dataaccess/RowSetModel.h"
#include "widgets/FormLook.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

// A function-local static: one opener, created on first use, shared by every manager window.
NewAccSetOpener& newAccSetOpener()
{
    static NewAccSetOpener opener;
    return opener;
}

QPushButton* NewButton(QWidget* parent, const QString& name, const QString& text, int left, int top)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(left, top, 87, 25);
    return button;
}

}  // namespace

void SetNewAccSetOpener(NewAccSetOpener opener)
{
    // Installing an empty function turns the wizard off again, because btnNewClick tests it.
    newAccSetOpener() = std::move(opener);
}

void ShowAccManage(TLinkData& link, QWidget* owner)
{
    // The form lives on the stack: exec blocks until it closes, and the form is destroyed on
    // return.
    TSrvAccManageForm form(link, owner);
    form.exec();
}

TSrvAccManageForm::TSrvAccManageForm(TLinkData& link, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      FLink(link)
{
    setObjectName(QStringLiteral("SrvAccManageForm"));
    setWindowTitle(QStringLiteral("蓝鹊商贸管理系统 - 账套管理"));
    setFont(SongFontPixels(12));
    setFixedSize(460, 303);
    CreateComponents();
    // The tab order needs the widgets, so it comes after CreateComponents.
    SetTabOrder();
    CentreOnScreen(this);
    FormCreate();
    AddAutoBackupAction(this, FLink);  // a context-menu entry: the window keeps its layout
}

void TSrvAccManageForm::CreateComponents()
{
    PanelTop = new QFrame(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelTop->setGeometry(0, 0, 460, 41);
    PanelTop->setFrameShape(QFrame::NoFrame);
    PanelTopCaption = new QLabel(QStringLiteral("账套管理"), PanelTop);
    PanelTopCaption->setFont(LiShuFontPixels(29));
    PanelTopCaption->setAlignment(Qt::AlignCenter);
    PanelTopCaption->setGeometry(0, 0, 460, 41);

    DBGridList = MakeAccountGrid(this, QStringLiteral("qryAccList"));
    DBGridList->setGeometry(8, 48, 441, 161);
    AddAccListColumns(DBGridList);

    btnNew = NewButton(this, QStringLiteral("btnNew"), QStringLiteral("新建账套(&N)"), 10, 224);
    btnImport
        = NewButton(this, QStringLiteral("btnImport"), QStringLiteral("引入账套(&I)"), 127, 224);
    btnBackup
        = NewButton(this, QStringLiteral("btnBackup"), QStringLiteral("备份账套(&B)"), 244, 224);
    btnRestore
        = NewButton(this, QStringLiteral("btnRestore"), QStringLiteral("恢复账套(&R)"), 362, 224);
    btnDelete
        = NewButton(this, QStringLiteral("btnDelete"), QStringLiteral("删除账套(&D)"), 10, 264);
    btnRecycle
        = NewButton(this, QStringLiteral("btnRecycle"), QStringLiteral("账套回收站"), 128, 264);
    btnRename
        = NewButton(this, QStringLiteral("btnRename"), QStringLiteral("账套改名(&G)"), 244, 264);
    btnExit = NewButton(this, QStringLiteral("btnExit"), QStringLiteral("退出(&X)"), 362, 264);

    connect(btnNew, &QPushButton::clicked, this, &TSrvAccManageForm::btnNewClick);
    connect(btnImport, &QPushButton::clicked, this, &TSrvAccManageForm::btnImportClick);
    connect(btnBackup, &QPushButton::clicked, this, &TSrvAccManageForm::btnBackupClick);
    connect(btnRestore, &QPushButton::clicked, this, &TSrvAccManageForm::btnRestoreClick);
    connect(btnDelete, &QPushButton::clicked, this, &TSrvAccManageForm::btnDeleteClick);
    connect(btnRecycle, &QPushButton::clicked, this, &TSrvAccManageForm::btnRecycleClick);
    connect(btnRename, &QPushButton::clicked, this, &TSrvAccManageForm::btnRenameClick);
    connect(btnExit, &QPushButton::clicked, this, &TSrvAccManageForm::btnExitClick);
}

void TSrvAccManageForm::SetTabOrder()
{
    // The panel takes no focus; the rest follow the grid in this order.
    const QList<QWidget*> order = {DBGridList, btnNew,     btnImport, btnBackup, btnRestore,
                                   btnDelete,  btnRecycle, btnExit,   btnRename};
    // Chains each widget to the next: grid, btnNew and so on through btnExit, with btnRename last.
    for (int i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
    DBGridList->setFocus();
}

void TSrvAccManageForm::FormCreate()
{
    RefreshAccList(TKeepPosition::No);
}

void TSrvAccManageForm::RefreshAccList(TKeepPosition KeepPosition)
{
    // The current row is taken before the reread, because ReopenAt replaces the model's rows.
    const std::optional<TAccListRow> current = SelectedRow();
    const qint32 remembered = current ? current->KeyID : 0;
    // A KeyID of 0 means there is no row to return to, so the cursor goes to the first row.
    ReopenAt(KeepPosition == TKeepPosition::Yes ? remembered : 0);
}

void TSrvAccManageForm::ReopenAt(qint32 keyID)
{
    const TAccListRead read = ReadAccList(FLink, TAccListView::Listed);
    // The error is shown, but the grid still gets whatever rows came back.
    if (!read.Result && !read.Result.Message.isEmpty())
        ShowError(read.Result.Message, QStringLiteral("错误"));
    ShowRowsAt(DBGridList, read.Rows, keyID);
}

void TSrvAccManageForm::ReopenOnCode(const QString& code)
{
    const TAccListRead read = ReadAccList(FLink, TAccListView::Listed);
    qint32 keyID = 0;
    // Codes are compared without regard to case, and when several rows match, the last one wins.
    // When none matches, keyID stays 0 and the first row is taken. A failed read is not reported
    // here.
    for (const TAccListRow& row : AccListRows(read.Rows)) {
        if (row.DBName.compare(code, Qt::CaseInsensitive) == 0)
            keyID = row.KeyID;
    }
    ShowRowsAt(DBGridList, read.Rows, keyID);
}

std::optional<TAccListRow> TSrvAccManageForm::SelectedRow() const
{
    const int row = CurrentRow(DBGridList);
    if (row < 0)
        return std::nullopt;
    // The row from CurrentRow is within the rows shown, because -1 has been handled above.
    return AccListRowAt(GridModel(DBGridList)->rowSet(), row);
}

QList<qint32> TSrvAccManageForm::ShownKeyIDs() const
{
    QList<qint32> keys;
    // Keys are collected in grid order, so an index from CurrentRow lines up with them.
    for (const TAccListRow& row : AccListRows(GridModel(DBGridList)->rowSet()))
        keys << row.KeyID;
    return keys;
}

bool TSrvAccManageForm::CheckAdminPassword(const QString& RefusalText)
{
    const std::optional<TAccListRow> row = SelectedRow();
    // With no selected row the answer is false and no password is asked for.
    return row && AskAdminPassword(FLink, row->DBName, RefusalText);
}

// The free function of the same name is reached with ::, because this member hides it. The grid is
// not reread here.
void TSrvAccManageForm::AddAccListRow(const QString& code, const QString& name)
{
    ::AddAccListRow(FLink, code, name);
}

void TSrvAccManageForm::btnNewClick()
{
    // An empty std::function tests false.
    if (!newAccSetOpener()) {
        ShowInfo(QStringLiteral("本版本尚未提供新建账套功能。"), QStringLiteral("提示"));
        return;
    }
    // Only a wizard that ended with OK causes a reread, with the cursor on the first row.
    if (newAccSetOpener()(this))
        RefreshAccList(TKeepPosition::No);
}

void TSrvAccManageForm::btnImportClick()
{
    TPubSeleFundDBForm form(FLink, this);
    if (form.exec() == QDialog::Accepted)
        RefreshAccList(TKeepPosition::No);
}

void TSrvAccManageForm::btnDeleteClick()
{
    const std::optional<TAccListRow> row = SelectedRow();
    if (!row)
        return;
    // The account set in use is refused before any password is asked for.
    if (IsCurrentAccountSet(row->KeyID)) {
        ShowInfo(AccountTexts::CurrentAccountSet, QStringLiteral("提示"));
        return;
    }
    if (!CheckAdminPassword(AccountTexts::RefuseDelete))
        return;
    if (AskYesNo(AccountTexts::AskDelete, QStringLiteral("询问")) != Answer::Yes)
        return;
    // The neighbour is chosen while the row is still shown, so the cursor lands beside the removed
    // row. The result of RecycleAccountSet is not looked at; the reread list shows the outcome.
    const qint32 neighbour = NeighbourKeyID(ShownKeyIDs(), CurrentRow(DBGridList));
    RecycleAccountSet(FLink, row->KeyID);
    ReopenAt(neighbour);
}

void TSrvAccManageForm::btnRecycleClick()
{
    {
        // The inner scope destroys the recycle-bin form before the reread, so whatever was done
        // there shows in the list, with the cursor back on the row it was on.
        TSrvRecycleForm form(FLink, this);
        form.exec();
    }
    RefreshAccList(TKeepPosition::Yes);
}

void TSrvAccManageForm::btnRenameClick()
{
    const std::optional<TAccListRow> row = SelectedRow();
    if (!row || !CheckAdminPassword(AccountTexts::RefuseRename))
        return;
    const QString name = InputText(AccountTexts::RenameCaption, AccountTexts::RenamePrompt,
                                   row->AccName, 0, EmptyAnswer::Refused);
    // An empty answer ends the rename without asking the operator again.
    if (name.isEmpty())
        return;
    if (AskYesNo(AccountTexts::AskRename(name), QStringLiteral("询问")) != Answer::Yes)
        return;
    const TAccountResult result = RenameAccountSet(FLink, row->KeyID, row->DBName, name);
    // The list is reread before any message, so the grid shows the name as stored, success or not,
    // with the cursor kept on the same KeyID.
    ReopenAt(row->KeyID);
    if (result.Error == TAccountError::UserDBUnreachable)
        ShowError(result.Message, QStringLiteral("错误"));
    else if (!result && !result.Message.isEmpty())
        ShowInfo(result.Message, QStringLiteral("提示"));
}

void TSrvAccManageForm::btnExitClick()
{
    // Closes the dialog, so exec in ShowAccManage returns.
    reject();
}
