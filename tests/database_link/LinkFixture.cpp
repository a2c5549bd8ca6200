/*
 * Prepares and tears down LinkTest and gives its SQL helpers. SetUp must set the program home
 * first, then install the prompter, create the engine instance in the Data folder with kPassword,
 * and only then build and install the link on that folder. TearDown undoes these steps in reverse
 * order.
 */
#include "LinkFixture.h"

#include "common/ProgramHome.h"
#include "sqlengine/Engine.h"

// The apostrophe and semicolon make every connection string and SQL text built from this password
// prove its quoting.
const QString LinkTest::kPassword = QStringLiteral("s'a;pw");

void LinkTest::SetUp()
{
    SetProgramHome(home.path());
    previousPrompter = InstallPrompter(&prompter);
    sqlengine::Instance::create(dataDir().toStdString(), kPassword.toStdString());
    link = std::make_unique<TLinkData>(dataaccess::Backend::Embedded, dataDir());
    InstallLinkData(link.get());
}

void LinkTest::TearDown()
{
    // Uninstalling before the reset means the program-wide link is never left pointing at a freed
    // object.
    InstallLinkData(nullptr);
    link.reset();
    InstallPrompter(previousPrompter);
    SetProgramHome(QString());
}

void LinkTest::connectMaster()
{
    ASSERT_TRUE(
        link->ConnectAccListDB(QStringLiteral("."), QStringLiteral("master"), kPassword, false));
}

void LinkTest::run(const QString& batch)
{
    // Errors become a non-fatal failure naming the batch, so the test goes on after a bad batch.
    try {
        link->AccListDB().execute(batch);
    } catch (const dataaccess::DbError& e) {
        ADD_FAILURE() << batch.toStdString() << ": " << e.text().toStdString();
    }
}

QString LinkTest::scalar(const QString& sql)
{
    // Gives the first value of the result; a DbError from the query is not caught here and reaches
    // the test.
    return link->AccListDB().query(sql).firstValue().toString();
}

void LinkTest::createAccountSet(const QString& dbName, const QString& adminPassword)
{
    run("create database [" + dbName + "]");
    run("create table [" + dbName + "]..T_Operator (KeyID int, [Password] varchar(20))");
    // The administrator is the T_Operator row with KeyID 1, and T_Options is left empty.
    run("insert into [" + dbName + "]..T_Operator values (1, '" + adminPassword + "')");
    run("create table [" + dbName
        + "]..T_Options (KeyID int, Name varchar(40), "
          "TxtValue varchar(200))");
}
