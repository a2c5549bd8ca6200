/*
 * Tests TLinkData: the exact OLE DB connection string it builds, what ConnectAccListDB and
 * ConnectUserDB keep and prompt when they fail, how GetAdminPassword chooses a password, and
 * installing the link as the program's one. Most tests run on LinkTest's embedded engine after
 * connectMaster; the last one uses the ODBC backend with no server at all.
 */
#include "LinkFixture.h"
#include "database/Probes.h"

using dataaccess::DbError;

// "p=w'd" holds "=" and an apostrophe but no ";", so it is written into the string unquoted.
TEST(BuildConnectionString, IsTheExactOleDbText)
{
    EXPECT_EQ(TLinkData::BuildConnectionString(".", "QMXSMAccList", "p=w'd"),
              "Provider=SQLOLEDB.1;Password=p=w'd;Persist Security Info=True;User ID=sa;"
              "Initial Catalog=QMXSMAccList;Data Source=.;Use Procedure for Prepare=1;"
              "Auto Translate=True;Packet Size=4096;Use Encryption for Data=False;"
              "Tag with column collation when possible=False");
    // A ";" would let the rest of the password read as an attribute: such a value is quoted.
    EXPECT_TRUE(TLinkData::BuildConnectionString(".", "master", "p;Data Source=x")
                    .startsWith("Provider=SQLOLEDB.1;Password=\"p;Data Source=x\";Persist"));
}

TEST_F(LinkTest, AFailedAccountListConnectionKeepsTheLastGoodServerAndPassword)
{
    connectMaster();
    run("create database QMXSM_001");

    struct Case {
        QString server, db, password;
        bool showError;
    };
    // A wrong password, an unreachable server asked to stay silent, and a missing database; each
    // must fail without replacing the server "." and password that connectMaster stored.
    const Case failures[] = {
        {".", "master", "wrong", true},
        {"elsewhere.example", "master", kPassword, false},
        {".", "NoSuchDb", kPassword, true},
    };
    for (const Case& c : failures) {
        prompter.clear();
        EXPECT_FALSE(link->ConnectAccListDB(c.server, c.db, c.password, c.showError));
        EXPECT_FALSE(link->AccListDB().isOpen());
        EXPECT_EQ(link->ServerName(), ".");
        EXPECT_EQ(link->SAPassword(), kPassword);
        if (c.showError) {
            ASSERT_EQ(prompter.calls().size(), 1);
            EXPECT_EQ(prompter.calls()[0].kind, PromptKind::Error);
            EXPECT_EQ(prompter.calls()[0].text,
                      "联接指定机器的数据库错误，请检查机器名或sa口令是否正确。");
            EXPECT_EQ(prompter.calls()[0].caption, "错误");
        } else {
            EXPECT_TRUE(prompter.calls().isEmpty());
        }
    }
    // The account-set connection still uses what last worked.
    prompter.clear();
    // ConnectUserDB takes no server or password, so its success shows it reuses those from the
    // last ConnectAccListDB that worked.
    EXPECT_TRUE(link->ConnectUserDB("QMXSM_001", true));
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(LinkTest, AFailedUserConnectionLeavesItClosedAndSpeaksOnlyWhenAsked)
{
    connectMaster();
    run("create database QMXSM_001");
    ASSERT_TRUE(link->ConnectUserDB("QMXSM_001", true));
    EXPECT_TRUE(link->UserDB().isOpen());

    // A failed attempt closes the user connection that was open before, and with showError false
    // nothing is prompted.
    EXPECT_FALSE(link->ConnectUserDB("QMXSM_404", false));
    EXPECT_FALSE(link->UserDB().isOpen());
    EXPECT_TRUE(prompter.calls().isEmpty());

    EXPECT_FALSE(link->ConnectUserDB("QMXSM_404", true));
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls()[0].text, "联接数据库错误。");
    EXPECT_EQ(prompter.calls()[0].caption, "错误");
}

