/*
 * Exercises account-set backup and restore by calling the functions directly, without forms or
 * scripted answers. The fixture's restore helper chains PrepareRestoreSource, ReadBackupNames,
 * CodeFromLogicalName, RestoreAccountSet and ListRestoredAccountSet in the order a restore needs,
 * and records the code used and the listing outcome in members. Tests cover a container round
 * trip, plain database backups restored under a new code, recycled and unlisted sets, damaged and
 * foreign files, the code rule, refused targets, and processes killed mid-backup or mid-restore.
 * Survival of old data is judged by the set's marker value.
 */
#include "BackupHome.h"

#include "accounts/AccountAttach.h"
#include "accounts/AccountCode.h"
#include "accounts/AccountBackup.h"
#include "accounts/CreationMarker.h"
#include "accounts/AccountRestore.h"
#include "accounts/ContainerCodec.h"
#include "database/LinkDM.h"
#include "sqlengine/Engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Expected message when a file's stamp or logical name does not belong to this program. It comes
// back in the result, not as a prompt.
const QString NotOurs = QStringLiteral("您选择的文件不是本软件数据库的备份文件。");
// The only text this file expects the prompter to show: once for each file the database cannot
// read as a backup.
const QString NotABackup = QStringLiteral("您选择的备份文件不是有效的SQL Server数据库的备份文件。");

// Account set "A" (name 甲, marker "one") listed beside the sample.
class Operations : public ::testing::Test {
protected:
    void SetUp() override
    {
        home.addAccountSet(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("one"));
    }

    // Only builds a path inside the backup folder; no file is created.
    QString container(const QString& name) const
    {
        return QDir(home.backupFolder()).filePath(name);
    }

    // ASSERT_TRUE inside a void helper returns only from the helper, so a failed backup marks the
    // test failed while the caller carries on.
    void backUp(const QString& code, const QString& path)
    {
        const TTransferResult result
            = BackupAccountSet(home.link(), code, QStringLiteral("甲"), path);
        ASSERT_TRUE(result) << result.Message.toStdString();
    }

    // The whole restore up to the listing, under the backup's own code or another.
    TTransferResult restore(const QString& chosen, const QString& underCode = {})
    {
        TRestoreSource source;
        // A damaged or unreadable container stops here, before the database is asked anything.
        if (TTransferResult prepared = PrepareRestoreSource(chosen, source); !prepared)
            return prepared;
        const QString& backupFile = source.BackupFile;
        TBackupNames names;
        // An empty message is returned here. Any text the operator sees for this case comes from
        // the prompter, not from this result.
        if (!ReadBackupNames(home.link(), backupFile, names))
            return {TTransferError::NamesUnreadable, {}};
        // For example "QMXSM_A" gives "A". A name outside the prefix rule gives an empty code,
        // which is refused as not ours.
        const QString code = CodeFromLogicalName(names.DataLogicalName);
        if (code.isEmpty())
            return NotOurBackup();
        // An empty underCode means the code taken from the backup's logical name is used, never
        // the code in the container's stamp.
        restoredCode = underCode.isEmpty() ? code : underCode;
        if (TTransferResult restored
            = RestoreAccountSet(home.link(), backupFile, names, restoredCode);
            !restored)
            return restored;
        // Stored only after a successful restore, so a failing call leaves listing at its previous
        // value.
        listing = ListRestoredAccountSet(home.link(), restoredCode);
        return {};
    }

