#pragma once
// The grid the account-set windows share: whole rows selected, selection always shown, flat,
// titles centred, over a read-only model of the rows.
#include "dataaccess/Connection.h"

#include <QString>

class QTableView;
class QWidget;
namespace dataaccess {
class RowSetModel;
}

// A grid named DBGridList over a model named modelName.
QTableView* MakeAccountGrid(QWidget* parent, const QString& modelName);
dataaccess::RowSetModel* GridModel(QTableView* grid);
// The columns 账套代号 (117) and 账套名称 (235) of the manager and the recycle bin.
void AddAccListColumns(QTableView* grid);

// The selected row, or -1 when the grid is empty.
int CurrentRow(QTableView* grid);
void SelectRow(QTableView* grid, int row);
// Shows the rows with the cursor on the row with this KeyID, else on the first row.
void ShowRowsAt(QTableView* grid, dataaccess::RowSet rows, qint32 keyID);
