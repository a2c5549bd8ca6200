// The manager's backup and restore, offscreen, clicked by objectName with scripted answers.
#include "BackupHome.h"

#include "accounts/AccountBackup.h"
#include "accounts/AccountRestore.h"
#include "database/LinkDM.h"
#include "accounts/ContainerCodec.h"
#include "accounts/RestoreFlow.h"
#include "accounts/forms/SrvAccManage.h"
#include "accounts/forms/SrvAutoBackup.h"

#include <QDate>
#include <QDir>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

const QString Tail = QStringLiteral("请稍候......");

// The manager over a program directory holding Sample and A (marker "one").
class ManagerTransfer : public ::testing::Test {
protected:
    // Adds account set A with its name and marker "one", builds the manager form on the home's
    // link and reopens it on code A, so A is the selected row before any click. The prompter is
    // then cleared, so each test's call lists and queued answers start from nothing.
    void SetUp() override
    {
        home.addAccountSet(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("one"));
        form = std::make_unique<TSrvAccManageForm>(home.link());
        form->ReopenOnCode(QStringLiteral("A"));
        home.prompter().clear();
    }

    // Looks the button up by objectName among the form's children. Because ASSERT_NE sits in a
    // void helper, a missing button fails the test and returns only from this helper, so the click
    // is skipped but the calling test goes on.
    void click(const char* name)
    {
        QPushButton* button = form->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }

    // Backs up A straight through BackupAccountSet into A.cwz in the backup folder, not through
    // the form, so no scripted answer is used up. The prompter is cleared afterwards, so the
    // caller's checks see only the prompts of its own restore. EXPECT_TRUE lets the path be
    // returned even when the backup failed.
    QString backupOfA()
    {
        const QString path = QDir(home.backupFolder()).filePath(QStringLiteral("A.cwz"));
        const TTransferResult result
            = BackupAccountSet(home.link(), QStringLiteral("A"), QStringLiteral("甲"), path);
        EXPECT_TRUE(result) << result.Message.toStdString();
        home.prompter().clear();
        return path;
    }

    // Keeps the prompt kinds in call order but drops WaitingProgress calls, whose number depends
    // on how many progress reports the backup makes. This keeps the sequence the tests compare
    // fixed.
    QList<PromptKind> kinds()
    {
        QList<PromptKind> kinds;
        for (const PromptCall& call : home.prompter().calls())
            if (call.kind != PromptKind::WaitingProgress)
                kinds << call.kind;
        return kinds;
    }

    // Holds the link, the scripted prompter, the backup folder and the helpers that read markers
    // and list rows. Every test builds a new one.
    BackupHome home;
    std::unique_ptr<TSrvAccManageForm> form;
};

}  // namespace

// Checks two attempts in turn. The first has a wrong password and ends in a refusal with nothing
// else asked. The second has the right password and a chosen name without extension. The check at
// the end shows that ".cwz" is added to that name and the stamp is a backup stamp.
TEST_F(ManagerTransfer, BackupAsksPasswordAndFileThenReports)
{
    ScriptedPrompter& p = home.prompter();
    // Queued answers are used up in order by the prompts the form raises. A password prompt with
    // nothing queued behind it can only lead to the refusal checked below.
    p.queuePassword(QStringLiteral("wrong"));
    click("btnBackup");
    EXPECT_EQ(p.texts().last(),
              QStringLiteral("您输入的当前选中账套的管理员口令不正确，不能备份该账套。"));

    // Cleared so that the second click's calls are counted alone.
    p.clear();
    const QString chosen = QDir(home.backupFolder()).filePath(QStringLiteral("mine"));
    p.queuePassword(home.adminPassword(QStringLiteral("A")));
    p.queueText(chosen);
    click("btnBackup");
    const QList<PromptCall> saves = p.callsOf(PromptKind::SaveFile);
    ASSERT_EQ(saves.size(), 1);
    EXPECT_EQ(saves[0].text, DefaultContainerName(QStringLiteral("A"), QDate::currentDate()));
    // Compared as QDir values rather than as text, so the offered start folder only has to name
    // the backup folder.
    EXPECT_EQ(QDir(saves[0].detail), QDir(home.backupFolder()));
    // Password, then file, then the waiting window, then the success notice, and only after that
    // the waiting window closes.
    EXPECT_EQ(kinds(), (QList<PromptKind> {PromptKind::InputPassword, PromptKind::SaveFile,
                                           PromptKind::Waiting, PromptKind::Info,
                                           PromptKind::CloseWaiting}));
    EXPECT_EQ(p.callsOf(PromptKind::Waiting)[0].text, QStringLiteral("正在备份数据，") + Tail);
    EXPECT_EQ(p.callsOf(PromptKind::Info)[0].text, QStringLiteral("当前账套数据库备份成功。"));
    EXPECT_FALSE(p.callsOf(PromptKind::WaitingProgress).isEmpty());
    EXPECT_TRUE(IsBackupStamp(ReadFileStamp(chosen + QStringLiteral(".cwz"))));
}

