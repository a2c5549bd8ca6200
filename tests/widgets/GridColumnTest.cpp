#include "widgets/GridColumn.h"
#include "dataaccess/RowSetModel.h"

#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

TEST(AddGridColumn, AddsACaptionedColumnOfTheRowSetModel)
{
    QTableView grid;
    dataaccess::RowSetModel model;
    model.setRowSet(dataaccess::RowSet({"HostName", "Port"}, {{"pc1", 5198}}));
    grid.setModel(&model);
    EXPECT_EQ(AddGridColumn(&grid, "Port", "端口", 60, true), 0);
    EXPECT_EQ(AddGridColumn(&grid, "HostName", "机器名", 120, false), 1);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "机器名");
    EXPECT_EQ(grid.columnWidth(0), 60);
    EXPECT_EQ(grid.columnWidth(1), 120);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "pc1");

    QStandardItemModel other;
    grid.setModel(&other);
    EXPECT_EQ(AddGridColumn(&grid, "Port", "端口", 60, true), -1);
    EXPECT_EQ(AddGridColumn(nullptr, "Port", "端口", 60, true), -1);
}
