/*
 * Tests the probes that tell whether a database engine is present and reachable: a port check, the
 * backend read from the server ini file, the engine's data directory, service-manager answers
 * through an installed probe, and parsing of the server's version text. The ProbesTest fixture
 * points the program home at a temporary folder for each test. On teardown it uninstalls any probe
 * and clears the home, so a probe living on a test's stack is never reached once that test ends.
 */
#include "LinkFixture.h"
#include "database/BackendSetting.h"
#include "database/Probes.h"
#include "common/ConfigFiles.h"
#include "common/IniFile.h"
#include "common/ProgramHome.h"

#include <QDir>
#include <QHostAddress>
#include <QTcpServer>

namespace {

// The service manager's answers, without asking the real one.
class FakeServiceProbe : public OdbcProbe {
public:
    QString loadState, activeState;

protected:
    // Answers "LoadState" from loadState and every other property name from activeState.
    QString serviceProperty(const QString& property) override
    {
        return property == "LoadState" ? loadState : activeState;
    }
};

class ProbesTest : public ::testing::Test {
protected:
    void SetUp() override { SetProgramHome(home.path()); }
    void TearDown() override
    {
        // The FakeServiceProbe a test installs is a local that is gone once the test body returns,
        // so it is uninstalled here.
        InstallProbe(nullptr);
        SetProgramHome(QString());
    }
    TempHome home;
};

}  // namespace

TEST(IsPortInUse, TrueOnlyWhileAListenerHoldsThePort)
{
    QTcpServer holder;
    // Port 0 lets the system pick a free port, which is read back on the next line, so the test
    // never collides with a fixed port.
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const int port = holder.serverPort();
    EXPECT_TRUE(IsPortInUse(port));
    holder.close();
    EXPECT_FALSE(IsPortInUse(port));
    EXPECT_FALSE(IsPortInUse(0));
    // Port 0, and 70000 (above 65535), are never reported as in use.
    EXPECT_FALSE(IsPortInUse(70000));
}

TEST_F(ProbesTest, TheBackendComesFromTheServerIniFile)
{
    // With no server ini file written yet the setting falls back to Embedded, and an unknown value
    // such as "something" does too.
    EXPECT_EQ(ReadBackendSetting(), dataaccess::Backend::Embedded);
    ASSERT_TRUE(WriteIniValue(GetServerIniFile(), "ServerInfo", "Backend", "ODBC"));
    EXPECT_EQ(ReadBackendSetting(), dataaccess::Backend::Odbc);
    ASSERT_TRUE(WriteIniValue(GetServerIniFile(), "ServerInfo", "Backend", "something"));
    EXPECT_EQ(ReadBackendSetting(), dataaccess::Backend::Embedded);
}

TEST_F(ProbesTest, TheEngineIsThereWhenItsDataDirectoryIsUsable)
{
    const QString data = QDir::toNativeSeparators(home.path() + "/Data");
    // With no setup path the data directory is the Data folder under the program home, in native
    // separators, and it exists by the time it is checked.
    EXPECT_EQ(GetSQLServerSetupPath(), "");
    EXPECT_EQ(GetSQLServerDataDir(), data);
    EXPECT_TRUE(QDir(data).exists());
    EXPECT_TRUE(IsSQLServerInstalled());
    EXPECT_TRUE(IsSQLServerRunning());

    // A program directory where "Data" cannot be made.
    ASSERT_TRUE(QDir(data).removeRecursively());
    // A plain file named Data takes the folder's place, so the directory can be neither used nor
    // created and both checks turn false.
    QFile blocker(data);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(IsSQLServerInstalled());
    EXPECT_FALSE(IsSQLServerRunning());
}

TEST_F(ProbesTest, AnInstalledProbeAnswersForTheProgram)
{
    FakeServiceProbe fake;
    // InstallProbe hands back the probe installed before, which is null here because TearDown
    // uninstalled the last one.
    EXPECT_EQ(InstallProbe(&fake), nullptr);
    EXPECT_EQ(&CurrentProbe(), &fake);
    if (IsPortInUse(1433))
        GTEST_SKIP() << "port 1433 is held on this machine";
    fake.activeState = "active";
    EXPECT_TRUE(IsSQLServerRunning());
    fake.activeState = "inactive";
    EXPECT_FALSE(IsSQLServerRunning());
    fake.loadState = "loaded";
    // Once loaded, being installed also needs a non-empty setup path, so the expectation follows
    // what setupPath reports on this machine.
    EXPECT_EQ(IsSQLServerInstalled(), !fake.setupPath().isEmpty());
}