// Restores A's own container while A and Sample are both taken. Each "No" refuses the overwrite
// and leads to a new code prompt. The free code C finally takes the data, gets A's marker and
// name, and becomes the form's selected row.
TEST_F(ManagerTransfer, NoThenATakenCodeAsksAgain)
{
    const QString path = backupOfA();
    ScriptedPrompter& p = home.prompter();
    p.queueText(path);
    p.queue(Answer::No);
    p.queueText(QStringLiteral("Sample"));
    p.queue(Answer::No);
    p.queueText(QStringLiteral("C"));
    click("btnRestore");

    // Exactly two questions: one for the backup's own code A and one for the typed Sample. C is
    // free, so it raises none.
    const QList<PromptCall> questions = p.callsOf(PromptKind::YesNoCancel);
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions[0].text, RestoreTexts::CodeTakenQuestion(QStringLiteral("A")));
    EXPECT_EQ(questions[1].text, RestoreTexts::CodeTakenQuestion(QStringLiteral("Sample")));
    EXPECT_EQ(questions[0].caption, QStringLiteral("询问"));
    EXPECT_EQ(p.callsOf(PromptKind::InputText)[0].caption, QStringLiteral("恢复账套数据库"));
    EXPECT_EQ(p.texts().last(), QStringLiteral("账套数据恢复成功。"));
    EXPECT_EQ(home.marker(QStringLiteral("C")), QStringLiteral("one"));
    EXPECT_EQ(home.accListRow(QStringLiteral("C")), QStringLiteral("甲|0"));
    ASSERT_TRUE(form->SelectedRow());
    EXPECT_EQ(form->SelectedRow()->DBName, QStringLiteral("C"));
    EXPECT_FALSE(p.ranDry());
}

// A typed code with path separators is refused with the same text CodeCharacterProblem gives,
// shown as an info prompt. The code is then asked for again, which is why there are two InputText
// calls before C succeeds.
TEST_F(ManagerTransfer, ANewCodeMeetsTheCodeRule)
{
    const QString path = backupOfA();
    ScriptedPrompter& p = home.prompter();
    p.queueText(path);
    p.queue(Answer::No);
    p.queueText(QStringLiteral("..\\..\\x"));
    p.queueText(QStringLiteral("C"));
    click("btnRestore");

    const QList<PromptCall> inputs = p.callsOf(PromptKind::InputText);
    ASSERT_EQ(inputs.size(), 2) << "asked again after the refusal";
    EXPECT_EQ(p.callsOf(PromptKind::Info).at(0).text,
              CodeCharacterProblem(QStringLiteral("..\\..\\x")));
    EXPECT_EQ(p.texts().last(), QStringLiteral("账套数据恢复成功。"));
    EXPECT_EQ(home.marker(QStringLiteral("C")), QStringLiteral("one"));
}

