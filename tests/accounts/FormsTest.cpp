// The manager, the recycle bin and the attach dialog, offscreen, clicked by objectName.
#include "AccountsFixture.h"
#include "accounts/AccountTexts.h"
#include "accounts/CreationMarker.h"
#include "accounts/forms/PubSeleFundDB.h"
#include "accounts/forms/SrvAccManage.h"
#include "accounts/forms/SrvRecycle.h"
#include "dataaccess/RowSetModel.h"
#include "DialogDriver.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

// The Info text for a wrong administrator password is this lead followed by each operation's own
// refusal.
const QString kWrongLead = "您输入的当前选中账套的管理员口令不正确，";

class FormsTest : public AccountsTest {
protected:
    // Three listed account sets, administrator password "pw" each.
    void addThree(int delFlag = 0)
    {
        // KeyIDs 1 to 3 follow the codes A, B, C. With delFlag 1 all three are in the recycle bin
        // instead.
        addAccountSet(1, "A", "Alpha", "pw", delFlag);
        addAccountSet(2, "B", "Beta", "pw", delFlag);
        addAccountSet(3, "C", "Gamma", "pw", delFlag);
    }

    static QTableView* grid(QWidget& form) { return form.findChild<QTableView*>("DBGridList"); }
    // An ASSERT inside this void helper returns only from the helper, so the calling test keeps
    // going after the failure.
    static void click(QWidget& form, const char* name)
    {
        QPushButton* button = form.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    // This expects the grid's model to be a RowSetModel. Column 0 holds the code.
    static QStringList shownCodes(QWidget& form)
    {
        QStringList codes;
        const auto* model = qobject_cast<dataaccess::RowSetModel*>(grid(form)->model());
        for (int i = 0; i < model->rowCount(); ++i)
            codes << model->data(model->index(i, 0)).toString();
        return codes;
    }
    static QString currentCode(QWidget& form)
    {
        QTableView* view = grid(form);
        if (view->model()->rowCount() == 0)
            return "<none>";
        return view->model()->index(view->currentIndex().row(), 0).data().toString();
    }
    static void select(QWidget& form, int row)
    {
        QTableView* view = grid(form);
        view->setCurrentIndex(view->model()->index(row, 0));
    }
};

TEST_F(FormsTest, ManagerLayout)
{
    addThree();
    TSrvAccManageForm form(*link);
    EXPECT_EQ(form.windowTitle(), "蓝鹊商贸管理系统 - 账套管理");
    EXPECT_EQ(form.size(), QSize(460, 303));
    struct Control {
        const char* name;
        QString text;
        QRect geometry;
    };
    const Control controls[] = {
        {"btnNew", "新建账套(&N)", {10, 224, 87, 25}},
        {"btnImport", "引入账套(&I)", {127, 224, 87, 25}},
        {"btnBackup", "备份账套(&B)", {244, 224, 87, 25}},
        {"btnRestore", "恢复账套(&R)", {362, 224, 87, 25}},
        {"btnDelete", "删除账套(&D)", {10, 264, 87, 25}},
        {"btnRecycle", "账套回收站", {128, 264, 87, 25}},
        {"btnRename", "账套改名(&G)", {244, 264, 87, 25}},
        {"btnExit", "退出(&X)", {362, 264, 87, 25}},
    };
    for (const Control& c : controls) {
        const QPushButton* button = form.findChild<QPushButton*>(c.name);
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(button->text(), c.text);
        EXPECT_EQ(button->geometry(), c.geometry) << c.name;
    }
    EXPECT_EQ(grid(form)->geometry(), QRect(8, 48, 441, 161));
    EXPECT_EQ(form.findChild<QWidget*>("PanelTop")->geometry(), QRect(0, 0, 460, 41));
    const auto* model = grid(form)->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "账套代号");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "账套名称");
    EXPECT_EQ(grid(form)->columnWidth(0), 117);
    // This walks the focus chain from the grid, skipping widgets without focus or without an
    // objectName. Tab order puts btnExit before btnRename, which differs from the button layout.
    QStringList order;
    QWidget* w = grid(form);
    for (int i = 0; i < 9; ++i, w = w->nextInFocusChain()) {
        while (w->focusPolicy() == Qt::NoFocus || w->objectName().isEmpty())
            w = w->nextInFocusChain();
        order << w->objectName();
    }
    EXPECT_EQ(order, QStringList({"DBGridList", "btnNew", "btnImport", "btnBackup", "btnRestore",
                                  "btnDelete", "btnRecycle", "btnExit", "btnRename"}));
    EXPECT_EQ(shownCodes(form), QStringList({"A", "B", "C"}));
    // A newly built manager has its cursor on the first row.
    EXPECT_EQ(currentCode(form), "A");
}