    // AccListDB answers unqualified statements of the account list.
    bool onAccountList()
    {
        try {
            home.link().AccListDB().query(QStringLiteral("select count(*) from AccList"));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    BackupHome home;
    QString restoredCode;
    // Starts at KeptListed, the outcome expected when a set restores over its own listed code.
    TListing listing = TListing::KeptListed;
};

}  // namespace

// The progress callback gets (step, percent). Collecting the steps that reach 100 shows that
// Backup, Pack and Verify all finish. The backup also leaves exactly one LastBackupDate option row
// in A's database. The restore under A's own code then brings back "one" and keeps the listing,
// with no prompt at all.
TEST_F(Operations, RoundTripThroughAContainer)
{
    QSet<TTransferStep> completed;
    const QString path = container(QStringLiteral("A-1.cwz"));
    const TTransferResult backedUp
        = BackupAccountSet(home.link(), QStringLiteral("A"), QStringLiteral("甲"), path,
                           [&](TTransferStep step, int percent) {
                               if (percent == 100)
                                   completed.insert(step);
                           });
    ASSERT_TRUE(backedUp) << backedUp.Message.toStdString();
    EXPECT_EQ(completed, (QSet<TTransferStep> {TTransferStep::Backup, TTransferStep::Pack,
                                               TTransferStep::Verify}));
    EXPECT_EQ(ReadFileStamp(path).DBName, QStringLiteral("A"));
    EXPECT_EQ(ReadFileStamp(path).AccName, QStringLiteral("甲"));
    EXPECT_EQ(
        home.scalar(QStringLiteral("QMXSM_A"),
                    QStringLiteral("select count(*) from T_Options where Name='LastBackupDate'")),
        1);

    home.setMarker(QStringLiteral("A"), QStringLiteral("changed"));
    // UserDB stayed on A after the backup: the restore closes it first.
    ASSERT_TRUE(restore(path));
    EXPECT_EQ(restoredCode, QStringLiteral("A"));
    EXPECT_EQ(listing, TListing::KeptListed);
    EXPECT_EQ(home.marker(QStringLiteral("A")), QStringLiteral("one"));
    EXPECT_EQ(home.accListRow(QStringLiteral("A")), QStringLiteral("甲|0"));
    EXPECT_TRUE(onAccountList());
    EXPECT_TRUE(home.prompter().calls().isEmpty());
}

TEST_F(Operations, ABackupWhoseDateCannotBeRecordedIsDoneAndSaysSo)
{
    // Without its option table the date cannot be written, whether the options are read
    // or a new option row is numbered.
    home.execute(QStringLiteral("QMXSM_A"), QStringLiteral("drop table T_Options"));
    const QString path = container(QStringLiteral("A-nodate.cwz"));
    // Starts as a failure, so the check below passes only if the call really returns success
    // without throwing.
    TTransferResult backedUp {TTransferError::ConnectFailed, {}};
    EXPECT_NO_THROW(
        backedUp = BackupAccountSet(home.link(), QStringLiteral("A"), QStringLiteral("甲"), path));
    EXPECT_TRUE(backedUp) << backedUp.Message.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
    // The missing table is reported as one info prompt that starts with the options-save failure
    // line. The backup itself still counts as done and its file exists.
    const QList<PromptCall> told = home.prompter().callsOf(PromptKind::Info);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].text.startsWith(QStringLiteral("保存账套选项数据失败。\n")))
        << told[0].text.toStdString();
}

// A plain database backup to a .mdk file, restored under B. The restore renames the logical files
// to QMXSM_B and QMXSM_B_log, adds a list row with A's name, and leaves A unchanged.
TEST_F(Operations, PlainBackupUnderANewCodeRenamesItsFiles)
{
    const QString plain = container(QStringLiteral("A.mdk"));
    home.execute(QStringLiteral("master"),
                 QStringLiteral("backup database [QMXSM_A] to disk = '%1'").arg(plain));
    ASSERT_TRUE(restore(plain, QStringLiteral("B")));
    EXPECT_EQ(listing, TListing::Added);
    EXPECT_EQ(home.marker(QStringLiteral("B")), QStringLiteral("one"));
    EXPECT_EQ(home.accListRow(QStringLiteral("B")), QStringLiteral("甲|0"));
    EXPECT_EQ(home.scalar(QStringLiteral("master"),
                          QStringLiteral(
                              "select count(*) from master.dbo.sysdatabases where name='QMXSM_B' "
                              "and DataLogicalName='QMXSM_B' and LogLogicalName='QMXSM_B_log'")),
              1);
    EXPECT_EQ(home.marker(QStringLiteral("A")), QStringLiteral("one"));
}