// Overwriting A asks for A's admin password. A wrong one leaves the changed marker in place. The
// right one brings back "one" and leaves A with a single list row rather than a second one.
TEST_F(ManagerTransfer, OverwriteNeedsThePasswordOfTheSetReplaced)
{
    const QString path = backupOfA();
    home.setMarker(QStringLiteral("A"), QStringLiteral("changed"));
    ScriptedPrompter& p = home.prompter();
    p.queueText(path);
    p.queue(Answer::Yes);
    p.queuePassword(QStringLiteral("wrong"));
    click("btnRestore");
    EXPECT_EQ(p.texts().last(), RestoreTexts::WrongOverwritePassword);
    EXPECT_EQ(home.marker(QStringLiteral("A")), QStringLiteral("changed"));

    p.clear();
    p.queueText(path);
    p.queue(Answer::Yes);
    p.queuePassword(home.adminPassword(QStringLiteral("A")));
    click("btnRestore");
    EXPECT_EQ(p.texts().last(), QStringLiteral("账套数据恢复成功。"));
    EXPECT_EQ(home.marker(QStringLiteral("A")), QStringLiteral("one"));
    EXPECT_EQ(home.accListRows(QStringLiteral("A")), 1);
}

// What a purge cut short after its drop leaves: the row, its database gone. There is no password
// left to read and nothing left to protect, so the restore over it asks none, as the purge does.
TEST_F(ManagerTransfer, OverwritingACodeWhoseDatabaseIsGoneNeedsNoPassword)
{
    const QString path = backupOfA();
    // The form and the user connection are released first, so nothing held by the test is still
    // open on A's database when the raw statement drops it.
    form.reset();
    home.link().UserDB().close();
    // One batch flags A's row as deleted and drops its database, which leaves the row with no
    // database behind it.
    home.link().AccListDB().execute(
        QStringLiteral("update AccList set DelFlag=1 where DBName='A' drop database [QMXSM_A]"));
    ScriptedPrompter& p = home.prompter();
    p.clear();
    // RunRestoreFlow is called directly, with overwrite allowed and no typed code. The flagged row
    // then comes back as Revived.
    const TRestoreOutcome outcome
        = RunRestoreFlow(home.link(), {path, QString(), TOverwritePolicy::Allow, {}});
    EXPECT_TRUE(outcome.Result) << outcome.Result.Message.toStdString();
    EXPECT_TRUE(p.callsOf(PromptKind::InputPassword).isEmpty());
    EXPECT_EQ(outcome.Listing, TListing::Revived);
    EXPECT_EQ(home.marker(QStringLiteral("A")), QStringLiteral("one"));
    EXPECT_EQ(home.accListRow(QStringLiteral("A")), QStringLiteral("甲|0"));
}

// Cuts 50 bytes off the end of a good container. Exactly one info prompt follows, with no code
// question and no change to A, so the damage is found before any question or database work.
TEST_F(ManagerTransfer, ADamagedContainerIsToldAndChangesNothing)
{
    const QString path = backupOfA();
    QFile(path).resize(QFileInfo(path).size() - 50);
    home.setMarker(QStringLiteral("A"), QStringLiteral("changed"));
    ScriptedPrompter& p = home.prompter();
    p.queueText(path);
    click("btnRestore");
    ASSERT_EQ(p.callsOf(PromptKind::Info).size(), 1);
    EXPECT_TRUE(p.callsOf(PromptKind::Info)[0].text.startsWith(
        QStringLiteral("备份文件已损坏，不能恢复：")));
    EXPECT_TRUE(p.callsOf(PromptKind::YesNoCancel).isEmpty());
    EXPECT_EQ(home.marker(QStringLiteral("A")), QStringLiteral("changed"));
}

