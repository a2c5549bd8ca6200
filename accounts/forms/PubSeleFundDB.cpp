/*
 * The attach dialog. FormCreate fills the grid with the databases ReadAttachable offers.
 * btnOkClick hands the chosen row's DBName to AttachAccountSet, then either ends with accept or
 * shows a message and stays open. The caller learns of a possible change only through Accepted.
 */
#include "accounts/forms/PubSeleFundDB.h"

#include "accounts/AccountAttach.h"
#include "accounts/AccountTexts.h"
#include "accounts/forms/AccountGrid.h"
#include "common/Prompter.h"
#include "dataaccess/RowSetModel.h"
#include "widgets/FormLook.h"
#include "widgets/GridColumn.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

namespace {

// The outer size 286 x 318 less a dialog frame and its title bar.
constexpr int kClientWidth = 278;
constexpr int kClientHeight = 291;

}  // namespace

TPubSeleFundDBForm::TPubSeleFundDBForm(TLinkData& link, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      FLink(link)
{
    setObjectName(QStringLiteral("PubSeleFundDBForm"));
    setWindowTitle(QStringLiteral("选择账套"));
    setFont(SongFontPixels(12));
    setFixedSize(kClientWidth, kClientHeight);
    CreateComponents();
    // Centring comes after setFixedSize and CreateComponents, so it uses the final size.
    CentreOnScreen(this);
    // The list is read last, once the grid exists.
    FormCreate();
}

void TPubSeleFundDBForm::CreateComponents()
{
    Label2 = new QLabel(QStringLiteral("选择要引入的账套："), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(26, 16, 108, 12);
    DBGridList = MakeAccountGrid(this, QStringLiteral("qryList"));
    DBGridList->setGeometry(23, 43, 229, 175);
    AddGridColumn(DBGridList, QStringLiteral("DBName"), QStringLiteral("账套代号"), 160, false);
    btnOk = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                            QStringLiteral("确定(&O)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(26, 245, 81, 24);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(165, 244, 81, 24);
    connect(btnOk, &QPushButton::clicked, this, &TPubSeleFundDBForm::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TPubSeleFundDBForm::FormCreate()
{
    const TAttachableRead read = ReadAttachable(FLink);
    // A failed read is shown only when it carries a message. In either case the grid gets whatever
    // rows the read holds.
    if (!read.Result && !read.Result.Message.isEmpty())
        ShowError(read.Result.Message, QStringLiteral("错误"));
    GridModel(DBGridList)->setRowSet(read.Rows);
    // On an empty list this selects nothing, and OK then finds no row and returns.
    SelectRow(DBGridList, 0);
}

void TPubSeleFundDBForm::btnOkClick()
{
    const int row = CurrentRow(DBGridList);
    // -1 comes only from an empty grid, so there is nothing to attach.
    if (row < 0)
        return;
    const QString code = GridModel(DBGridList)->rowSet().fieldText(row, QStringLiteral("DBName"));
    const TAttachResult result = AttachAccountSet(FLink, code);
    // Success, a failed statement and a lost connection all close the dialog with OK.
    switch (result.Result.Error) {
    case TAccountError::None:
    case TAccountError::StatementFailed:  // the manager's re-read list shows what happened
    case TAccountError::NotConnected:
        accept();
        return;
    case TAccountError::UserDBUnreachable:
        // After this error, the break still leads on to the information message below, so the
        // operator sees both.
        ShowError(AccountTexts::ConnectFailed, QStringLiteral("错误"));
        break;
    default:
        break;
    }
    // The refusal the operation gives: a creation cut short has a text of its own.
    ShowInfo(result.Result.Message.isEmpty() ? AccountTexts::NotAccountSet : result.Result.Message,
             QStringLiteral("提示"));
}