TEST_F(LinkTest, ConnectingBeforeAnyAccountListConnectionFails)
{
    // No ConnectAccListDB has succeeded yet, so there is no password to use and ServerName is
    // still empty.
    EXPECT_FALSE(link->ConnectUserDB("master", false));  // no password known yet
    EXPECT_TRUE(link->ServerName().isEmpty());
}

TEST_F(LinkTest, AdminPasswordPrefersTheAccountListRowEvenWhenEmpty)
{
    connectMaster();
    run("create database QMXSMAccList");
    run("create table QMXSMAccList..T_Options (KeyID int, Name varchar(40), TxtValue "
        "varchar(200))");
    createAccountSet("QMXSM_001", "op1");
    createAccountSet("QMXSM_002", "op2");
    createAccountSet("QMXSM_003", "op3");
    // The option row for 002 holds an empty string, and the one for 003 is named in lower case and
    // holds NULL.
    run("insert into QMXSMAccList..T_Options values (1, 'QMXSM_002', '')");
    run("insert into QMXSMAccList..T_Options values (2, 'qmxsm_003', NULL)");
    ASSERT_TRUE(link->ConnectAccListDB(".", "QMXSMAccList", kPassword, false));

    // 001 has no option row, so its T_Operator password is returned.
    EXPECT_EQ(link->GetAdminPassword("001"), "op1");
    // An empty option value still wins over the T_Operator password "op2".
    EXPECT_EQ(link->GetAdminPassword("002"), "");
    // The option name matches without regard to case, and NULL reads as empty.
    EXPECT_EQ(link->GetAdminPassword("003"), "");
    run("delete from QMXSM_001..T_Operator");
    EXPECT_EQ(link->GetAdminPassword("001"), "");
}

TEST_F(LinkTest, AdminPasswordErrorsReachTheCallerAndQuotesStayInsideTheCode)
{
    connectMaster();
    run("create database QMXSMAccList");
    run("create table QMXSMAccList..T_Options (KeyID int, Name varchar(40), TxtValue "
        "varchar(200))");
    ASSERT_TRUE(link->ConnectAccListDB(".", "QMXSMAccList", kPassword, false));
    // There is no QMXSM_999, so the read error reaches the caller as DbError instead of an empty
    // string.
    EXPECT_THROW(link->GetAdminPassword("999"), DbError);
    // Both texts end up inside a quoted name or literal, so they only name databases that do not
    // exist and the call throws.
    EXPECT_THROW(link->GetAdminPassword("1' or '1'='1"), DbError);
    EXPECT_THROW(link->GetAdminPassword("1]..T_Options --"), DbError);
}

TEST(LinkDataAccessor, IsTheInstalledLink)
{
    EXPECT_FALSE(HasLinkData());
    // With no link installed, LinkData throws std::logic_error instead of returning anything.
    EXPECT_THROW(LinkData(), std::logic_error);
    {
        TLinkData link(dataaccess::Backend::Embedded, "/nonexistent");
        // InstallLinkData returns the link it replaces, which is null here.
        EXPECT_EQ(InstallLinkData(&link), nullptr);
        EXPECT_EQ(&LinkData(), &link);
    }
    EXPECT_FALSE(HasLinkData());  // a link uninstalls itself when it goes
}

TEST(LinkDataOdbc, WithoutAServerConnectingFailsCleanly)
{
    // A listener on 1433 could answer the "." connection, so the test cannot rely on it failing
    // there.
    if (IsPortInUse(1433))
        GTEST_SKIP() << "something listens on 1433 here";
    TLinkData link(dataaccess::Backend::Odbc, QString());
    EXPECT_EQ(link.backend(), dataaccess::Backend::Odbc);
    EXPECT_FALSE(link.ConnectAccListDB(".", "master", "x", false));
    EXPECT_FALSE(link.AccListDB().isOpen());
}
