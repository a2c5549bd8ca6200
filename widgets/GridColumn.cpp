/*
 * Adds a model column to a grid through its RowSetModel and sets its design width. A grid over any
 * other model, or a null grid, is left untouched and gives -1.
 */
#include "widgets/GridColumn.h"

#include "dataaccess/RowSetModel.h"
#include "widgets/ColumnFitter.h"

#include <QHeaderView>
#include <QTableView>

int AddGridColumn(QTableView* grid, const QString& fieldName, const QString& caption, int width,
                  bool titleButton)
{
    auto* model = grid ? qobject_cast<dataaccess::RowSetModel*>(grid->model()) : nullptr;
    if (!model)
        return -1;
    const int column = model->addColumn(fieldName, caption);
    SetDesignColumnWidth(grid, column, width);
    grid->horizontalHeader()->setSectionsClickable(titleButton);
    return column;
}
