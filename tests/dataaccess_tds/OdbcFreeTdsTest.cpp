#include "TdsFixture.h"

using namespace dataaccess;

const char kEveryType[] = R"js({"password": "pw", "steps": [
        {"batch": "select * from T", "reply": [
            {"columns": [["I", "int"], ["B", "bigint"], ["F", "bit"], ["R", "float"],
                         ["D", "datetime"], ["V", "varchar(20)"], ["N", "nvarchar(20)"],
                         ["M", "money"], ["E", "decimal(18,2)"], ["K", "decimal(10,0)"]],
             "rows": [[7, 9000000000, true, 1.5, "2026-12-13 10:20:30", "账套", "账套",
                       "12.3400", "-5.25", "42"],
                      [null, null, null, null, null, null, null, null, null, null]]}]}]})js";

TEST_F(OdbcTdsTest, RowsOfEveryTypeWithNulls)
{
    OPEN_PEER(kEveryType);
    const RowSet rs = connection.query("select * from T");
    ASSERT_EQ(rs.columns(), QStringList({"I", "B", "F", "R", "D", "V", "N", "M", "E", "K"}));
    ASSERT_EQ(rs.rowCount(), 2);
    EXPECT_EQ(rs.value(0, 0), QVariant(qlonglong(7)));
    EXPECT_EQ(rs.value(0, 1), QVariant(qlonglong(9000000000)));
    EXPECT_EQ(rs.value(0, 2), QVariant(qlonglong(1)));
    EXPECT_DOUBLE_EQ(rs.value(0, 3).toDouble(), 1.5);
    EXPECT_EQ(rs.value(0, 4).toString(), "2026-12-13 10:20:30.000");
    EXPECT_EQ(rs.value(0, 5).toString(), "账套");
    EXPECT_EQ(rs.value(0, 6).toString(), "账套");
    EXPECT_DOUBLE_EQ(rs.value(0, 7).toDouble(), 12.34);
    EXPECT_DOUBLE_EQ(rs.value(0, 8).toDouble(), -5.25);
    EXPECT_EQ(rs.value(0, 9), QVariant(qlonglong(42)));
    for (int c = 0; c < rs.columns().size(); ++c)
        EXPECT_TRUE(rs.value(1, c).isNull()) << c;
}