TEST_F(FormsTest, EmptyListDoesNothingAndShowsNothing)
{
    TSrvAccManageForm manager(*link);
    // With no rows, none of the four actions prompts or fails, as the empty call list shows.
    for (const char* button : {"btnDelete", "btnRename"})
        click(manager, button);
    TSrvRecycleForm recycle(*link);
    for (const char* button : {"btnUndo", "btnDelete"})
        click(recycle, button);
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(FormsTest, CancelledPasswordChangesNothingAndSaysNothing)
{
    addThree();
    addAccountSet(4, "R", "Recycled", "pw", 1);
    TSrvAccManageForm manager(*link);
    TSrvRecycleForm recycle(*link);
    const QList<QPair<QWidget*, const char*>> clicks = {{&manager, "btnDelete"},
                                                        {&manager, "btnRename"},
                                                        {&recycle, "btnUndo"},
                                                        {&recycle, "btnDelete"}};
    for (const auto& [form, button] : clicks) {
        // Every click finds a cancel queued for its password prompt.
        prompter.queueCancel();
        click(*form, button);
    }
    // Exactly four password prompts and nothing else means no action went past a cancelled
    // password.
    EXPECT_EQ(prompter.callsOf(PromptKind::InputPassword).size(), 4);
    EXPECT_EQ(prompter.calls().size(), 4);
    EXPECT_EQ(prompter.calls()[0].caption, "请输入管理员口令");
    EXPECT_EQ(prompter.calls()[0].text, "请输入当前选中账套\"A\"的管理员口令：");
    // Nothing changed, including the recycled row's DelFlag of 1.
    EXPECT_EQ(accList(),
              QStringList({"1:A:Alpha:0", "2:B:Beta:0", "3:C:Gamma:0", "4:R:Recycled:1"}));
}

TEST_F(FormsTest, UnreadablePasswordIsAnErrorBeforeAnyDialog)
{
    // No QMXSM_Gone database exists for this row. Undo therefore raises one Error prompt and never
    // asks for a password, and the row stays recycled.
    run("insert into AccList values (1, 'Gone', 'No database', 1, 0, 0)");
    TSrvRecycleForm recycle(*link);
    click(recycle, "btnUndo");
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls()[0].kind, PromptKind::Error);
    EXPECT_EQ(accList(), QStringList({"1:Gone:No database:1"}));
}

TEST_F(FormsTest, WrongPasswordNamesTheRefusedOperation)
{
    addThree();
    addAccountSet(4, "R", "Recycled", "pw", 1);
    TSrvAccManageForm manager(*link);
    TSrvRecycleForm recycle(*link);
    struct Case {
        QWidget* form;
        const char* button;
        QString refusal;
    };
    const Case cases[] = {
        {&manager, "btnDelete", "不能删除该账套。"},
        {&manager, "btnRename", "不能修改该账套名称。"},
        {&recycle, "btnUndo", "不能撤消删除该账套。"},
        {&recycle, "btnDelete", "不能永久删除该账套。"},
    };
    for (const Case& c : cases) {
        prompter.clear();
        // "PW" differs from the stored "pw" only in case, and it is refused, so the password check
        // is case-sensitive.
        prompter.queuePassword("PW");
        click(*c.form, c.button);
        ASSERT_EQ(prompter.callsOf(PromptKind::Info).size(), 1) << c.button;
        EXPECT_EQ(prompter.callsOf(PromptKind::Info)[0].text, kWrongLead + c.refusal);
        EXPECT_EQ(prompter.callsOf(PromptKind::Info)[0].caption, "提示");
    }
    // No wrong-password case removed a row.
    EXPECT_EQ(accList().size(), 4);
}

