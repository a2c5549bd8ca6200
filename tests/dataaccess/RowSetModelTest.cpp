#include "dataaccess/RowSetModel.h"

#include <gtest/gtest.h>

using namespace dataaccess;

TEST(RowSetModel, ShowsEveryColumnUnderItsNameWithNullAsEmpty)
{
    RowSetModel model;
    model.setRowSet(RowSet({"KeyID", "Name"}, {{1, "a"}, {2, QVariant()}}));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "a");
    const QVariant nullCell = model.data(model.index(1, 1));
    EXPECT_TRUE(nullCell.isValid());
    EXPECT_EQ(nullCell.toString(), "");
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::EditRole).isValid());
}

TEST(RowSetModel, ChosenColumnsFollowTheirOrderAndCaptions)
{
    RowSetModel model;
    model.setRowSet(RowSet({"KeyID", "Name", "HostName"}, {{7, "n", "h"}}));
    EXPECT_EQ(model.addColumn("HostName", "机器名"), 0);
    EXPECT_EQ(model.addColumn("keyid", "序号"), 1);
    EXPECT_EQ(model.addColumn("Missing", "无"), 2);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "机器名");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignCenter);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "h");
    EXPECT_EQ(model.data(model.index(0, 1)).toInt(), 7);
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "");
    model.clearColumns();
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "HostName");
}
