/*
 * Exercises the account-set operations through the fixture's database link: listing by DelFlag,
 * admin password checks, recycling and undoing, renaming, purging, attaching unlisted or recycled
 * databases and adding list rows. Each test seeds rows and databases with fixture helpers such as
 * addAccountSet and createAccountSetDB, calls one operation on *link, then reads the outcome back
 * through accList() or raw queries through column(). Results are checked both by their
 * TAccountError code and by the exact user-facing Message. The awkward codes and names run through
 * the operations to show that quotes, brackets, comment markers and non-ASCII text reach the
 * database unchanged.
 */
#include "AccountsFixture.h"
#include "accounts/AccountAdmin.h"
#include "accounts/AccountAttach.h"
#include "accounts/AccountList.h"
#include "accounts/AccountTexts.h"
#include "accounts/CreationMarker.h"

#include <QFile>

namespace {

// Codes and names that must be stored exactly and never change a statement. A code names
// files too, so it cannot hold "/".
const QStringList kAwkwardCodes
    = {"O'Brien", "a]b", "x--y", "财贸一'公司]", "'; drop database QMXSMAccList --"};
// Names add a slash and leading and trailing spaces, which codes cannot hold; " padded  " shows
// that nothing trims a name.
const QStringList kAwkwardNames = kAwkwardCodes + QStringList {"p/*q", " padded  "};

// NeighbourKeyID takes the key after index, else the one before, else 0: in {4, 7, 9} index 1
// gives 9, index 2 has no next so gives 7, and index 5 in {4, 7} gives 0 instead of reading past
// the end.
TEST(NeighbourRule, RowAfterElseRowBeforeElseNone)
{
    struct Case {
        QList<qint32> keys;
        int index;
        qint32 neighbour;
    };
    const Case cases[] = {
        {{4, 7, 9}, 0, 7},  // first
        {{4, 7, 9}, 1, 9},  // middle
        {{4, 7, 9}, 2, 7},  // last
        {{4}, 0, 0},        // only
        {{}, 0, 0},         // empty
        {{4, 7}, 5, 0},     // no such row
    };
    for (const Case& c : cases)
        EXPECT_EQ(NeighbourKeyID(c.keys, c.index), c.neighbour) << c.index;
}

TEST_F(AccountsTest, ListsSplitByDelFlag)
{
    addAccountSet(1, "A", "Alpha", "");
    addAccountSet(2, "B", "Beta", "", 1);
    addAccountSet(3, "C", "Gamma", "", 2);  // any value but 0 is in the recycle bin
    // Collects the DBName of each row in one view, failing the test if the read itself fails.
    auto codes = [&](TAccListView view) {
        const TAccListRead read = ReadAccList(*link, view);
        EXPECT_TRUE(read.Result);
        QStringList list;
        for (const TAccListRow& row : AccListRows(read.Rows))
            list << row.DBName;
        return list;
    };
    EXPECT_EQ(codes(TAccListView::Listed), QStringList({"A"}));
    EXPECT_EQ(codes(TAccListView::Recycled), QStringList({"B", "C"}));
    // The queries are compared as literal text; the recycled view uses <>0, so the DelFlag of 2
    // seeded above counts as recycled.
    EXPECT_EQ(AccListQuery(TAccListView::Listed), "select * from AccList where DelFlag=0");
    EXPECT_EQ(AccListQuery(TAccListView::Recycled), "select * from AccList where DelFlag<>0");
}

// Stored passwords compare case-, space- and emptiness-exactly: "secret" and "Secret " fail
// against "Secret", and an empty stored password accepts only an empty typed one. A code with no
// database gives PasswordUnreadable rather than WrongPassword.
TEST_F(AccountsTest, AdminPasswordIsComparedExactly)
{
    addAccountSet(1, "A", "Alpha", "Secret");
    addAccountSet(2, "E", "Empty", "");
    struct Case {
        QString code;
        QString typed;
        QString refusal;
        TAccountError error;
    };
    const Case cases[] = {
        {"A", "Secret", AccountTexts::RefuseDelete, TAccountError::None},
        {"A", "secret", AccountTexts::RefuseDelete, TAccountError::WrongPassword},
        {"A", "", AccountTexts::RefuseRename, TAccountError::WrongPassword},
        {"A", "Secret ", AccountTexts::RefuseBackup, TAccountError::WrongPassword},
        {"E", "", AccountTexts::RefuseDelete, TAccountError::None},
        {"E", "x", AccountTexts::RefusePurge, TAccountError::WrongPassword},
        {"Missing", "", AccountTexts::RefuseUndo, TAccountError::PasswordUnreadable},
    };
    for (const Case& c : cases) {
        const TAccountResult result = CheckAdminPassword(*link, c.code, c.typed, c.refusal);
        EXPECT_EQ(result.Error, c.error) << c.code.toStdString() << "/" << c.typed.toStdString();
        // Only a wrong password carries the fixed prefix, followed by the caller's refusal text;
        // each case passes a different refusal to show it is appended verbatim.
        if (c.error == TAccountError::WrongPassword) {
            EXPECT_EQ(result.Message, "您输入的当前选中账套的管理员口令不正确，" + c.refusal);
        }
    }
    // A copy in the account list's own options comes first.
    run("insert into T_Options values (1, 'QMXSM_A', 'Listed')");
    // "Listed" passes although the set's own stored password is still "Secret", so the option row
    // naming QMXSM_A decides.
    EXPECT_TRUE(CheckAdminPassword(*link, "A", "Listed", AccountTexts::RefuseDelete));
}

// Recycling only sets DelFlag to 1; QMXSM_B stays in sysdatabases, and undo sets the flag back to
// 0 without touching row 1.
TEST_F(AccountsTest, RecycleAndUndoMoveOnlyTheRow)
{
    addAccountSet(1, "A", "Alpha", "");
    addAccountSet(2, "B", "Beta", "");
    ASSERT_TRUE(RecycleAccountSet(*link, 2));
    EXPECT_EQ(accList(), QStringList({"1:A:Alpha:0", "2:B:Beta:1"}));
    EXPECT_TRUE(column("select name from master..sysdatabases where name='QMXSM_B'").size() == 1);
    ASSERT_TRUE(UndoRecycle(*link, 2));
    EXPECT_EQ(accList(), QStringList({"1:A:Alpha:0", "2:B:Beta:0"}));
}

// KeyID 0 is refused before anything changes, so the row stays listed with DelFlag 0.
TEST_F(AccountsTest, RowWithKeyIDZeroIsTheOpenAccountSet)
{
    addAccountSet(0, "Z", "Zero", "");
    const TAccountResult result = RecycleAccountSet(*link, 0);
    EXPECT_EQ(result.Error, TAccountError::CurrentAccountSet);
    EXPECT_EQ(result.Message, "不能删除当前正打开的账套。");
    EXPECT_EQ(accList(), QStringList({"0:Z:Zero:0"}));
}

// Each name overwrites the previous one, and both the AccList row and the AccSetName option inside
// QMXSM_A must hold it unchanged.
TEST_F(AccountsTest, RenameStoresTheNameExactlyInListAndOptions)
{
    addAccountSet(1, "A", "Alpha", "");
    for (const QString& name : kAwkwardNames) {
        ASSERT_TRUE(RenameAccountSet(*link, 1, "A", name)) << name.toStdString();
        EXPECT_EQ(accList(), QStringList({"1:A:" + name + ":0"}));
        EXPECT_EQ(column("select TxtValue from T_Options where Name='AccSetName'", "QMXSM_A"),
                  QStringList({name}));
    }
}

TEST_F(AccountsTest, RenameWithoutItsDatabaseRenamesTheListOnly)
{
    // A list row with no database behind it; columns are KeyID, DBName, AccName, DelFlag,
    // ShareCount, LockFlag.
    run("insert into AccList values (1, 'Gone', 'Old', 0, 0, 0)");
    const TAccountResult result = RenameAccountSet(*link, 1, "Gone", "New");
    EXPECT_EQ(result.Error, TAccountError::UserDBUnreachable);
    EXPECT_EQ(result.Message, "联接数据库错误。");
    // The list row is renamed even though the database step failed with UserDBUnreachable.
    EXPECT_EQ(accList(), QStringList({"1:Gone:New:0"}));
}

TEST_F(AccountsTest, PurgeDropsTheDatabaseThenTheRow)
{
    addAccountSet(1, "A", "Alpha", "", 1);
    addAccountSet(2, "B", "Beta", "", 1);
    ASSERT_TRUE(link->ConnectUserDB("QMXSM_A", false));  // our own session does not block it
    ASSERT_TRUE(PurgeAccountSet(*link, 1, "A"));
    EXPECT_EQ(accList(), QStringList({"2:B:Beta:1"}));
    EXPECT_TRUE(column("select name from master..sysdatabases where name='QMXSM_A'").isEmpty());
    // A row whose database is already gone is removed all the same.
    run("drop database QMXSM_B", "master");
    ASSERT_TRUE(PurgeAccountSet(*link, 2, "B"));
    EXPECT_TRUE(accList().isEmpty());
}

TEST_F(AccountsTest, PurgeOfADatabaseInUseKeepsDatabaseAndRow)
{
    addAccountSet(1, "A", "Alpha", "", 1);
    // A second client connection holds QMXSM_A open, so the purge is refused as InUse and neither
    // the database nor the row goes; once it closes, the same purge succeeds.
    auto client = dataaccess::CreateConnection(dataaccess::Backend::Embedded, dataDir());
    client->open(TLinkData::BuildConnectionString(".", "QMXSM_A", kPassword));
    const TAccountResult result = PurgeAccountSet(*link, 1, "A");
    EXPECT_EQ(result.Error, TAccountError::InUse);
    EXPECT_EQ(result.Message, AccountTexts::PurgeInUse);
    EXPECT_EQ(accList(), QStringList({"1:A:Alpha:1"}));
    EXPECT_EQ(column("select name from master..sysdatabases where name='QMXSM_A'").size(), 1);
    client->close();
    EXPECT_TRUE(PurgeAccountSet(*link, 1, "A"));
    EXPECT_TRUE(accList().isEmpty());
}

// Recycled rows and unlisted QMXSM_ databases are offered, sorted by code; the listed code is left
// out, as are "QMXSM_" with an empty code and "QMXSMXY", which lacks the underscore. "Another" is
// offered even without a name option.
TEST_F(AccountsTest, AttachableListsRecycledAndUnlistedCodesInOrder)
{
    addAccountSet(1, "Listed", "L", "");
    addAccountSet(2, "Recycled", "R", "", 1);
    createAccountSetDB("Unlisted", "", "U");
    createAccountSetDB("Another", "", QString());
    run("create database QMXSM_", "master");   // nothing after the prefix
    run("create database QMXSMXY", "master");  // the underscore is matched literally
    const TAttachableRead read = ReadAttachable(*link);
    ASSERT_TRUE(read.Result) << read.Result.Message.toStdString();
    EXPECT_EQ(AttachableCodes(read.Rows), QStringList({"Another", "Recycled", "Unlisted"}));
}

// Codes compare as SQL Server's case-insensitive collation does, also inside the derived
// table and the "not in" list: a listed account set is never offered in another letter case.
TEST_F(AccountsTest, AttachableIgnoresLetterCaseOfListedCodes)
{
    addAccountSet(1, "Books", "B", "");
    // Only the list row's spelling changes; the database stays QMXSM_Books.
    run("update AccList set DBName='BOOKS'");
    EXPECT_TRUE(AttachableCodes(ReadAttachable(*link).Rows).isEmpty());
}

// A recycled row is taken back with its KeyID 5 and DelFlag 0; an unlisted database with a
// non-empty AccSetName is added as KeyID 6, one past the largest, under that name. An empty name,
// no option row, no option table or no database are all refused with one message.
TEST_F(AccountsTest, AttachTakesBackOrAddsOrRefuses)
{
    addAccountSet(5, "Recycled", "R", "pw", 1);
    createAccountSetDB("Named", "", "Named books");
    createAccountSetDB("Nameless", "", "");
    createAccountSetDB("NoOption", "", QString());
    run("create database QMXSM_Bare", "master");  // no option table at all

    TAttachResult result = AttachAccountSet(*link, "Recycled");
    EXPECT_EQ(result.Outcome, TAttachOutcome::TakenBack);
    result = AttachAccountSet(*link, "Named");
    EXPECT_EQ(result.Outcome, TAttachOutcome::Added);
    EXPECT_EQ(result.AccName, "Named books");
    for (const QString& code : QStringList {"Nameless", "NoOption", "Bare", "Absent"}) {
        result = AttachAccountSet(*link, code);
        EXPECT_EQ(result.Outcome, TAttachOutcome::Refused) << code.toStdString();
        EXPECT_EQ(result.Result.Message, "您选择的账套不是本系统有效的账套。");
    }
    // Of the refusals, only the absent database is told apart, by its UserDBUnreachable error.
    EXPECT_EQ(AttachAccountSet(*link, "Absent").Result.Error, TAccountError::UserDBUnreachable);
    EXPECT_EQ(accList(), QStringList({"5:Recycled:R:0", "6:Named:Named books:0"}));
}

// A creation killed after the options were written leaves a database that reads as whole.
TEST_F(AccountsTest, AttachRefusesADatabaseOfACreationCutShort)
{
    createAccountSetDB("Half", "", "Half made");
    // An empty marker file at the database's marker path is enough to make attach refuse a
    // database that is otherwise complete.
    QFile marker(CreationMarkerPathOf("QMXSM_Half"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();

    const TAttachResult result = AttachAccountSet(*link, "Half");
    EXPECT_EQ(result.Outcome, TAttachOutcome::Refused);
    EXPECT_EQ(result.Result.Message, AccountTexts::CreationCutShort);
    EXPECT_TRUE(accList().isEmpty());

    // Removing the file alone lets the same database be added.
    ASSERT_TRUE(marker.remove());
    EXPECT_EQ(AttachAccountSet(*link, "Half").Outcome, TAttachOutcome::Added);
}

// Once the code is listed again its database is no half-made one: the marker goes, so a later
// creation check does not take it for one.
TEST_F(AccountsTest, TakingACodeBackClearsItsCreationMarker)
{
    createAccountSetDB("Back", "", "Back again");
    // A recycled row for the code, so attach takes it back rather than adding it.
    run("insert into AccList values (3, 'Back', 'Back again', 1, 0, 0)");
    QFile marker(CreationMarkerPathOf("QMXSM_Back"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();

    EXPECT_EQ(AttachAccountSet(*link, "Back").Outcome, TAttachOutcome::TakenBack);
    EXPECT_FALSE(marker.exists());
}

TEST_F(AccountsTest, AddAccListRowTakesTheNextKeyIDAndSendsNothingWithoutConnection)
{
    // The next KeyID is 1 on an empty list and otherwise one past the largest, recycled rows
    // included: after 1 and 9 the new row gets 10.
    EXPECT_EQ(NextAccListKeyID(*link), 1);
    ASSERT_TRUE(AddAccListRow(*link, "A", "Alpha"));
    run("insert into AccList values (9, 'R', 'Recycled', 1, 0, 0)");
    ASSERT_TRUE(AddAccListRow(*link, "B", "Beta"));
    EXPECT_EQ(accList(), QStringList({"1:A:Alpha:0", "9:R:Recycled:1", "10:B:Beta:0"}));
    // Values are written as literals into fixed text, whose leading and double spaces are part of
    // the expected statement.
    EXPECT_EQ(AccListInsertStatement(3, "c", "n"),
              " insert into AccList(KeyID, DBName, AccName, DelFlag, ShareCount, LockFlag)  "
              "values(3,'c','n',0,0,0)");
    // With the list connection closed, AddAccListRow returns NotConnected and no row is added, so
    // the count stays 3.
    link->AccListDB().close();
    EXPECT_EQ(AddAccListRow(*link, "C", "Gamma").Error, TAccountError::NotConnected);
    EXPECT_EQ(accList().size(), 3);
}

// Each code runs through check, recycle, find, attachable, take back, recycle, purge, recreate and
// add; keyID follows the loop count from 1.
TEST_F(AccountsTest, AwkwardCodesGoThroughEveryOperationUnchanged)
{
    qint32 keyID = 0;
    for (const QString& code : kAwkwardCodes) {
        SCOPED_TRACE(code.toStdString());
        ++keyID;
        addAccountSet(keyID, code, code, code);
        ASSERT_TRUE(CheckAdminPassword(*link, code, code, AccountTexts::RefuseDelete));
        ASSERT_TRUE(RecycleAccountSet(*link, keyID));
        EXPECT_EQ(FindAccountSet(*link, TAccListView::Recycled, code)->KeyID, keyID);
        EXPECT_TRUE(AttachableCodes(ReadAttachable(*link).Rows).contains(code));
        EXPECT_EQ(AttachAccountSet(*link, code).Outcome, TAttachOutcome::TakenBack);
        ASSERT_TRUE(RecycleAccountSet(*link, keyID));
        ASSERT_TRUE(PurgeAccountSet(*link, keyID, code));
        EXPECT_FALSE(FindAccountSet(*link, TAccListView::Recycled, code).has_value());
        createAccountSetDB(code, "", code);
        EXPECT_EQ(AttachAccountSet(*link, code).Outcome, TAttachOutcome::Added);
        EXPECT_EQ(FindAccountSet(*link, TAccListView::Listed, code)->AccName, code);
    }
    // After every code has run, QMXSMAccList still exists, so no statement built from a code
    // dropped it.
    EXPECT_EQ(column("select name from master..sysdatabases where name='QMXSMAccList'").size(), 1);
}

}  // namespace
