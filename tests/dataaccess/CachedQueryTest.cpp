#include "dataaccess/CachedQuery.h"
#include "OdbcFixture.h"

using namespace dataaccess;

namespace {

class CachedQueryTest : public OdbcSqliteTest {
protected:
    void SetUp() override
    {
        OdbcSqliteTest::SetUp();
        if (IsSkipped())
            return;
        connection.execute("create table T_Options (KeyID integer, Name varchar(40), "
                           "TxtValue varchar(200))");
        connection.execute("insert into T_Options values (1, 'A', 'a')");
        connection.execute("insert into T_Options values (2, 'B', NULL)");
        connection.execute("insert into T_Options values (3, 'C', 'c')");
    }

    CachedQuery cache() { return CachedQuery(connection, "T_Options", {"KeyID"}, select); }

    QString stored(int key)
    {
        return connection
            .query("select TxtValue from T_Options where KeyID = " + QString::number(key))
            .fieldText(0, "TxtValue");
    }

    const QString select = "select KeyID, Name, TxtValue from T_Options";
};

}  // namespace

TEST_F(CachedQueryTest, EditsStayInMemoryUntilAppliedThenAllAreWritten)
{
    CachedQuery q = cache();
    q.open();
    q.setValue(q.locate("Name", "a"), "TxtValue", "it's -- new");
    q.setValue(q.locate("Name", "B"), "TxtValue", "b");
    EXPECT_TRUE(q.hasPendingEdits());
    EXPECT_EQ(stored(1), "a");
    q.applyUpdates();
    EXPECT_FALSE(q.hasPendingEdits());
    EXPECT_EQ(stored(1), "it's -- new");
    EXPECT_EQ(stored(2), "b");
    EXPECT_EQ(stored(3), "c");
}

TEST_F(CachedQueryTest, ARowChangedSinceReadingFailsTheWholeWrite)
{
    CachedQuery q = cache();
    q.open();
    q.setValue(0, "TxtValue", "mine");
    q.setValue(2, "TxtValue", "mine too");
    connection.execute("update T_Options set TxtValue = 'theirs' where KeyID = 3");
    EXPECT_THROW(q.applyUpdates(), DbError);
    EXPECT_EQ(stored(1), "a");  // rolled back
    EXPECT_EQ(stored(3), "theirs");
    EXPECT_TRUE(q.hasPendingEdits());
    q.cancelUpdates();
    EXPECT_FALSE(q.hasPendingEdits());
    EXPECT_EQ(q.rows().fieldText(0, "TxtValue"), "a");
}

TEST_F(CachedQueryTest, ClosedQueryRefusesEditsAndCloseDropsThem)
{
    CachedQuery q = cache();
    EXPECT_THROW(q.setValue(0, "TxtValue", "x"), DbError);
    q.open();
    EXPECT_THROW(q.setValue(0, "NoSuchColumn", "x"), DbError);
    EXPECT_THROW(q.setValue(7, "TxtValue", "x"), DbError);
    q.setValue(0, "TxtValue", "x");
    q.close();
    EXPECT_FALSE(q.hasPendingEdits());
    q.applyUpdates();
    EXPECT_EQ(stored(1), "a");
}
