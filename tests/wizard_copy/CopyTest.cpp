/*
 * Exercises account-set creation that copies another set's database, and the single-table
 * CopyTable step, against one WizardHome shared by the whole suite. The WizardHome is built once
 * in SetUpTestSuite and deleted in TearDownTestSuite, so each test gives its new set a code of its
 * own. Each test creates a set with CreateAccountSet and then compares it with its source. count
 * reads through home->value with no database named, while sample and hasTable name the database
 * they ask. The two probe tests also add tables to the shared sample and must drop them again.
 */
#include "WizardHome.h"
#include "wizard/AccSetCreation.h"
#include "wizard/BaseDataCopy.h"

#include <gtest/gtest.h>

namespace {

const QString kSample = QStringLiteral("QMXSM_Sample");

class Copy : public ::testing::Test {
protected:
    static void SetUpTestSuite() { home = new WizardHome; }
    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
    }

    static qint64 count(const QString& sql) { return home->value(sql).toLongLong(); }
    static qint64 sample(const QString& sql) { return home->scalar(kSample, sql); }
    // Asks the named database's sysobjects for a user table (xtype 'U') of that name; a count
    // above zero means it exists.
    static bool hasTable(const QString& database, const QString& table)
    {
        return home->scalar(database, QStringLiteral("select count(*) from sysobjects where "
                                                     "xtype='U' and name='%1'")
                                          .arg(table))
               > 0;
    }

    static WizardHome* home;
};

WizardHome* Copy::home = nullptr;

}  // namespace

TEST_F(Copy, FromTheSampleEveryTableArrivesWithBalancesZeroedAndOptionsTaken)
{
    NewAccSetParams p = ValidParams(QStringLiteral("CPY"));
    // Copying from Sample makes QMXSM_Sample the source; the password, level length and trader
    // mode set below are wizard choices the copy is expected to give way to.
    p.CopyFromCode = QStringLiteral("Sample");
    p.Password = QStringLiteral("wizardpw");
    p.PasswordConfirm = p.Password;
    p.LevelLengths[1] = 4;
    p.TraderMode = TraderSubjectMode::AuxiliaryLedger;
    const TCreationResult result = CreateAccountSet(home->link(), p);
    ASSERT_TRUE(result) << result.Message.toStdString();

    EXPECT_EQ(count(QStringLiteral("select count(*) from CW_Subject")),
              sample(QStringLiteral("select count(*) from CW_Subject")));
    int copied = 0;
    // Tables the sample lacks are skipped, so only tables present in both are compared row count
    // for row count.
    for (const QString& table : BaseDataTables()) {
        if (!hasTable(kSample, table))
            continue;
        ++copied;
        EXPECT_EQ(count(QStringLiteral("select count(*) from ") + table),
                  sample(QStringLiteral("select count(*) from ") + table))
            << table.toStdString();
    }
    // Guards against a pass where the sample holds too few of the listed tables for the loop to
    // prove anything.
    EXPECT_GT(copied, 20);
    // The sample must have operators, or the check that the typed password is gone would hold
    // trivially.
    EXPECT_GT(sample(QStringLiteral("select count(*) from T_Operator")), 0);
    // The source's operators with their passwords: the one typed in the wizard is gone.
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Operator where Password='wizardpw'")),
              0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_OpPriv")),
              sample(QStringLiteral("select count(*) from T_OpPriv")));

    // Rows are copied, but account balances, trader balances and initial goods prices come out
    // zero.
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Account where AccInitBala<>0 or "
                                   "AccBala<>0")),
              0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Trader where TradBala<>0 or "
                                   "PreBala<>0")),
              0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_Goods where GdInitPrc<>0")), 0);

    // SubGrade1 to SubGrade6 must equal the sample's values, read through AccListDB with a
    // database-qualified name, so the options come from the source whatever LevelLengths held.
    for (int level = 1; level <= 6; ++level) {
        const QString sql
            = QStringLiteral("select TxtValue from T_Options where Name='SubGrade%1'").arg(level);
        EXPECT_EQ(home->value(sql).toString(),
                  home->link()
                      .AccListDB()
                      .query(QStringLiteral("select TxtValue from "
                                            "QMXSM_Sample..T_Options where "
                                            "Name='SubGrade%1'")
                                 .arg(level))
                      .firstValue()
                      .toString());
    }
    // The trader flag follows the source's subjects, not the AuxiliaryLedger mode chosen above:
    // with no matching trader subjects in the sample it must be "0", with one or more it must be
    // "1".
    const qint64 traders = sample(QStringLiteral(
        "select count(*) from CW_Subject where HoldSub in (1131,1151,2121,2131) and BoTrader=1"));
    EXPECT_EQ(home->value(QStringLiteral("select TxtValue from T_Options where "
                                         "Name='TradIsFZHS'"))
                  .toString(),
              traders < 1 ? QStringLiteral("0") : QStringLiteral("1"));
    EXPECT_GT(count(QStringLiteral("select count(*) from CW_Subject where HoldSub=1131")), 0);
}

