#include "dataaccess/Connection.h"

#include <gtest/gtest.h>

using namespace dataaccess;

namespace {

RowSet sample()
{
    return RowSet({"KeyID", "Name", "TxtValue"}, {{1, "AccSetName", "Books"},
                                                  {2, "StartYear", QVariant()},
                                                  {3, "Rate", "12.5"},
                                                  {4, "Count", "abc"}});
}

}  // namespace

TEST(RowSet, FieldsByNameReadNullAsEmptyOrZero)
{
    const RowSet rs = sample();
    EXPECT_EQ(rs.columnIndex("txtvalue"), 2);
    EXPECT_EQ(rs.columnIndex("Missing"), -1);
    EXPECT_EQ(rs.fieldText(0, "TxtValue"), "Books");
    EXPECT_EQ(rs.fieldText(1, "TxtValue"), "");
    EXPECT_EQ(rs.fieldInt(1, "TxtValue"), 0);
    EXPECT_EQ(rs.fieldInt(2, "TxtValue"), 12);
    EXPECT_EQ(rs.fieldInt(3, "TxtValue"), 0);
    EXPECT_EQ(rs.fieldInt(0, "keyid"), 1);
    EXPECT_EQ(rs.fieldText(9, "Name"), "");
    EXPECT_EQ(rs.firstValue().toInt(), 1);
    EXPECT_TRUE(RowSet().firstValue().isNull());
}

TEST(RowSet, LocateIgnoresLetterCaseAndNeverMatchesNull)
{
    const RowSet rs = sample();
    EXPECT_EQ(rs.locate("Name", "accsetname"), 0);
    EXPECT_EQ(rs.locate("NAME", "RATE"), 2);
    EXPECT_EQ(rs.locate("Name", "none"), -1);
    EXPECT_EQ(rs.locate("TxtValue", ""), -1);
    EXPECT_EQ(rs.locate("NoSuchColumn", "Books"), -1);
}