TEST_F(Operations, RecycledRowComesBackAndAnUnlistedOneIsAddedUnnamed)
{
    // R is added with 1 and U with -1 and no name. Restoring their backups gives Revived for R,
    // and AddedUnnamed with a single row named UnnamedAccountSet for U.
    home.addAccountSet(QStringLiteral("R"), QStringLiteral("乙"), QStringLiteral("r"), 1);
    home.addAccountSet(QStringLiteral("U"), QString(), QStringLiteral("u"), -1);
    for (const QString& code : {QStringLiteral("R"), QStringLiteral("U")})
        backUp(code, container(code + QStringLiteral(".cwz")));

    ASSERT_TRUE(restore(container(QStringLiteral("R.cwz"))));
    EXPECT_EQ(listing, TListing::Revived);
    EXPECT_EQ(home.accListRow(QStringLiteral("R")), QStringLiteral("乙|0"));

    ASSERT_TRUE(restore(container(QStringLiteral("U.cwz"))));
    EXPECT_EQ(listing, TListing::AddedUnnamed);
    EXPECT_EQ(home.accListRow(QStringLiteral("U")), UnnamedAccountSet + QStringLiteral("|0"));
    EXPECT_EQ(home.accListRows(QStringLiteral("U")), 1);
}

// The container is packed from A's plain backup with a stamp naming "Other". The restore still
// uses A, from the logical name, and no "Other" row appears.
TEST_F(Operations, TheHeaderCodeIsIgnored)
{
    const QString plain = container(QStringLiteral("A.mdk"));
    home.execute(QStringLiteral("master"),
                 QStringLiteral("backup database [QMXSM_A] to disk = '%1'").arg(plain));
    const QString path = container(QStringLiteral("other.cwz"));
    ASSERT_TRUE(PackBackupFile(plain, path,
                               MakeBackupStamp(QStringLiteral("Other"), QStringLiteral("别的"))));
    ASSERT_TRUE(restore(path));
    EXPECT_EQ(restoredCode, QStringLiteral("A"));
    EXPECT_EQ(home.accListRows(QStringLiteral("Other")), 0);
}

TEST_F(Operations, DamagedContainersLeaveEverythingUntouched)
{
    const QString good = container(QStringLiteral("A.cwz"));
    backUp(QStringLiteral("A"), good);
    home.setMarker(QStringLiteral("A"), QStringLiteral("current"));
    QFile source(good);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();

    struct Case {
        const char* name;
        QByteArray content;
    };
    // XOR with 0x55 changes the middle byte. For a 1000-byte file that is byte 500, inside the
    // payload.
    QByteArray flipped = bytes;
    flipped[bytes.size() / 2] = char(flipped[bytes.size() / 2] ^ 0x55);
    // Three damaged forms: the last 100 bytes cut off, only the first PayloadOffset bytes kept,
    // and one payload byte changed.
    const Case cases[] = {{"truncated", bytes.left(bytes.size() - 100)},
                          {"header only", bytes.left(PayloadOffset)},
                          {"payload damaged", flipped}};
    // Every case writes the same bad.cwz path with Truncate, so each case fully replaces the file
    // left by the previous one.
    for (const Case& c : cases) {
        const QString path = container(QStringLiteral("bad.cwz"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.content);
        out.close();
        const TTransferResult result = restore(path);
        EXPECT_EQ(result.Error, TTransferError::ContainerDamaged) << c.name;
        EXPECT_TRUE(result.Message.startsWith(QStringLiteral("备份文件已损坏，不能恢复：")))
            << c.name;
        // VerifyContainer on its own reports VerifyFailed, while the restore reports
        // ContainerDamaged. All three cases leave A's marker, its row and the prompter untouched.
        EXPECT_EQ(VerifyContainer(path).Error, TTransferError::VerifyFailed) << c.name;
    }
    EXPECT_EQ(home.marker(QStringLiteral("A")), QStringLiteral("current"));
    EXPECT_EQ(home.accListRow(QStringLiteral("A")), QStringLiteral("甲|0"));
    EXPECT_TRUE(home.prompter().calls().isEmpty());
}

TEST_F(Operations, FilesThatAreNotOurBackupsAreRefused)
{
    // A container of something else: unpacked, then the database finds no backup in it.
    const QString junk = container(QStringLiteral("junk.bin"));
    QFile out(junk);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(5000, 'x'));
    out.close();
    const QString wrapped = container(QStringLiteral("junk.cwz"));
    ASSERT_TRUE(PackBackupFile(junk, wrapped, MakeBackupStamp(QStringLiteral("A"), {})));
    // A container of 5000 'x' bytes unpacks, but the database finds no backup inside, so the names
    // cannot be read.
    EXPECT_EQ(restore(wrapped).Error, TTransferError::NamesUnreadable);

    // Markers of another program.
    TRKFileStamp foreign = MakeBackupStamp(QStringLiteral("A"), {});
    foreign.Maker = QStringLiteral("rv.qmxsoft.ltd.");
    const QString other = container(QStringLiteral("foreign.cwz"));
    ASSERT_TRUE(PackBackupFile(junk, other, foreign));
    // A stamp whose Maker is changed is refused as not ours, even though the payload is the same
    // junk.
    EXPECT_EQ(restore(other).Message, NotOurs);

    // A good container under a name in capitals is taken as a plain backup.
    const QString upper = container(QStringLiteral("A.CWZ"));
    backUp(QStringLiteral("A"), upper);
    // IsContainerPath is case-sensitive, so ".CWZ" is handed to the database as a plain backup,
    // and it cannot read container bytes.
    EXPECT_FALSE(IsContainerPath(upper));
    EXPECT_EQ(restore(upper).Error, TTransferError::NamesUnreadable);

    // A backup of a database outside the "QMXSM_" rule.
    const QString pack = container(QStringLiteral("pack.mdk"));
    home.execute(QStringLiteral("master"),
                 QStringLiteral("backup database [QMXSMPack] to disk = '%1'").arg(pack));
    // The logical name "QMXSMPack" has no underscore after the prefix, so the code is empty and
    // the file is refused as not ours.
    EXPECT_EQ(restore(pack).Message, NotOurs);

    // Only the two unreadable files prompt. The two not-ours refusals come back only in their
    // results.
    EXPECT_EQ(home.prompter().texts(), QStringList({NotABackup, NotABackup}));
    EXPECT_EQ(home.marker(QStringLiteral("A")), QStringLiteral("one"));
}