TEST_F(FormsTest, DeleteMovesTheCursorToTheNeighbour)
{
    struct Case {
        QStringList codes;
        int selected;
        QString after;
        QStringList left;
    };
    // After a delete, the cursor moves to the next row, or to the previous one when the last row
    // went, or to none when the list is empty.
    const Case cases[] = {
        {{"A", "B", "C"}, 0, "B", {"B", "C"}},  // first
        {{"A", "B", "C"}, 1, "C", {"A", "C"}},  // middle
        {{"A", "B", "C"}, 2, "B", {"A", "B"}},  // last
        {{"A"}, 0, "<none>", {}},               // only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        // Each case rebuilds the list before building its form, so cases never see each other's
        // deletes.
        run("delete from AccList");
        for (int i = 0; i < c.codes.size(); ++i)
            run(QString("insert into AccList values (%1, '%2', 'n', 0, 0, 0)")
                    .arg(i + 1)
                    .arg(c.codes[i]));
        // The passwords kept in the account list: no account-set database is needed.
        run("delete from T_Options insert into T_Options values (1, 'QMXSM_A', '') "
            "insert into T_Options values (2, 'QMXSM_B', '') insert into T_Options values (3, "
            "'QMXSM_C', '')");
        TSrvAccManageForm form(*link);
        select(form, c.selected);
        // The empty password matches the empty TxtValue stored for every code.
        prompter.queuePassword("");
        prompter.queue(Answer::Yes);
        click(form, "btnDelete");
        EXPECT_EQ(shownCodes(form), c.left);
        EXPECT_EQ(currentCode(form), c.after);
        // The confirmation comes after the password prompt. last() picks the current case's
        // question.
        EXPECT_EQ(prompter.callsOf(PromptKind::YesNo).last().text, "是否确认删除当前选中的账套？");
    }
}

TEST_F(FormsTest, DeleteAnsweredNoAndTheOpenAccountSetKeepTheRow)
{
    addAccountSet(0, "Z", "Zero", "");
    addAccountSet(1, "A", "Alpha", "");
    TSrvAccManageForm form(*link);
    select(form, 0);
    click(form, "btnDelete");
    // The refusal for row 0 comes before any password prompt, since it is the only prompt
    // recorded.
    EXPECT_EQ(prompter.texts(), QStringList({"不能删除当前正打开的账套。"}));
    select(form, 1);
    prompter.queuePassword("");
    // Answering No after a correct password leaves both rows in place.
    prompter.queue(Answer::No);
    click(form, "btnDelete");
    EXPECT_EQ(accList(), QStringList({"0:Z:Zero:0", "1:A:Alpha:0"}));
}

TEST_F(FormsTest, RenameAsksNameAndConfirmationThenStoresIt)
{
    addThree();
    TSrvAccManageForm form(*link);
    select(form, 1);
    // The name carries an apostrophe and a closing bracket. The checks below pass only if both are
    // stored as given.
    const QString name = "新'名]称";
    prompter.queuePassword("pw");
    prompter.queueText(name);
    prompter.queue(Answer::Yes);
    click(form, "btnRename");
    const PromptCall input = prompter.callsOf(PromptKind::InputText).at(0);
    EXPECT_EQ(input.caption, "更改账套名称");
    EXPECT_EQ(input.text, "请输入新的账套名称：");
    // The text prompt's detail holds the current name, Beta.
    EXPECT_EQ(input.detail, "Beta");
    EXPECT_EQ(prompter.callsOf(PromptKind::YesNo).at(0).text,
              "您是否确定将当前账套名称改为\"" + name + "\"？");
    EXPECT_EQ(accList().at(1), "2:B:" + name + ":0");
    // The new name reaches the account set's own AccSetName option as well as the list.
    EXPECT_EQ(column("select TxtValue from T_Options where Name='AccSetName'", "QMXSM_B"),
              QStringList({name}));
    EXPECT_EQ(currentCode(form), "B");
}

// The list takes the new name, the account set's own option store cannot be read: the
// operator is told why rather than nothing.
TEST_F(FormsTest, RenameThatCannotReadTheOptionsSaysWhy)
{
    addThree();
    // Without this table in QMXSM_B, the option write fails after the list has already been
    // updated.
    run("drop table T_Options", "QMXSM_B");
    TSrvAccManageForm form(*link);
    select(form, 1);
    prompter.queuePassword("pw");
    prompter.queueText("新名");
    prompter.queue(Answer::Yes);
    click(form, "btnRename");
    const QList<PromptCall> shown = prompter.callsOf(PromptKind::Info);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.at(0).text.startsWith(
        "不能读取或修改该账套的账套选项，账套名称只在账套列表中修改了："))
        << shown.at(0).text.toStdString();
    EXPECT_TRUE(shown.at(0).text.contains("T_Options")) << shown.at(0).text.toStdString();
    EXPECT_EQ(accList().at(1), "2:B:新名:0");
}