TEST_F(Copy, RoleMarkersOfAnOlderChartAreRepairedFromTheTemplate)
{
    // A source from an older template: its subjects carry no role markers but the
    // current-year profit one.
    NewAccSetParams old = ValidParams(QStringLiteral("OLD"));
    old.Chart = ChartChoice::Chart2006;
    ASSERT_TRUE(CreateAccountSet(home->link(), old));
    home->execute(QStringLiteral("QMXSM_OLD"),
                  QStringLiteral("update CW_Subject set HoldSub=0 where KeyID<>171"));
    ASSERT_EQ(home->scalar(QStringLiteral("QMXSM_OLD"),
                           QStringLiteral("select count(*) from CW_Subject where KeyID=171 and "
                                          "HoldSub=3131")),
              1);

    NewAccSetParams p = ValidParams(QStringLiteral("REP"));
    p.CopyFromCode = QStringLiteral("OLD");
    ASSERT_TRUE(CreateAccountSet(home->link(), p));
    // Every subject whose SubKind 2 template row (joined on KeyID) has a marker must carry that
    // same marker after the copy; subjects without a template row are not checked.
    EXPECT_EQ(count(QStringLiteral("select count(*) from CW_Subject A inner join "
                                   "QMXSMPack..CW_SubTemp B on B.KeyID=A.KeyID where "
                                   "B.SubKind=2 and B.HoldSub>0 and A.HoldSub<>B.HoldSub")),
              0);
    // After the update no source subject carried 1131, so finding it here shows the markers were
    // restored and not merely copied.
    EXPECT_GT(count(QStringLiteral("select count(*) from CW_Subject where HoldSub=1131")), 0);
}

TEST_F(Copy, AFailedInsertLeavesTheTableAsItWasAndSaysWhy)
{
    // The sample gets two rows with KeyID 1, which the target table's primary key cannot take
    // together.
    home->execute(kSample, QStringLiteral("create table T_CopyProbe(KeyID int, Name varchar(40))"));
    home->execute(kSample, QStringLiteral("insert into T_CopyProbe values(1,'one')"));
    home->execute(kSample, QStringLiteral("insert into T_CopyProbe values(1,'again')"));
    NewAccSetParams p = ValidParams(QStringLiteral("TGT"));
    ASSERT_TRUE(CreateAccountSet(home->link(), p));
    dataaccess::Connection& userDB = home->link().UserDB();
    // The target's own table has a primary key and a row that the failed copy must leave in place.
    userDB.execute(QStringLiteral("create table T_CopyProbe(KeyID int not null primary key, "
                                  "Name varchar(40))"));
    userDB.execute(QStringLiteral("insert into T_CopyProbe values(7,'kept')"));

    // The result is checked only after the drop, so the sample loses its probe table even when an
    // expectation below fails.
    const TCopyResult copied = CopyTable(userDB, kSample, QStringLiteral("T_CopyProbe"));
    home->execute(kSample, QStringLiteral("drop table T_CopyProbe"));
    EXPECT_EQ(copied.Error, CopyError::TableFailed);
    EXPECT_EQ(copied.Table, QStringLiteral("T_CopyProbe"));
    EXPECT_TRUE(copied.Message.contains(QStringLiteral("T_CopyProbe")));
    // Exactly the row from before the copy remains: none of the sample's rows went in and 'kept'
    // was not removed.
    const auto rows = home->rows(QStringLiteral("select KeyID, Name from T_CopyProbe"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("kept"));

    // A table only the new database has keeps its rows.
    userDB.execute(QStringLiteral("create table T_OnlyNew(KeyID int)"));
    userDB.execute(QStringLiteral("insert into T_OnlyNew values(3)"));
    // With no such table in the sample, CopyTable reports success and leaves the target's table
    // alone.
    EXPECT_TRUE(CopyTable(userDB, kSample, QStringLiteral("T_OnlyNew")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from T_OnlyNew")), 1);
}

TEST_F(Copy, AValueTooLongForTheNewColumnFailsTheTableAndNamesTheColumn)
{
    home->execute(kSample, QStringLiteral("create table T_LongProbe(KeyID int, Name varchar(40))"));
    // 'far too long here' is 17 characters, more than the 8 the target's Name column holds.
    home->execute(kSample, QStringLiteral("insert into T_LongProbe values(1,'far too long here')"));
    NewAccSetParams p = ValidParams(QStringLiteral("LONG"));
    ASSERT_TRUE(CreateAccountSet(home->link(), p));
    dataaccess::Connection& userDB = home->link().UserDB();
    userDB.execute(QStringLiteral("create table T_LongProbe(KeyID int, Name varchar(8))"));
    userDB.execute(QStringLiteral("insert into T_LongProbe values(7,'kept')"));

    const TCopyResult copied = CopyTable(userDB, kSample, QStringLiteral("T_LongProbe"));
    home->execute(kSample, QStringLiteral("drop table T_LongProbe"));
    EXPECT_EQ(copied.Error, CopyError::TableFailed);
    EXPECT_TRUE(copied.Message.contains(QStringLiteral("T_LongProbe")))
        << copied.Message.toStdString();
    // The message must name the column as well as the table.
    EXPECT_TRUE(copied.Message.contains(QStringLiteral("Name")));
    const auto rows = home->rows(QStringLiteral("select Name from T_LongProbe"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), QStringLiteral("kept"));
}

TEST_F(Copy, AMissingSourceFailsTheCreationWithItsReason)
{
    NewAccSetParams p = ValidParams(QStringLiteral("NOSRC"));
    p.CopyFromCode = QStringLiteral("Gone");
    // Gone names no existing database, so creation fails at a step; the message names the source
    // QMXSM_Gone, and no database is left behind for the new code.
    const TCreationResult result = CreateAccountSet(home->link(), p);
    EXPECT_EQ(result.Error, CreationError::StepFailed);
    EXPECT_TRUE(result.Message.contains(QStringLiteral("QMXSM_Gone")));
    EXPECT_FALSE(home->databaseExists(p.Code));
}