TEST(LogicalNames, TheCodeFollowsThePrefix)
{
    // The prefix is matched case-sensitively and needs the underscore. A bare prefix or an empty
    // name gives an empty code.
    const std::pair<const char*, const char*> cases[]
        = {{"QMXSM_A", "A"}, {"QMXSM_Sample", "Sample"}, {"QMXSM_", ""},
           {"qmxsm_A", ""},  {"QMXSMPack", ""},          {"", ""}};
    for (const auto& [logical, code] : cases)
        EXPECT_EQ(CodeFromLogicalName(QString::fromUtf8(logical)), QString::fromUtf8(code))
            << logical;
    // Only a final, lower-case ".cwz" marks a container.
    EXPECT_TRUE(IsContainerPath(QStringLiteral("/x/a.cwz")));
    EXPECT_FALSE(IsContainerPath(QStringLiteral("/x/a.Cwz")));
    EXPECT_FALSE(IsContainerPath(QStringLiteral("/x/a.cwz.mdk")));
    // The default name is the code, a dash, and the date as yyMMdd digits.
    EXPECT_EQ(DefaultContainerName(QStringLiteral("A"), QDate(2026, 3, 7)),
              QStringLiteral("A-260307"));
}

TEST_F(Operations, RefusalsSayWhy)
{
    // No database behind the code: no container, and the database's reason.
    const QString path = container(QStringLiteral("none.cwz"));
    // An unknown code is refused by the database with its own reason in the message, and no
    // container is left behind.
    const TTransferResult backup = BackupAccountSet(home.link(), QStringLiteral("None"), {}, path);
    EXPECT_EQ(backup.Error, TTransferError::BackupRefused);
    EXPECT_TRUE(backup.Message.startsWith(QStringLiteral("备份账套数据库失败：")))
        << backup.Message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path));

    // A client on the account set keeps it from being replaced.
    const QString good = container(QStringLiteral("A.cwz"));
    backUp(QStringLiteral("A"), good);
    home.setMarker(QStringLiteral("A"), QStringLiteral("current"));
    {
        // The session stays open only inside this block, so the restore is attempted while another
        // client is on QMXSM_A. The restore must then return the account-list connection to its
        // own database.
        const auto client = sqlengine::Session::open(
            home.dataDir().toStdString(), "sa", home.link().SAPassword().toStdString(), "QMXSM_A");
        const TTransferResult result = restore(good);
        EXPECT_EQ(result.Error, TTransferError::RestoreRefused);
        EXPECT_TRUE(result.Message.startsWith(QStringLiteral("恢复账套数据库失败：")))
            << result.Message.toStdString();
    }
    EXPECT_TRUE(onAccountList()) << "the account-list connection is back on its database";
    EXPECT_EQ(home.marker(QStringLiteral("A")), QStringLiteral("current"));

    // A file in the way that cannot be deleted.
    const QString blocked = container(QStringLiteral("blocked.cwz"));
    // Makes the target a directory with something inside, so it cannot simply be deleted.
    QDir().mkpath(blocked + QStringLiteral("/inside"));
    EXPECT_EQ(CheckBackupTarget(blocked).Message,
              QStringLiteral("指定文件已存在，并且无法删除！不能进行备份操作。"));
    // Checking an existing container passes and does not delete it. The file is replaced only when
    // a new container is complete.
    EXPECT_TRUE(CheckBackupTarget(good));
    EXPECT_TRUE(QFileInfo::exists(good)) << "replaced only by a complete container";

    // Refused before the database is backed up for nothing.
    const TTransferResult nowhere = CheckBackupTarget(container(QStringLiteral("none/A.cwz")));
    EXPECT_TRUE(nowhere.Message.startsWith(QStringLiteral("备份文件所在的文件夹不存在：")))
        << nowhere.Message.toStdString();
}

