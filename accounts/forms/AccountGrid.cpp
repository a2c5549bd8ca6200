/*
 * Builds and drives the read-only account grids. MakeAccountGrid creates the view together with
 * its RowSetModel, and every other function here reaches that model again through GridModel, so
 * they work only on grids made by MakeAccountGrid. CurrentRow and SelectRow keep the cursor within
 * the rows, and ShowRowsAt swaps in a new row set and then places the cursor.
 */
#include "accounts/forms/AccountGrid.h"

#include "accounts/AccountList.h"
#include "dataaccess/RowSetModel.h"
#include "widgets/GridColumn.h"

#include <QHeaderView>
#include <QTableView>

QTableView* MakeAccountGrid(QWidget* parent, const QString& modelName)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QStringLiteral("DBGridList"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setFrameShape(QFrame::NoFrame);
    grid->verticalHeader()->setVisible(false);
    QHeaderView* titles = grid->horizontalHeader();
    titles->setDefaultAlignment(Qt::AlignCenter);
    // The selection keeps its colour when the grid loses the focus.
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    grid->setPalette(palette);
    // The model is parented to the grid, so it is destroyed along with it.
    auto* model = new dataaccess::RowSetModel(grid);
    model->setObjectName(modelName);
    grid->setModel(model);
    return grid;
}

dataaccess::RowSetModel* GridModel(QTableView* grid)
{
    // qobject_cast gives null when the model is not a RowSetModel, and the callers dereference the
    // result at once.
    return qobject_cast<dataaccess::RowSetModel*>(grid->model());
}

void AddAccListColumns(QTableView* grid)
{
    AddGridColumn(grid, QStringLiteral("DBName"), QStringLiteral("账套代号"), 117, false);
    AddGridColumn(grid, QStringLiteral("AccName"), QStringLiteral("账套名称"), 235, false);
    grid->setAlternatingRowColors(true);
}

int CurrentRow(QTableView* grid)
{
    // An empty model answers -1 before the current index is looked at.
    if (GridModel(grid)->rowCount() == 0)
        return -1;
    const int row = grid->currentIndex().row();
    // A filled grid with no current index (row -1) counts as being on its first row. With three
    // rows and no cursor, the answer is 0.
    return row < 0 ? 0 : row;
}

void SelectRow(QTableView* grid, int row)
{
    // Out-of-range rows are ignored and the cursor stays where it was. This includes the -1 of an
    // empty grid.
    if (row < 0 || row >= GridModel(grid)->rowCount())
        return;
    grid->setCurrentIndex(GridModel(grid)->index(row, 0));
    grid->selectRow(row);
}

void ShowRowsAt(QTableView* grid, dataaccess::RowSet rows, qint32 keyID)
{
    // The KeyID is searched for before the rows are moved into the model. A KeyID of 0 or less, or
    // one that is not found, puts the cursor on row 0, which does nothing on an empty set.
    const int found = keyID > 0 ? FindAccListRow(rows, keyID) : -1;
    GridModel(grid)->setRowSet(std::move(rows));
    SelectRow(grid, found < 0 ? 0 : found);
}
