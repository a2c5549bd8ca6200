#include "dataaccess/ConnectionString.h"
#include "dataaccess/OdbcConnection.h"

#include <gtest/gtest.h>

using namespace dataaccess;

namespace {

QString oleDb(const QString& server, const QString& db, const QString& password)
{
    return "Provider=SQLOLEDB.1;Password=" + password
           + ";Persist Security Info=True;User ID=sa;Initial Catalog=" + db
           + ";Data Source=" + server
           + ";Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;"
             "Use Encryption for Data=False;Tag with column collation when possible=False";
}

}  // namespace

TEST(ConnectionString, ReadsTheAttributesEvenWhenAValueHoldsSemicolonsOrEquals)
{
    struct Case {
        QString password;
        QString db;
    };
    const Case cases[] = {
        {"secret", "QMXSMAccList"}, {"", "master"}, {"a;b", "QMXSM_001"}, {";;x=1;", "QMXSM_002"},
        {"口令;Data", "QMXSM_中"},
    };
    for (const Case& c : cases) {
        const ConnectionAttributes a = ParseConnectionString(oleDb(".", c.db, c.password));
        EXPECT_EQ(a.provider, "SQLOLEDB.1");
        EXPECT_EQ(a.password, c.password) << c.password.toStdString();
        EXPECT_EQ(a.userId, "sa");
        EXPECT_EQ(a.database, c.db);
        EXPECT_EQ(a.server, ".");
    }
}

// Values that would otherwise read as further attributes go quoted, and come back whole.
TEST(ConnectionString, QuotedValuesComeBackWhole)
{
    for (const char* password :
         {"p=w; Data Source=x", "\"q\"", "'s", "a\"\";b", "plain", "口令;"}) {
        const QString typed = QString::fromUtf8(password);
        const QString text = "Provider=SQLOLEDB.1;Password=" + QuotedConnectionValue(typed)
                             + ";User ID=sa;Initial Catalog=master;Data Source=.";
        const ConnectionAttributes a = ParseConnectionString(text);
        EXPECT_EQ(a.password, typed) << text.toStdString();
        EXPECT_EQ(a.server, ".") << text.toStdString();
        EXPECT_EQ(a.database, "master") << text.toStdString();
    }
    EXPECT_EQ(QuotedConnectionValue("plain"), "plain");
}

TEST(ConnectionString, TellsOleDbTextFromRawOdbcText)
{
    EXPECT_TRUE(IsOleDbConnectionString(oleDb(".", "master", "p")));
    EXPECT_FALSE(IsOleDbConnectionString("Driver=/x.so;Database=/tmp/x.db"));
}

TEST(ConnectionString, LocalServerNames)
{
    for (const char* name : {".", "(local)", "(LOCAL)", "localhost", "127.0.0.1", ""})
        EXPECT_TRUE(IsLocalServerName(name)) << name;
    EXPECT_FALSE(IsLocalServerName("db.example.org"));
}

TEST(ConnectionString, OdbcTextForTheLocalDefaultInstance)
{
    const QString odbc = OdbcConnectionStringFor(oleDb(".", "QMXSMAccList", "{p}w;x}"));
    EXPECT_TRUE(odbc.startsWith("Driver=")) << odbc.toStdString();
    EXPECT_TRUE(odbc.contains(";Server=127.0.0.1;Port=1433;Database={QMXSMAccList};UID={sa};"
                              "PWD={{p}w;x}};TDS_Version=7.4;ClientCharset=UTF-8"))
        << odbc.toStdString();
    // FreeTDS would end the value at "};" and read the rest as attributes of its own.
    EXPECT_THROW(OdbcConnectionStringFor(oleDb(".", "master", "p};Port=1")), DbError);
}

TEST(ConnectionString, OdbcTextTakesAPortAfterTheServerName)
{
    struct Case {
        const char* dataSource;
        const char* server;
    } cases[] = {
        {".,14330", ";Server=127.0.0.1;Port=14330;"},
        {"db.example.org, 2433", ";Server=db.example.org;Port=2433;"},
        {"db.example.org", ";Server=db.example.org;Port=1433;"},
        {"db.example.org,x", ";Server=db.example.org,x;Port=1433;"},
    };
    for (const Case& c : cases) {
        const QString odbc = OdbcConnectionStringFor(oleDb(c.dataSource, "master", "pw"));
        EXPECT_TRUE(odbc.contains(c.server)) << odbc.toStdString();
    }
}
