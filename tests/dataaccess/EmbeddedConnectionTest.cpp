#include "dataaccess/CachedQuery.h"
#include "dataaccess/Connection.h"
#include "dataaccess/WorkBeat.h"
#include "sqlengine/Engine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dataaccess;

namespace {

const QString kPassword = QStringLiteral("pw;1");

QString text(const QString& server, const QString& db, const QString& password)
{
    return "Provider=SQLOLEDB.1;Password=" + password
           + ";Persist Security Info=True;User ID=sa;Initial Catalog=" + db
           + ";Data Source=" + server + ";Use Procedure for Prepare=1";
}

class EmbeddedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sqlengine::Instance::create(data().toStdString(), kPassword.toStdString());
        connection = CreateConnection(Backend::Embedded, data());
        connection->open(text(".", "master", kPassword));
    }
    QString data() const { return dir.filePath("Data"); }

    int errorOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const DbError& e) {
            return e.number();
        }
        return 0;
    }

    QTemporaryDir dir;
    std::unique_ptr<Connection> connection;
};

}  // namespace

TEST_F(EmbeddedTest, OpeningFailuresKeepTheServersNumbers)
{
    auto c = CreateConnection(Backend::Embedded, data());
    EXPECT_EQ(errorOf([&] { c->open(text(".", "master", "wrong")); }), 18456);
    EXPECT_EQ(errorOf([&] { c->open(text(".", "NoSuchDb", kPassword)); }), 4060);
    EXPECT_EQ(errorOf([&] { c->open(text("far.example", "master", kPassword)); }), 17);
    EXPECT_FALSE(c->isOpen());
    EXPECT_NE(errorOf([&] { c->query("select 1"); }), 0);
    auto nowhere = CreateConnection(Backend::Embedded, dir.filePath("none"));
    EXPECT_NE(errorOf([&] { nowhere->open(text("(local)", "master", kPassword)); }), 0);
}

TEST_F(EmbeddedTest, RowsTypesNullAndStatementErrors)
{
    connection->execute("create database D1 use D1 create table T (K int, N varchar(20), R float)");
    EXPECT_EQ(connection->executeCounted("insert into T values (2, '账套', 1.5) "
                                         "insert into T values (1, NULL, NULL)"),
              2);
    const RowSet rs = connection->query("select K, N, R from T order by K desc");
    ASSERT_EQ(rs.columns(), QStringList({"K", "N", "R"}));
    EXPECT_EQ(rs.value(0, 0), QVariant(qlonglong(2)));
    EXPECT_EQ(rs.fieldText(0, "n"), "账套");
    EXPECT_DOUBLE_EQ(rs.value(0, 2).toDouble(), 1.5);
    EXPECT_TRUE(rs.value(1, 1).isNull());
    EXPECT_EQ(errorOf([&] { connection->query("select * from NoSuchTable"); }), 208);
    EXPECT_TRUE(connection->query("update T set K = K").columns().isEmpty());
}

TEST_F(EmbeddedTest, CachedEditIsAllOrNothing)
{
    connection->execute("create database D1 use D1 create table T_Options "
                        "(KeyID int, Name varchar(20), TxtValue varchar(50)) "
                        "insert into T_Options values (1, 'A', 'a') "
                        "insert into T_Options values (2, 'B', 'b')");
    CachedQuery q(*connection, "T_Options", {"KeyID"},
                  "select KeyID, Name, TxtValue from T_Options");
    q.open();
    q.setValue(0, "TxtValue", "it's");
    q.setValue(1, "TxtValue", "x");
    connection->execute("update T_Options set TxtValue = 'other' where KeyID = 2");
    EXPECT_EQ(errorOf([&] { q.applyUpdates(); }), 16934);
    EXPECT_EQ(connection->query("select TxtValue from T_Options where KeyID = 1").firstValue(),
              "a");
    q.cancelUpdates();
    q.close();
    q.open();
    q.setValue(1, "TxtValue", "it's");
    q.applyUpdates();
    EXPECT_EQ(connection->query("select TxtValue from T_Options where KeyID = 2").firstValue(),
              "it's");
}

TEST_F(EmbeddedTest, StatementsBeatWhetherOrNotTheyReportProgress)
{
    int beats = 0;
    {
        WorkBeat beat([&beats] { ++beats; });
        // Many short statements, then one long one made of a single row.
        connection->execute("declare @i int set @i = 0 while @i < 200 set @i = @i + 1");
        EXPECT_GE(beats, 200);
        connection->execute("create table #t(i int) declare @i int set @i = 0"
                            " while @i < 10 begin insert into #t values(@i) set @i = @i + 1 end");
        const int beforeLong = beats;
        EXPECT_EQ(connection
                      ->query("select count(*) from #t a cross join #t b cross join #t c"
                              " cross join #t d cross join #t e")
                      .firstValue()
                      .toInt(),
                  100000);
        EXPECT_GT(beats, beforeLong + 10) << "one row, yet many beats while it is counted";
    }
    const int after = beats;
    connection->execute("declare @i int set @i = 0 while @i < 50 set @i = @i + 1");
    EXPECT_EQ(beats, after) << "none once the beat is gone";
}