TEST(SqlServerVersion, TheProductVersionAfterTheDashIsRead)
{
    struct Case {
        QString version;
        int major;
        QString text;
    };
    // Major and text come from the version token after " - ". For older versions the text keeps a
    // fixed width, so 9.00.1399.06 gives 9 and "9.00.1399". A string without that dash gives 0 and
    // comes back whole.
    const Case cases[] = {
        {"Microsoft SQL Server  2000 - 8.00.2039 (Intel X86)", 8, "8.00.2039"},
        {"Microsoft SQL Server 2005 - 9.00.1399.06 (Intel X86)", 9, "9.00.1399"},
        {"Microsoft SQL Server 2008 (SP1) - 10.0.2531.0 (X64)", 10, "10.0.2531."},
        {"Microsoft SQL Server 2019 (RTM) - 15.0.2000.5 (X64)", 15, "15.0.2000.5"},
        // The Windows version "10.0" and the "8" of a CU are not the server's.
        {"Microsoft SQL Server 2019 (RTM-CU8) (KB4577194) - 15.0.4073.23 (X64) \n\tSep 23 "
         "2020 16:03:08 \n\tCopyright (C) 2019 Microsoft Corporation\n\tDeveloper Edition "
         "(64-bit) on Windows 10 Pro 10.0 <X64> (Build 19041: ) (Hypervisor)\n",
         15, "15.0.4073.23"},
        {"Microsoft SQL Server 2012 (SP4) (KB4018073) - 11.0.7001.0 (X64) \n\tAug 15 2017 "
         "10:23:29 \n\tCopyright (c) Microsoft Corporation\n\tExpress Edition (64-bit) on "
         "Windows NT 6.1 <X64> (Build 7601: Service Pack 1)\n",
         11, "11.0.7001.0"},
        {"Microsoft SQL Server 2022 (RTM) - 16.0.1000.6 (X64) \n\tOct  8 2022 05:58:25 "
         "\n\tCopyright (C) 2022 Microsoft Corporation\n\tDeveloper Edition (64-bit) on "
         "Linux (Ubuntu 22.04.1 LTS) <X64>",
         16, "16.0.1000.6"},
        {"Microsoft SQL Server 2008 R2 (SP2) - 10.50.4000.0 (X64) \n\tJun 28 2012 08:36:30 "
         "\n\tCopyright (c) Microsoft Corporation\n\tExpress Edition with Advanced Services "
         "(64-bit) on Windows NT 6.1 <X64> (Build 7601: Service Pack 1)\n",
         10, "10.50.4000"},
        {"Microsoft SQL Server  2000 - 8.00.2039 (Intel X86) \n\tMay  3 2005 23:18:38 "
         "\n\tCopyright (c) 1988-2003 Microsoft Corporation\n\tDesktop Engine on Windows "
         "NT 5.1 (Build 2600: Service Pack 2)\n",
         8, "8.00.2039"},
        {"Microsoft SQL Server 2005 - 9.00.5000.00 Build 7601: Service Pack 1", 9, "9.00.5000"},
        {"Embedded engine 1.0 on SQLite 3.40.1, 2026-08. build", 0,
         "Embedded engine 1.0 on SQLite 3.40.1, 2026-08. build"},
    };
    for (const Case& c : cases) {
        QString text;
        EXPECT_EQ(ParseSQLServerVersion(c.version, text), c.major) << c.version.toStdString();
        EXPECT_EQ(text, c.text);
    }
}

TEST_F(LinkTest, TheEnginesVersionTextIsGivenWithCodeZero)
{
    connectMaster();
    QString text = "stale";
    // Whatever version number the engine's text carries, it is no SQL Server's.
    EXPECT_EQ(GetSQLServerVersion(link->AccListDB(), text), 0);
    EXPECT_EQ(text, scalar("select @@Version"));
    EXPECT_FALSE(text.isEmpty());
    link->AccListDB().close();
    // Once the account-list connection is closed the call throws DbError instead of returning a
    // code.
    EXPECT_THROW(GetSQLServerVersion(link->AccListDB(), text), dataaccess::DbError);
}