TEST_F(Operations, AKilledBackupLeavesTheOldContainer)
{
    const QString good = container(QStringLiteral("A.cwz"));
    backUp(QStringLiteral("A"), good);
    ASSERT_TRUE(CheckBackupTarget(good));
    // The death test runs the block in a child process. The callback kills it once packing reports
    // progress. std::exit(0) ends the child normally if the kill never comes, which fails the
    // signal check.
    EXPECT_EXIT(
        {
            BackupAccountSet(home.link(), QStringLiteral("A"), {}, good,
                             [](TTransferStep step, int percent) {
                                 if (step == TTransferStep::Pack && percent > 0)
                                     std::raise(SIGKILL);
                             });
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_TRUE(VerifyContainer(good));
    // A new backup to the same path succeeds after the kill, so whatever the killed run left does
    // not block it.
    backUp(QStringLiteral("A"), good);  // what the killed one left is not in the way
    EXPECT_TRUE(VerifyContainer(good));
}

TEST_F(Operations, AKilledRestoreLeavesTheOldSetUsable)
{
    const QString good = container(QStringLiteral("A.cwz"));
    backUp(QStringLiteral("A"), good);
    home.setMarker(QStringLiteral("A"), QStringLiteral("current"));
    // Killed once the Restore step reports progress. Afterwards A must still hold "current", and a
    // full restore must still work.
    EXPECT_EXIT(
        {
            TRestoreSource source;
            TBackupNames names;
            PrepareRestoreSource(good, source);
            ReadBackupNames(home.link(), source.BackupFile, names);
            RestoreAccountSet(home.link(), source.BackupFile, names, QStringLiteral("A"),
                              [](TTransferStep step, int percent) {
                                  if (step == TTransferStep::Restore && percent > 0)
                                      std::raise(SIGKILL);
                              });
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(home.marker(QStringLiteral("A")), QStringLiteral("current"));
    ASSERT_TRUE(restore(good));
    EXPECT_EQ(home.marker(QStringLiteral("A")), QStringLiteral("one"));
}

// A killed creation left its marker; a restore then put a database under that code but could
// not open it, so nothing was listed. The database is the restored one: attach takes it, and
// the next creation of that code must not clear it.
TEST_F(Operations, ARestoreClearsTheCreationMarkerOfItsCode)
{
    const QString good = container(QStringLiteral("A.cwz"));
    backUp(QStringLiteral("A"), good);
    // A creation-marker file for QMXSM_N, as a killed creation of N would leave it. The restore
    // under N has to remove it.
    QFile marker(CreationMarkerPathOf(QStringLiteral("QMXSM_N")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();

    TRestoreSource source;
    ASSERT_TRUE(PrepareRestoreSource(good, source));
    TBackupNames names;
    ASSERT_TRUE(ReadBackupNames(home.link(), source.BackupFile, names));
    ASSERT_TRUE(RestoreAccountSet(home.link(), source.BackupFile, names, QStringLiteral("N")));
    EXPECT_FALSE(marker.exists());

    // Attach then takes the restored database as a new listing of N with A's marker.
    const TAttachResult attached = AttachAccountSet(home.link(), QStringLiteral("N"));
    EXPECT_EQ(attached.Outcome, TAttachOutcome::Added) << attached.Result.Message.toStdString();
    EXPECT_EQ(home.marker(QStringLiteral("N")), QStringLiteral("one"));
}

// A code that comes from outside meets the same rule as a typed one: from the logical name in
// a backup (the content of a file from anywhere) and from the operator of a restore.
TEST_F(Operations, CodesFromOutsideMeetTheCodeRule)
{
    // Renames A's data logical file to a name containing a slash, so the backup made next carries
    // a code that breaks the rule.
    const QString slash = QStringLiteral("QMXSM_a/b");
    home.execute(QStringLiteral("master"),
                 QStringLiteral("alter database [QMXSM_A] modify file (name=[QMXSM_A], newname=[")
                     + slash + QStringLiteral("])"));
    const QString plain = container(QStringLiteral("odd.mdk"));
    home.execute(QStringLiteral("master"),
                 QStringLiteral("backup database [QMXSM_A] to disk = '%1'").arg(plain));
    const QStringList before = home.databases();

    TRestoreSource source;
    ASSERT_TRUE(PrepareRestoreSource(plain, source));
    TBackupNames names;
    ASSERT_TRUE(ReadBackupNames(home.link(), source.BackupFile, names));
    ASSERT_EQ(names.DataLogicalName, slash);
    QString code;
    // BackupCode strips the prefix and checks the rest. The refusal therefore names "a/b", not the
    // full logical name.
    const TTransferResult fromBackup = BackupCode(names, code);
    EXPECT_EQ(fromBackup.Error, TTransferError::BadCode);
    EXPECT_EQ(fromBackup.Message, CodeCharacterProblem(QStringLiteral("a/b")));

    // The restore itself refuses such a code, whoever gives it.
    const TTransferResult restored
        = RestoreAccountSet(home.link(), source.BackupFile, names, QStringLiteral("a/b"));
    EXPECT_EQ(restored.Error, TTransferError::BadCode);
    // A refused restore creates no database; the list of databases stays as it was.
    EXPECT_EQ(home.databases(), before);

    // Path parts, a space, a quote, a closing bracket and 25 repeated characters are each refused.
    // Each refusal's message is the non-empty text CodeCharacterProblem gives for that code.
    for (const QString& bad :
         {QStringLiteral("..\\..\\x"), QStringLiteral("../x"), QStringLiteral("a b"),
          QStringLiteral("x'y"), QStringLiteral("x]y"), QString(25, QLatin1Char('c'))}) {
        const TTransferResult checked = CheckRestoreCode(bad);
        EXPECT_EQ(checked.Error, TTransferError::BadCode) << bad.toStdString();
        EXPECT_EQ(checked.Message, CodeCharacterProblem(bad)) << bad.toStdString();
        EXPECT_FALSE(checked.Message.isEmpty());
    }
    // Non-Latin letters, digits, dots and dashes are all accepted.
    for (const QString& good :
         {QStringLiteral("C"), QStringLiteral("账套1"), QStringLiteral("a.b-c")})
        EXPECT_TRUE(CheckRestoreCode(good)) << good.toStdString();
}

// The backup checks its own target before the database writes anything, whoever calls it.
TEST_F(Operations, AMissingFolderIsSaidInChineseWithThePathBeforeAnyWork)
{
    const QString missing = container(QStringLiteral("gone"));
    // Reported as TargetNotRemovable, with the folder's native path after the message prefix.
    const TTransferResult result = BackupAccountSet(
        home.link(), QStringLiteral("A"), QStringLiteral("甲"), missing + QStringLiteral("/A.cwz"));
    EXPECT_EQ(result.Error, TTransferError::TargetNotRemovable);
    EXPECT_EQ(result.Message,
              QStringLiteral("备份文件所在的文件夹不存在：") + QDir::toNativeSeparators(missing));
}
