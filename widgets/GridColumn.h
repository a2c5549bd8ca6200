#pragma once
// Columns of a grid over a RowSetModel.
#include <QString>

class QTableView;

// Shows the field fieldName of the grid's RowSetModel as a new column with a centred
// caption and the given width. titleButton makes the column titles clickable. The new
// column's index, or -1 when the grid has no RowSetModel.
int AddGridColumn(QTableView* grid, const QString& fieldName, const QString& caption, int width,
                  bool titleButton);
