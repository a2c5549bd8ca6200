/*
 * Gives each test a private program home with an engine instance whose QMXSMAccList database holds
 * an empty AccList and T_Options, then installs the scripted prompter and the program's link,
 * connected to that database. TearDown undoes these installs in reverse order. The helpers open a
 * fresh connection on every call with the shared password, and they report engine errors as
 * non-fatal failures, so a test goes on to its later checks. An account set is a database
 * QMXSM_<code>. addAccountSet also lists it in AccList, and accList flattens that list into one
 * string per row for whole-list comparisons.
 */
#include "AccountsFixture.h"

#include "common/ProgramHome.h"
#include "dataaccess/SqlQuote.h"
#include "sqlengine/Engine.h"

// The same password serves the instance, every fixture connection and the link. It contains an
// apostrophe.
const QString AccountsTest::kPassword = QStringLiteral("acc'pw");

void AccountsTest::SetUp()
{
    SetProgramHome(home.path());
    // The old prompter is kept for TearDown. Until then, prompts raised by the code under test are
    // recorded by prompter and answered from its queue.
    previousPrompter = InstallPrompter(&prompter);
    // The instance must exist before the first run call below, which needs the engine to create
    // the database.
    sqlengine::Instance::create(dataDir().toStdString(), kPassword.toStdString());
    run("create database QMXSMAccList", "master");
    // Tests insert into AccList without a column list, so this column order is part of the
    // fixture's contract.
    run("create table AccList (KeyID int not null primary key, DBName varchar(32) not null, "
        "AccName varchar(255) null, DelFlag tinyint not null default 0, "
        "ShareCount int not null default 0, LockFlag tinyint not null default 0) "
        "create table T_Options (KeyID int not null primary key, Name varchar(64) not null, "
        "TxtValue varchar(1000) null)");
    link = std::make_unique<TLinkData>(dataaccess::Backend::Embedded, dataDir());
    InstallLinkData(link.get());
    // An ASSERT in SetUp ends the test before its body runs when the link cannot connect.
    ASSERT_TRUE(link->ConnectAccListDB(".", "QMXSMAccList", kPassword, false));
}

void AccountsTest::TearDown()
{
    // The link is uninstalled before it is destroyed, so the installed pointer never outlives the
    // object.
    InstallLinkData(nullptr);
    link.reset();
    InstallPrompter(previousPrompter);
    SetProgramHome(QString());
}

void AccountsTest::run(const QString& batch, const QString& database)
{
    // Each batch gets its own session, so it never shares session state with the link or with
    // another batch.
    auto connection = dataaccess::CreateConnection(dataaccess::Backend::Embedded, dataDir());
    try {
        connection->open(TLinkData::BuildConnectionString(".", database, kPassword));
        connection->execute(batch);
    } catch (const dataaccess::DbError& e) {
        // The failure is non-fatal and carries the batch text. The test keeps running.
        ADD_FAILURE() << batch.toStdString() << ": " << e.text().toStdString();
    }
}

QStringList AccountsTest::column(const QString& sql, const QString& database)
{
    auto connection = dataaccess::CreateConnection(dataaccess::Backend::Embedded, dataDir());
    QStringList values;
    try {
        connection->open(TLinkData::BuildConnectionString(".", database, kPassword));
        const dataaccess::RowSet rows = connection->query(sql);
        for (int i = 0; i < rows.rowCount(); ++i)
            values << rows.value(i, 0).toString();
    } catch (const dataaccess::DbError& e) {
        ADD_FAILURE() << sql.toStdString() << ": " << e.text().toStdString();
    }
    // When open or query throws, the list is returned as filled so far, which is empty.
    return values;
}

void AccountsTest::createAccountSetDB(const QString& code, const QString& adminPassword,
                                      const QString& optionName)
{
    const QString db = SqlName("QMXSM_" + code);
    run("create database " + db, "master");
    run("create table " + db
            + "..T_Operator (KeyID int, [Password] varchar(64)) "
              "insert into "
            + db + "..T_Operator values (1, " + SqlText(adminPassword)
            + ") "
              "create table "
            + db
            + "..T_Options (KeyID int not null primary key, "
              "Name varchar(64) not null, TxtValue varchar(1000) null)",
        "master");
    // Only a null QString skips the option. An empty one still inserts AccSetName with an empty
    // text.
    if (!optionName.isNull())
        run("insert into " + db + "..T_Options values (1, 'AccSetName', " + SqlText(optionName)
                + ")",
            "master");
}

void AccountsTest::addAccountSet(qint32 keyID, const QString& code, const QString& name,
                                 const QString& adminPassword, int delFlag)
{
    // The AccList name doubles as the AccSetName option, so the list and the option store start
    // out equal.
    createAccountSetDB(code, adminPassword, name);
    run("insert into AccList (KeyID, DBName, AccName, DelFlag, ShareCount, LockFlag) values ("
        + QString::number(keyID) + ", " + SqlText(code) + ", " + SqlText(name) + ", "
        + QString::number(delFlag) + ", 0, 0)");
}

QStringList AccountsTest::accList()
{
    // isnull turns a NULL name into empty text, so the row (1, 'A', NULL, 0) reads "1:A::0".
    return column("select cast(KeyID as varchar(11)) + ':' + DBName + ':' + isnull(AccName, '') "
                  "+ ':' + cast(DelFlag as varchar(5)) from AccList order by KeyID");
}