TEST_F(FormsTest, RecycleBinUndoAsksNoQuestion)
{
    addThree(1);
    TSrvRecycleForm form(*link);
    EXPECT_EQ(form.windowTitle(), "账套回收站");
    EXPECT_EQ(form.size(), QSize(461, 255));
    // Undoing the middle row B asks no question and moves the cursor to the next row, C.
    select(form, 1);
    prompter.queuePassword("pw");
    click(form, "btnUndo");
    EXPECT_TRUE(prompter.callsOf(PromptKind::YesNo).isEmpty());
    EXPECT_EQ(shownCodes(form), QStringList({"A", "C"}));
    EXPECT_EQ(currentCode(form), "C");
    EXPECT_EQ(accList().at(1), "2:B:Beta:0");
}

TEST_F(FormsTest, PurgeAsksThenDropsAndMovesToTheNeighbour)
{
    addThree(1);
    TSrvRecycleForm form(*link);
    // Purging the last row moves the cursor back to B. The sysdatabases query shows the database
    // was dropped.
    select(form, 2);
    prompter.queuePassword("pw");
    prompter.queue(Answer::Yes);
    click(form, "btnDelete");
    EXPECT_EQ(prompter.callsOf(PromptKind::YesNo).at(0).text, "是否确认永久删除当前选中的账套？");
    EXPECT_EQ(shownCodes(form), QStringList({"A", "B"}));
    EXPECT_EQ(currentCode(form), "B");
    EXPECT_TRUE(column("select name from master..sysdatabases where name='QMXSM_C'").isEmpty());
}

TEST_F(FormsTest, PurgeOfADatabaseInUseKeepsTheRowAndTheCursorAndSaysSo)
{
    addThree(1);
    // This open session on QMXSM_B keeps the drop from succeeding, so the row and the cursor stay.
    auto client = dataaccess::CreateConnection(dataaccess::Backend::Embedded, dataDir());
    client->open(TLinkData::BuildConnectionString(".", "QMXSM_B", kPassword));
    TSrvRecycleForm form(*link);
    select(form, 1);
    prompter.queuePassword("pw");
    prompter.queue(Answer::Yes);
    click(form, "btnDelete");
    EXPECT_EQ(shownCodes(form), QStringList({"A", "B", "C"}));
    EXPECT_EQ(currentCode(form), "B");
    EXPECT_EQ(prompter.callsOf(PromptKind::Info).at(0).text,
              "该账套的数据库正在被使用，不能永久删除该账套。请先关闭使用该账套的客户端。");
}

// What a purge cut short after its drop leaves: the row, its database gone.
TEST_F(FormsTest, PurgeOfARowWithoutDatabaseAsksNoPassword)
{
    // The row names a database that does not exist, so no password is queued or asked for, and the
    // confirmation is the only prompt.
    run("insert into AccList values (1, 'Gone', 'No database', 1, 0, 0)");
    TSrvRecycleForm form(*link);
    prompter.queue(Answer::Yes);
    click(form, "btnDelete");
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls()[0].kind, PromptKind::YesNo);
    EXPECT_TRUE(accList().isEmpty());
}

TEST_F(FormsTest, ManagerCursorReturnsAfterTheRecycleBin)
{
    addThree();
    TSrvAccManageForm form(*link);
    select(form, 2);
    // WhenShown runs the handler on the recycle form once it is shown, closing it through btnExit.
    // The manager then still sits on C.
    WhenShown<TSrvRecycleForm>(
        [](TSrvRecycleForm* recycle) { recycle->findChild<QPushButton*>("btnExit")->click(); });
    click(form, "btnRecycle");
    EXPECT_EQ(currentCode(form), "C");
}

