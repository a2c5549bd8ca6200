#include "accounts/forms/SrvRecycle.h"

#include "accounts/AccountAdmin.h"
#include "accounts/AccountList.h"
#include "accounts/AccountTexts.h"
#include "accounts/AdminConfirmation.h"
#include "accounts/forms/AccountGrid.h"
#include "accounts/forms/AdminPasswordPrompt.h"
#include "common/Prompter.h"
#include "dataaccess/RowSetModel.h"
#include "widgets/FormLook.h"

#include <QFrame>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

namespace {

QPushButton* NewButton(QWidget* parent, const QString& name, const QString& text, int left,
                       QStyle::StandardPixmap picture)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(left, 10, 85, 25);
    QFont font = button->font();
    font.setFamilies(QStringList {QStringLiteral("Terminal")} + font.families());
    button->setFont(font);
    button->setIcon(parent->style()->standardIcon(picture));
    return button;
}

struct TShownRow {
    int Index = -1;
    TAccListRow Row;
    QList<qint32> KeyIDs;
};

std::optional<TShownRow> Selected(QTableView* grid)
{
    const int index = CurrentRow(grid);
    if (index < 0)
        return std::nullopt;
    const dataaccess::RowSet& rows = GridModel(grid)->rowSet();
    TShownRow shown {index, AccListRowAt(rows, index), {}};
    for (const TAccListRow& row : AccListRows(rows))
        shown.KeyIDs << row.KeyID;
    return shown;
}

}  // namespace

TSrvRecycleForm::TSrvRecycleForm(TLinkData& link, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      FLink(link)
{
    setObjectName(QStringLiteral("SrvRecycleForm"));
    setWindowTitle(QStringLiteral("账套回收站"));
    setFont(SongFontPixels(12));
    setFixedSize(461, 255);
    CreateComponents();
    CentreOnScreen(this);
    FormCreate();
}

void TSrvRecycleForm::CreateComponents()
{
    DBGridList = MakeAccountGrid(this, QStringLiteral("qryAccList"));
    DBGridList->setGeometry(0, 0, 461, 255 - 41);
    AddAccListColumns(DBGridList);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 255 - 41, 461, 41);
    Panel1->setFrameShape(QFrame::StyledPanel);
    btnUndo = NewButton(Panel1, QStringLiteral("btnUndo"), QStringLiteral("撤消删除"), 32,
                        QStyle::SP_ArrowBack);
    btnDelete = NewButton(Panel1, QStringLiteral("btnDelete"), QStringLiteral("永久删除"), 176,
                          QStyle::SP_TrashIcon);
    btnExit = NewButton(Panel1, QStringLiteral("btnExit"), QStringLiteral("退出"), 320,
                        QStyle::SP_DialogCloseButton);
    connect(btnUndo, &QPushButton::clicked, this, &TSrvRecycleForm::btnUndoClick);
    connect(btnDelete, &QPushButton::clicked, this, &TSrvRecycleForm::btnDeleteClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TSrvRecycleForm::FormCreate()
{
    ReopenAt(0);
}

void TSrvRecycleForm::ReopenAt(qint32 keyID)
{
    const TAccListRead read = ReadAccList(FLink, TAccListView::Recycled);
    if (!read.Result && !read.Result.Message.isEmpty())
        ShowError(read.Result.Message, QStringLiteral("错误"));
    ShowRowsAt(DBGridList, read.Rows, keyID);
}

bool TSrvRecycleForm::PasswordGiven(const QString& refusalText)
{
    const std::optional<TShownRow> shown = Selected(DBGridList);
    return shown && AskAdminPassword(FLink, shown->Row.DBName, refusalText);
}

void TSrvRecycleForm::btnUndoClick()
{
    const std::optional<TShownRow> shown = Selected(DBGridList);
    if (!shown || !PasswordGiven(AccountTexts::RefuseUndo))
        return;
    const qint32 neighbour = NeighbourKeyID(shown->KeyIDs, shown->Index);
    UndoRecycle(FLink, shown->Row.KeyID);
    ReopenAt(neighbour);
}

void TSrvRecycleForm::btnDeleteClick()
{
    const std::optional<TShownRow> shown = Selected(DBGridList);
    if (!shown)
        return;
    if (!ShowConfirmation(ConfirmPurge(FLink, shown->Row.DBName)))
        return;
    if (AskYesNo(AccountTexts::AskPurge, QStringLiteral("询问")) != Answer::Yes)
        return;
    const qint32 neighbour = NeighbourKeyID(shown->KeyIDs, shown->Index);
    const TAccountResult result = PurgeAccountSet(FLink, shown->Row.KeyID, shown->Row.DBName);
    // The purged row when it is still there (the database could not be dropped), else the
    // neighbour.
    const TAccListRead read = ReadAccList(FLink, TAccListView::Recycled);
    const bool stayed = FindAccListRow(read.Rows, shown->Row.KeyID) >= 0;
    ShowRowsAt(DBGridList, read.Rows, stayed ? shown->Row.KeyID : neighbour);
    if (!result && !result.Message.isEmpty())
        ShowInfo(result.Message, QStringLiteral("提示"));
}
