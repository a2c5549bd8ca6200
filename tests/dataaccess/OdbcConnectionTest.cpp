#include "OdbcFixture.h"

#include <QHostAddress>
#include <QTcpServer>

using namespace dataaccess;

TEST_F(OdbcSqliteTest, RowsComeInServerOrderWithColumnNamesTypesAndNull)
{
    connection.execute("create table T_Options (KeyID integer, Name varchar(40), "
                       "TxtValue varchar(200), Rate double, Data blob)");
    connection.execute("insert into T_Options values (2, 'B', NULL, 1.5, x'00ff')");
    connection.execute("insert into T_Options values (1, '账套', 'x', NULL, NULL)");

    const RowSet rs = connection.query("select KeyID, Name, TxtValue, Rate, Data "
                                       "from T_Options order by KeyID desc");
    ASSERT_EQ(rs.columns(), QStringList({"KeyID", "Name", "TxtValue", "Rate", "Data"}));
    ASSERT_EQ(rs.rowCount(), 2);
    EXPECT_EQ(rs.value(0, 0), QVariant(qlonglong(2)));
    EXPECT_TRUE(rs.value(0, 2).isNull());
    EXPECT_DOUBLE_EQ(rs.value(0, 3).toDouble(), 1.5);
    EXPECT_EQ(rs.value(0, 4).toByteArray(), QByteArray("\x00\xff", 2));
    EXPECT_EQ(rs.fieldText(1, "name"), "账套");
    EXPECT_EQ(rs.fieldInt(1, "Rate"), 0);
    EXPECT_EQ(rs.locate("Name", "b"), 0);
}

TEST_F(OdbcSqliteTest, LongTextSurvivesPiecewiseReading)
{
    const QString longText = QString(5000, QChar(0x4E2D)) + "end";
    connection.execute("create table T (V text)");
    connection.execute("insert into T values ('" + longText + "')");
    EXPECT_EQ(connection.query("select V from T").firstValue().toString(), longText);
}

TEST_F(OdbcSqliteTest, ErrorsCarryTheDriverTextAndLeaveTheConnectionUsable)
{
    try {
        connection.query("select * from NoSuchTable");
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains("NoSuchTable")) << e.text().toStdString();
    }
    EXPECT_THROW(connection.execute("this is not sql"), DbError);
    EXPECT_EQ(connection.query("select 41 + 1").firstValue().toInt(), 42);
}

TEST_F(OdbcSqliteTest, CountsChangedRowsAndHonoursTransactions)
{
    connection.execute("create table T (K integer)");
    EXPECT_EQ(connection.executeCounted("insert into T values (1)"), 1);
    connection.execute("insert into T values (2)");
    EXPECT_EQ(connection.executeCounted("update T set K = K + 10"), 2);
    EXPECT_EQ(connection.executeCounted("update T set K = 0 where K < 0"), 0);

    connection.beginTransaction();
    connection.execute("delete from T");
    connection.rollback();
    EXPECT_EQ(connection.query("select count(*) from T").firstValue().toInt(), 2);

    connection.beginTransaction();
    connection.execute("delete from T where K = 11");
    connection.commit();
    EXPECT_EQ(connection.query("select count(*) from T").firstValue().toInt(), 1);
    // Back in autocommit: a change outside a transaction is kept after reopening.
    connection.execute("insert into T values (3)");
    connection.close();
    connection.open(connectionText());
    EXPECT_EQ(connection.query("select count(*) from T").firstValue().toInt(), 2);
}

TEST(OdbcConnection, FailuresToConnectAndClosedUseAreErrors)
{
    OdbcConnection c;
    EXPECT_THROW(c.open("Driver=/nonexistent/driver.so;Database=/tmp/none.db"), DbError);
    EXPECT_FALSE(c.isOpen());
    EXPECT_THROW(c.execute("select 1"), DbError);
    EXPECT_THROW(c.query("select 1"), DbError);
    EXPECT_THROW(c.beginTransaction(), DbError);
}

TEST(OdbcFreeTds, TheDriverLoadsAndReportsAServerThatIsNotThere)
{
    const std::optional<OdbcDriver> driver = RegisteredOdbcDriver("FreeTDS");
    ASSERT_TRUE(driver) << MissingDriverText("FreeTDS").toStdString();
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();  // now nothing listens there
    OdbcConnection c;
    try {
        c.open(driver->connectionKey() + ";Server=127.0.0.1;Port=" + QString::number(port)
               + ";Database=master;UID=sa;PWD=x;TDS_Version=7.3;ClientCharset=UTF-8");
        FAIL() << "connected to nothing";
    } catch (const DbError& e) {
        // FreeTDS's own "unable to connect", not the driver manager failing to load it.
        EXPECT_EQ(e.number(), 20009) << e.text().toStdString();
    }
}

TEST(OdbcFreeTds, TheOleDbTextReachesFreeTdsOnTheDefaultPort)
{
    ASSERT_TRUE(RegisteredOdbcDriver("FreeTDS")) << MissingDriverText("FreeTDS").toStdString();
    QTcpServer free1433;
    if (!free1433.listen(QHostAddress::Any, 1433))
        GTEST_SKIP() << "port 1433 is in use here";
    free1433.close();
    OdbcConnection c;
    try {
        c.open("Provider=SQLOLEDB.1;Password=x;y;Persist Security Info=True;User ID=sa;"
               "Initial Catalog=master;Data Source=.;Use Procedure for Prepare=1");
        FAIL() << "connected to nothing";
    } catch (const DbError& e) {
        EXPECT_EQ(e.number(), 20009) << e.text().toStdString();
    }
}
