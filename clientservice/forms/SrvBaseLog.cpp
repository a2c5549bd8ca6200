/*
 * Builds the shared log dialog: a header panel, a read-only grid over a RowSetModel that selects
 * whole rows, and an exit panel, with Ctrl+F searching the rows. Each show that is not spontaneous
 * centres the dialog, lets the subclass reload through RefreshLog, then rebuilds the columns from
 * ClientLogColumns. Time columns get a delegate that formats to the second and a width no narrower
 * than the widest time.
 */
#include "clientservice/forms/SrvBaseLog.h"

#include "clientservice/ClientLogQueries.h"
#include "dataaccess/RowSetModel.h"
#include "widgets/ColumnFitter.h"
#include "widgets/FormLook.h"
#include "common/Prompter.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kPanelHeight = 41;
constexpr int kCellPadding = 12;
constexpr int kLongestFind = 255;  // the cell's margins and the grid line

// Times to the second, as an operator reads them.
class LogTimeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale&) const override
    {
        return LogTimeText(value);
    }
};

QFrame* MakePanel(QWidget* parent, const QString& name)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFixedHeight(kPanelHeight);
    panel->setFrameShape(QFrame::StyledPanel);
    return panel;
}

void SetupGrid(QTableView* grid)
{
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setShowGrid(true);
    grid->verticalHeader()->setVisible(true);
    grid->setFrameShape(QFrame::NoFrame);
    QHeaderView* titles = grid->horizontalHeader();
    titles->setDefaultAlignment(Qt::AlignCenter);
    titles->setSectionsClickable(false);
    // Titles do not sort on click, and columns can be resized by hand starting from the widths
    // SetupColumns sets.
    titles->setSectionResizeMode(QHeaderView::Interactive);
}

}  // namespace

TSrvBaseLogForm::TSrvBaseLogForm(dataaccess::Connection* accList, QWidget* parent)
    : QDialog(parent),
      accList_(accList)
{
    setObjectName(QStringLiteral("SrvBaseLogForm"));
    setWindowTitle(QStringLiteral("客户端登录日志"));
    resize(752, 438);
    setFont(SongFontPixels(12));

    Panel1 = MakePanel(this, QStringLiteral("Panel1"));
    DBGridClientLog = new QTableView(this);
    DBGridClientLog->setObjectName(QStringLiteral("DBGridClientLog"));
    SetupGrid(DBGridClientLog);
    qryClientLog = new dataaccess::RowSetModel(this);
    qryClientLog->setObjectName(QStringLiteral("qryClientLog"));
    DBGridClientLog->setModel(qryClientLog);
    // Parented to the grid, which deletes it; SetupColumns assigns it to the time columns only.
    timeDelegate_ = new LogTimeDelegate(DBGridClientLog);

    Panel2 = MakePanel(this, QStringLiteral("Panel2"));
    btnExit = new QPushButton(QStringLiteral("退出(&X)"), Panel2);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    auto* bottom = new QHBoxLayout(Panel2);
    bottom->addStretch();
    bottom->addWidget(btnExit);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setObjectName(QStringLiteral("FindShortcut"));
    connect(find, &QShortcut::activated, this, &TSrvBaseLogForm::FindInLog);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    // Stretch 1 gives the grid all the height the two fixed-height panels leave.
    layout->addWidget(DBGridClientLog, 1);
    layout->addWidget(Panel2);
}

void TSrvBaseLogForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window, so the
    // rows are read only when the program shows the dialog.
    if (!event->spontaneous())
        FormShow();
}

void TSrvBaseLogForm::FormShow()
{
    CentreOnScreen(this);
    // RefreshLog is virtual, so the subclass's query runs here; the base's does nothing.
    RefreshLog();
    SetupColumns();
}

void TSrvBaseLogForm::SetupColumns()
{
    qryClientLog->clearColumns();
    // Both the model's columns and the grid's design widths are reset, so calling this again does
    // not pile up columns.
    ClearDesignColumnWidths(DBGridClientLog);
    const QList<LogColumn> columns = ClientLogColumns();
    for (const LogColumn& column : columns)
        qryClientLog->addColumn(column.field, column.title);
    // A time column is at least as wide as a whole time in the grid's font.
    const int timeWidth
        = DBGridClientLog->fontMetrics().horizontalAdvance(WidestLogTime()) + kCellPadding;
    for (int i = 0; i < columns.size(); ++i) {
        const bool time = IsTimeColumn(columns[i].field);
        // Other columns get nullptr, which drops any delegate the column held before, so the grid
        // draws them the default way.
        DBGridClientLog->setItemDelegateForColumn(i, time ? timeDelegate_ : nullptr);
        SetDesignColumnWidth(DBGridClientLog, i,
                             time ? std::max(columns[i].width, timeWidth) : columns[i].width);
    }
}

void TSrvBaseLogForm::ShowRows(dataaccess::RowSet rows)
{
    qryClientLog->setRowSet(std::move(rows));
}

void TSrvBaseLogForm::FindInLog()
{
    const QString text = InputText(QStringLiteral("查找"), QStringLiteral("查找内容："), lastFind_,
                                   kLongestFind, EmptyAnswer::Refused);
    // An empty text ends the search and leaves lastFind_ as it was.
    if (text.isEmpty())
        return;
    lastFind_ = text;
    const QModelIndex current = DBGridClientLog->currentIndex();
    // The search starts from the current row, or from -1 when there is none, as FindLogRow takes
    // it; a negative result means no row matched.
    const int row
        = FindLogRow(qryClientLog->rowSet(), text, current.isValid() ? current.row() : -1);
    if (row < 0) {
        ShowInfo(QStringLiteral("没有找到“") + text + QStringLiteral("”。"),
                 QStringLiteral("提示"));
        return;
    }
    DBGridClientLog->selectRow(row);
    DBGridClientLog->scrollTo(qryClientLog->index(row, 0));
}

void TSrvBaseLogForm::ShowNoAccList()
{
    ShowInfo(QStringLiteral("账套列表数据库尚未打开，不能显示登录记录。"), QStringLiteral("提示"));
}

void TSrvBaseLogForm::ShowLoadError(const QString& text)
{
    ShowError(text, QStringLiteral("错误"));
}