// The schedule dialog is reached through a form action shown as a context menu. Here it is built
// directly on the form. An enabled schedule on chosen sets with empty codes is refused with one
// prompt and stores nothing. Then "A, Sample" is stored as two trimmed codes, the time and the
// keep count are kept, and the folder is left empty.
TEST_F(ManagerTransfer, TheScheduleDialogIsInTheContextMenu)
{
    QAction* action = form->findChild<QAction*>(QStringLiteral("actAutoBackup"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(form->contextMenuPolicy(), Qt::ActionsContextMenu);

    TSrvAutoBackupForm dialog(home.link(), form.get());
    dialog.findChild<QCheckBox*>(QStringLiteral("ckbEnabled"))->setChecked(true);
    dialog.findChild<QTimeEdit*>(QStringLiteral("dtpTime"))->setTime(QTime(21, 15));
    dialog.findChild<QRadioButton*>(QStringLiteral("rbChosenSets"))->setChecked(true);
    auto* codes = dialog.findChild<QLineEdit*>(QStringLiteral("EditCodes"));
    codes->setText(QString());
    dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    EXPECT_EQ(home.prompter().texts(),
              QStringList {QStringLiteral("请输入要自动备份的账套代号。")});
    EXPECT_EQ(ReadBackupSchedule().State, TScheduleState::Off) << "nothing stored";

    codes->setText(QStringLiteral("A, Sample"));
    dialog.findChild<QSpinBox*>(QStringLiteral("SpinEditKeep"))->setValue(4);
    dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TBackupSchedule stored = ReadBackupSchedule();
    EXPECT_EQ(stored.State, TScheduleState::On);
    EXPECT_EQ(stored.TimeOfDay, QTime(21, 15));
    EXPECT_EQ(stored.Codes, QStringList({QStringLiteral("A"), QStringLiteral("Sample")}));
    EXPECT_TRUE(stored.Folder.isEmpty()) << "the Backup folder is the default";
    EXPECT_EQ(stored.Keep, 4);
}

// The refusal cases come first on purpose: State is expected Off after each refusal, and that only
// holds while nothing has been stored yet. The last, accepted case stores the schedule and creates
// the nested folder.
TEST_F(ManagerTransfer, TheScheduleDialogRefusesCodesAndFoldersThatCannotServe)
{
    TSrvAutoBackupForm dialog(home.link(), form.get());
    dialog.findChild<QCheckBox*>(QStringLiteral("ckbEnabled"))->setChecked(true);
    dialog.findChild<QRadioButton*>(QStringLiteral("rbChosenSets"))->setChecked(true);
    auto* codes = dialog.findChild<QLineEdit*>(QStringLiteral("EditCodes"));
    auto* folder = dialog.findChild<QLineEdit*>(QStringLiteral("EditFolder"));
    QTemporaryDir fresh;
    ASSERT_TRUE(fresh.isValid());
    // Two levels that do not exist yet, so accepting has to create both.
    const QString made = QDir(fresh.path()).filePath(QStringLiteral("nightly/backups"));
    // A plain file. A folder below it can never be created, which gives the third refusal.
    QFile plainFile(QDir(fresh.path()).filePath(QStringLiteral("a-file")));
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();

    struct Case {
        QString codes;
        QString folder;
        QString refusal;  // empty: stored
    };
    const Case cases[] = {
        {QStringLiteral("A,NOSUCH"), home.backupFolder(),
         QStringLiteral("账套代号为\"NOSUCH\"的账套不存在(或在账套回收站内)，请重新输入。")},
        {QStringLiteral("A"), QStringLiteral("relative/folder"),
         QStringLiteral("备份文件夹\"relative/folder\"不存在并且无法创建，请重新选择。")},
        {QStringLiteral("A"), plainFile.fileName() + QStringLiteral("/under"),
         QStringLiteral("备份文件夹\"%1\"不存在并且无法创建，请重新选择。")
             .arg(QDir::toNativeSeparators(plainFile.fileName() + QStringLiteral("/under")))},
        {QStringLiteral("A, Sample"), made, QString()},
    };
    // Each case clears the prompter, fills both fields and presses OK on the same dialog. A
    // refusal must therefore leave the dialog open and usable for the next case.
    for (const Case& c : cases) {
        home.prompter().clear();
        codes->setText(c.codes);
        folder->setText(c.folder);
        dialog.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(home.prompter().texts().isEmpty()) << c.codes.toStdString();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(QFileInfo(made).isDir()) << "made on OK";
            EXPECT_EQ(ReadBackupSchedule().Folder, made);
        } else {
            EXPECT_EQ(home.prompter().texts(), QStringList {c.refusal});
            EXPECT_EQ(home.prompter().callsOf(PromptKind::Info).value(0).caption,
                      QStringLiteral("提示"));
            EXPECT_EQ(ReadBackupSchedule().State, TScheduleState::Off) << "nothing stored";
        }
    }
}

// The dialog is shown and the time editor focused and selected, so the typed keys replace the
// whole time. The same test checks that the folder field is at least 300 wide and that a browse
// button exists.
TEST_F(ManagerTransfer, TheScheduleTimeTakesATimeTypedOverIt)
{
    TSrvAutoBackupForm dialog(home.link(), form.get());
    dialog.show();
    auto* time = dialog.findChild<QTimeEdit*>(QStringLiteral("dtpTime"));
    time->setFocus();
    time->selectAll();
    QTest::keyClicks(time, QStringLiteral("21:16"));
    EXPECT_EQ(time->time(), QTime(21, 16));
    EXPECT_GE(dialog.findChild<QLineEdit*>(QStringLiteral("EditFolder"))->minimumWidth(), 300);
    EXPECT_NE(dialog.findChild<QPushButton*>(QStringLiteral("btnBrowse")), nullptr);
}

TEST_F(ManagerTransfer, TheScheduleFolderIsChosenThroughThePrompterAndTheLastPassIsShown)
{
    // Writes a last pass with one success line and one failure line, so the dialog's label must
    // report the pass as not fully done and quote the failure line.
    const QDateTime at(QDate(2026, 5, 1), QTime(2, 0));
    ASSERT_TRUE(WriteLastBackupPass({at,
                                     {QStringLiteral("自动备份 A: 已备份到 /srv/A-260501-0200.cwz"),
                                      QStringLiteral("自动备份 Sample: 磁盘已满")}}));
    TSrvAutoBackupForm dialog(home.link(), form.get());
    auto* last = dialog.findChild<QLabel*>(QStringLiteral("LabelLastRun"));
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(
        last->text().startsWith(QStringLiteral("上次自动备份(2026-05-01 02:00)未全部完成：")))
        << last->text().toStdString();
    EXPECT_TRUE(last->text().contains(QStringLiteral("自动备份 Sample: 磁盘已满")));

    // The folder field's current text is kept, to check that the folder prompt starts from it.
    auto* folder = dialog.findChild<QLineEdit*>(QStringLiteral("EditFolder"));
    const QString before = folder->text();
    QTemporaryDir chosen;
    ASSERT_TRUE(chosen.isValid());
    ScriptedPrompter& p = home.prompter();
    // The queued folder is answered to the Folder prompt. The field then shows it with native
    // separators.
    p.queueText(chosen.path());
    dialog.findChild<QPushButton*>(QStringLiteral("btnBrowse"))->click();
    ASSERT_EQ(p.callsOf(PromptKind::Folder).size(), 1);
    EXPECT_EQ(p.callsOf(PromptKind::Folder)[0].caption, QStringLiteral("选择备份文件夹"));
    EXPECT_EQ(p.callsOf(PromptKind::Folder)[0].detail, before) << "starts where the field points";
    EXPECT_EQ(folder->text(), QDir::toNativeSeparators(chosen.path()));

    // A cancelled second browse leaves the field as the first browse set it.
    p.queueCancel();
    dialog.findChild<QPushButton*>(QStringLiteral("btnBrowse"))->click();
    EXPECT_EQ(folder->text(), QDir::toNativeSeparators(chosen.path())) << "cancel keeps the field";
    EXPECT_FALSE(p.ranDry());
}
