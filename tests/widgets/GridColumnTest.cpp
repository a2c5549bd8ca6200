/*
 * Checks that columns are added to a grid from its row-set model by field name, with a caption and
 * a design width, and that design widths are stretched to fill the space without ever going below
 * design. It also checks that a shown grid keeps its columns filling the viewport as it is
 * resized, and returns to the design widths when the grid is too narrow.
 */
#include "widgets/GridColumn.h"
#include "dataaccess/RowSetModel.h"
#include "widgets/ColumnFitter.h"

#include <QCoreApplication>

#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

TEST(AddGridColumn, AddsACaptionedColumnOfTheRowSetModel)
{
    QTableView grid;
    dataaccess::RowSetModel model;
    model.setRowSet(dataaccess::RowSet({"HostName", "Port"}, {{"pc1", 5198}}));
    grid.setModel(&model);
    // The return value is the new column's index, given in the order columns are added, not the
    // order of the row set's fields.
    EXPECT_EQ(AddGridColumn(&grid, "Port", "端口", 60, true), 0);
    EXPECT_EQ(AddGridColumn(&grid, "HostName", "机器名", 120, false), 1);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "机器名");
    EXPECT_EQ(grid.columnWidth(0), 60);
    EXPECT_EQ(grid.columnWidth(1), 120);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "pc1");

    // A model that is not a RowSetModel, or a null grid, gives -1.
    QStandardItemModel other;
    grid.setModel(&other);
    EXPECT_EQ(AddGridColumn(&grid, "Port", "端口", 60, true), -1);
    EXPECT_EQ(AddGridColumn(nullptr, "Port", "端口", 60, true), -1);
}

TEST(FittedColumnWidths, ShareTheWidthByDesignAndNeverCut)
{
    struct Case {
        QList<int> design;
        int available;
        QList<int> fitted;
    } cases[] = {
        {{100, 200}, 600, {200, 400}},
        {{117, 235}, 441, {146, 295}},  // the rounding goes to the last column
        {{100, 200}, 300, {100, 200}},
        {{100, 200}, 120, {100, 200}},  // too narrow: the design stays and the grid scrolls
        {{}, 500, {}},
        {{0, 0}, 500, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FittedColumnWidths(c.design, c.available), c.fitted) << c.available;
}

TEST(AddGridColumn, ColumnsFillTheGridAsItChangesSize)
{
    QTableView grid;
    dataaccess::RowSetModel model;
    model.setRowSet(dataaccess::RowSet({"HostName", "Port"}, {{"pc1", 5198}}));
    grid.setModel(&model);
    AddGridColumn(&grid, "Port", "端口", 60, false);
    AddGridColumn(&grid, "HostName", "机器名", 120, false);
    grid.resize(500, 200);
    grid.show();
    const auto filled = [&] { return grid.columnWidth(0) + grid.columnWidth(1); };
    EXPECT_EQ(filled(), grid.viewport()->width());
    // The design ratio of 120 to 60 is kept within 2 pixels of rounding.
    EXPECT_NEAR(grid.columnWidth(1), 2 * grid.columnWidth(0), 2);

    grid.resize(800, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(filled(), grid.viewport()->width());

    // 100 is less than the 180 of design, so the columns go back to exactly 60 and 120.
    grid.resize(100, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.columnWidth(0), 60);
    EXPECT_EQ(grid.columnWidth(1), 120);
}
