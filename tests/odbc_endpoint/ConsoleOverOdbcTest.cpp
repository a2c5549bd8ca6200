// A program directory on the ODBC backend whose database server is this program's own
// endpoint, serving an embedded instance elsewhere: first-run provisioning and the account
// commands (list, create with base data copied, backup, restore) go over TDS end to end.
#include "AccountsProgram.h"
#include "ProvisionHome.h"

#include "common/ConfigFiles.h"
#include "common/ProgramHome.h"
#include "database/Provisioning.h"
#include "sqlengine/Engine.h"
#include "tdsserver/Endpoint.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Holds an apostrophe, a semicolon, a closing brace and non-ASCII characters, all of which must
// pass intact through SQL text and ODBC connection strings.
const char kPassword[] = "Sa'口令;}1";

// Both tests share one server and one provisioned program home, built once for the suite. The
// second test relies on the Sample account provisioning restored.
class ConsoleOverOdbc : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new Server;
        home = new ProvisionHome;
        // The home is set to the ODBC backend, to this process's own endpoint by address and port,
        // and to the instance's sa password. Only after that is the link restarted on the ODBC
        // backend.
        ASSERT_TRUE(WriteServerIniValue(IniKeys::Backend, QStringLiteral("odbc")));
        ASSERT_TRUE(WriteServerIniValue(IniKeys::DatabaseServer,
                                        QStringLiteral("127.0.0.1,%1").arg(server->port())));
        ASSERT_TRUE(WriteSAPassword(QString::fromUtf8(kPassword)));
        TLinkData& link = home->restartLink(dataaccess::Backend::Odbc);
        // On failure the prompter's collected texts are printed, since provisioning reports
        // through it.
        ASSERT_TRUE(ProvisionSystemDatabases(link))
            << home->prompter().texts().join(QLatin1Char('\n')).toStdString();
        // The program's own sessions must not hold what the commands change.
        link.UserDB().close();
        link.AccListDB().close();
    }
    // The home is deleted before the server it talks to.
    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
        delete server;
        server = nullptr;
    }

    // The endpoint as the program starts it, over a fresh instance in a folder of its own.
    class Server {
    public:
        // The instance lives in a temporary folder. Because dir is declared before endpoint, the
        // endpoint is destroyed first and the folder removed last.
        Server()
        {
            data = dir.filePath(QStringLiteral("data")).toStdString();
            sqlengine::Instance::create(data, kPassword);
            tds::EndpointSettings settings;
            settings.address = "127.0.0.1";
            // Port 0 lets the system pick a free port; port() reports the one actually bound.
            settings.port = 0;
            endpoint = std::make_unique<tds::Endpoint>(data, settings);
            // A failure to listen throws, which ends suite setup with the endpoint's error text.
            if (!endpoint->start())
                throw std::runtime_error("listen: " + endpoint->error());
        }
        std::uint16_t port() const { return endpoint->port(); }

        QTemporaryDir dir;
        std::string data;
        std::unique_ptr<tds::Endpoint> endpoint;
    };

    static Outcome accounts(const QStringList& args, std::optional<QString> password = {})
    {
        return RunAccountsProgram(home->home().path(), args, password);
    }
    // One integer from the served instance, asked beside the endpoint.
    static qint64 scalar(const std::string& database, const std::string& sql)
    {
        // Opens the instance's data folder directly as sa, beside the endpoint rather than through
        // it. This keeps the checks independent of the path under test.
        auto session = sqlengine::Session::open(server->data, "sa", kPassword, database);
        const sqlengine::BatchResult result = session->execute(sql);
        // Returns -1 when there is no row, or when the first cell of the last result set is not a
        // 64-bit integer. A count check then fails instead of crashing.
        if (result.resultSets.empty() || result.resultSets.back().rows.empty())
            return -1;
        const auto* value = std::get_if<std::int64_t>(&result.resultSets.back().rows[0][0]);
        return value ? *value : -1;
    }

    static Server* server;
    static ProvisionHome* home;
};

ConsoleOverOdbc::Server* ConsoleOverOdbc::server = nullptr;
ProvisionHome* ConsoleOverOdbc::home = nullptr;

}  // namespace

TEST_F(ConsoleOverOdbc, FirstRunRestoresTheSystemDatabasesOnTheServer)
{
    // Each system database must be registered exactly once in the served instance's catalogue.
    for (const char* db : {"QMXSMAccList", "QMXSMPack", "QMXSM_Sample"})
        EXPECT_EQ(scalar("master", std::string("select count(*) from sysdatabases where name = '")
                                       + db + "'"),
                  1)
            << db;
    EXPECT_EQ(scalar("QMXSMAccList", "select count(*) from AccList where DBName = 'Sample'"), 1);
    // Nothing of the instance is in the program directory: the server keeps its files.
    EXPECT_FALSE(QFileInfo::exists(home->home().file(QStringLiteral("Data/QMXSMAccList.mdf"))));
}

TEST_F(ConsoleOverOdbc, AccountCommandsWorkThroughTheEndpoint)
{
    const Outcome listed = accounts({"list"});
    ASSERT_EQ(listed.status, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.out.contains(QStringLiteral("Sample"))) << listed.out.toStdString();

    // OD1 is created by copying Sample, so its subject table must end up with exactly Sample's row
    // count.
    const Outcome created = accounts({"create", "--code", "OD1", "--name", "远程账套",
                                      "--corp-name", "远程公司", "--copy-from", "Sample"},
                                     QStringLiteral("secret"));
    ASSERT_EQ(created.status, 0) << created.err.toStdString();
    EXPECT_EQ(scalar("QMXSMAccList", "select count(*) from AccList where DBName = 'OD1' and "
                                     "AccName = '远程账套'"),
              1);
    const qint64 subjects = scalar("QMXSM_Sample", "select count(*) from CW_Subject");
    EXPECT_GT(subjects, 0);
    EXPECT_EQ(scalar("QMXSM_OD1", "select count(*) from CW_Subject"), subjects);

    // The backup writes a container into the program home, and that container is then restored as
    // OD2. Each step depends on the one before.
    const QString container = home->home().file(QStringLiteral("od1.cwz"));
    const Outcome backedUp = accounts({"backup", "OD1", container}, QString());
    ASSERT_EQ(backedUp.status, 0) << backedUp.err.toStdString();
    EXPECT_GT(QFileInfo(container).size(), 0);

    const Outcome restored = accounts({"restore", container, "--code", "OD2"}, QString());
    ASSERT_EQ(restored.status, 0) << restored.err.toStdString();
    EXPECT_EQ(scalar("QMXSM_OD2", "select count(*) from CW_Subject"), subjects);
    EXPECT_EQ(scalar("QMXSMAccList", "select count(*) from AccList where DBName = 'OD2'"), 1);

    // A fresh listing must also show the restored account.
    const Outcome after = accounts({"list"});
    EXPECT_TRUE(after.out.contains(QStringLiteral("OD2"))) << after.out.toStdString();
}