TEST_F(FormsTest, AttachDialogListsTakesBackAndRefuses)
{
    // Listed is active, Recycled is in the bin, and Nameless and Named exist only as databases.
    addAccountSet(1, "Listed", "L", "pw");
    addAccountSet(2, "Recycled", "R", "pw", 1);
    createAccountSetDB("Nameless", "", "");
    createAccountSetDB("Named", "", "有名'字");
    TPubSeleFundDBForm form(*link);
    EXPECT_EQ(form.windowTitle(), "选择账套");
    EXPECT_EQ(form.findChild<QLabel*>("Label2")->text(), "选择要引入的账套：");
    // The active set is not offered, while the recycled one is.
    EXPECT_EQ(shownCodes(form), QStringList({"Named", "Nameless", "Recycled"}));
    // Row 1 is Nameless, whose AccSetName option is empty. It is refused, and the dialog remains
    // open.
    select(form, 1);
    click(form, "btnOk");
    EXPECT_EQ(prompter.texts(), QStringList({"您选择的账套不是本系统有效的账套。"}));
    EXPECT_EQ(form.result(), QDialog::Rejected);  // stays open for another choice
    // Taking back the recycled set asks for no password and resets its DelFlag to 0.
    select(form, 2);
    click(form, "btnOk");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(prompter.callsOf(PromptKind::InputPassword).isEmpty());
    EXPECT_EQ(accList(), QStringList({"1:Listed:L:0", "2:Recycled:R:0"}));
}

// The dialog shows the operation's own refusal, as the command line does.
TEST_F(FormsTest, AttachDialogSaysACreationWasCutShort)
{
    createAccountSetDB("Half", "", "Half made");
    // An empty marker file for QMXSM_Half is enough for the dialog to refuse it.
    QFile marker(CreationMarkerPathOf("QMXSM_Half"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    TPubSeleFundDBForm form(*link);
    select(form, 0);
    click(form, "btnOk");
    EXPECT_EQ(prompter.texts(), QStringList({AccountTexts::CreationCutShort}));
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(FormsTest, ImportFromTheManagerListsTheNewRowCursorOnTheFirst)
{
    // The imported set gets the next KeyID, 2, and its name from its own AccSetName option.
    addAccountSet(1, "M", "Mid", "pw");
    createAccountSetDB("New", "", "新账套");
    TSrvAccManageForm form(*link);
    WhenShown<TPubSeleFundDBForm>(
        [](TPubSeleFundDBForm* dialog) { dialog->findChild<QPushButton*>("btnOk")->click(); });
    click(form, "btnImport");
    EXPECT_EQ(shownCodes(form), QStringList({"M", "New"}));
    // The cursor goes back to the first row rather than to the new one.
    EXPECT_EQ(currentCode(form), "M");
    EXPECT_EQ(accList().at(1), "2:New:新账套:0");
}

TEST_F(FormsTest, AccessorsForBackupAndRestore)
{
    addThree();
    TSrvAccManageForm form(*link);
    // Lowercase "c" finds C, so matching by code ignores case.
    form.ReopenOnCode("c");
    ASSERT_TRUE(form.SelectedRow().has_value());
    EXPECT_EQ(form.SelectedRow()->KeyID, 3);
    EXPECT_EQ(form.SelectedRow()->DBName, "C");
    EXPECT_EQ(form.SelectedRow()->AccName, "Gamma");
    EXPECT_EQ(&form.Link(), link.get());
    // The code holds an apostrophe, and the row gets KeyID 4, the next after 3.
    form.AddAccListRow("D'x", "Delta");
    form.ReopenOnCode("D'x");
    EXPECT_EQ(form.SelectedRow()->KeyID, 4);
    // An unknown code puts the cursor on the first row, A.
    form.ReopenOnCode("none");
    EXPECT_EQ(currentCode(form), "A");
}

TEST_F(FormsTest, NewButtonSaysWhatIsNotThereYetWithoutAWizard)
{
    addThree();
    TSrvAccManageForm form(*link);
    click(form, "btnNew");
    // With no opener installed, btnNew only shows this message.
    EXPECT_EQ(prompter.texts(), QStringList({"本版本尚未提供新建账套功能。"}));
    int opened = 0;
    SetNewAccSetOpener([&](QWidget* owner) {
        EXPECT_EQ(owner, &form);
        ++opened;
        return true;
    });
    select(form, 2);
    click(form, "btnNew");
    // The opener is cleared because its lambda holds references to this test's locals.
    SetNewAccSetOpener({});
    EXPECT_EQ(opened, 1);
    // After the opener returns, the cursor is on the first row, although row 2 was selected.
    EXPECT_EQ(currentCode(form), "A");
}

}  // namespace
