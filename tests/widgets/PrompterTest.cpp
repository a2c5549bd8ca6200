/*
 * Tests the prompting layer behind the free functions ShowInfo, ShowError, AskYesNo, InputText,
 * ShowWaiting and the rest. Each free call goes to whichever prompter InstallPrompter put in
 * place, or to a ThreadPrompterScope's prompter on that thread. ScriptedPrompter records every
 * call and answers from queues. ConsolePrompter writes one line per message to a stream and
 * answers from presets or with refusals. QtPrompter opens real boxes, which the WhenShown handlers
 * inspect and close. InstallPrompter returns the prompter it replaced, so each test restores that
 * one afterwards.
 */
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTextStream>
#include <gtest/gtest.h>

#include <thread>

#include "common/ConsolePrompter.h"
#include "DialogDriver.h"
#include "widgets/QtPrompter.h"
#include "widgets/RKViewSQL.h"
#include "ScriptedPrompter.h"

namespace {

// Every test in this fixture talks to a fresh ScriptedPrompter, and the prompter that was
// installed before it is put back afterwards.
class WithScripted : public ::testing::Test {
protected:
    // Keeps the replaced prompter so TearDown can reinstall it; without that, later tests would
    // keep talking to a destroyed object.
    void SetUp() override { previous = InstallPrompter(&scripted); }
    void TearDown() override { InstallPrompter(previous); }
    ScriptedPrompter scripted;
    Prompter* previous = nullptr;
};

TEST_F(WithScripted, RecordsTextsAndDefaultCaptionsInOrder)
{
    ShowInfo(QStringLiteral("备份成功！"));
    ShowError(QStringLiteral("连接失败！"));
    AskYesNo(QStringLiteral("确定退出吗？"));
    AskYesNoCancel(QStringLiteral("保存吗？"), QStringLiteral("自定"));
    // The recorded text is the action with the waiting tail appended by ShowWaiting, not the
    // action alone.
    ShowWaiting(QStringLiteral("正在备份数据，"));
    // CloseWaiting is recorded too, with empty text and caption, which is why both lists end in an
    // empty string.
    CloseWaiting();

    EXPECT_EQ(scripted.texts(), QStringList({"备份成功！", "连接失败！", "确定退出吗？", "保存吗？",
                                             "正在备份数据，请稍候......", ""}));
    // Calls without a caption get the default caption of their kind; AskYesNoCancel keeps the
    // caption passed to it; the waiting calls carry none.
    EXPECT_EQ(scripted.captions(), QStringList({"提示", "错误", "询问", "自定", "", ""}));
    EXPECT_EQ(scripted.calls().at(2).kind, PromptKind::YesNo);
    // The recorder tracks whether a waiting window is open, and CloseWaiting clears it.
    EXPECT_FALSE(scripted.waitingShown());
}

TEST_F(WithScripted, AnswersFromTheQueueThenSafelyWhenDry)
{
    // Queued answers are handed out in order, one per yes/no or yes/no/cancel call.
    scripted.queue(Answer::Yes);
    scripted.queue(Answer::No);
    scripted.queueText(QStringLiteral("0123456789"));
    scripted.queuePassword(QStringLiteral("pw"));
    EXPECT_EQ(AskYesNo(QStringLiteral("a")), Answer::Yes);
    EXPECT_EQ(AskYesNoCancel(QStringLiteral("b")), Answer::No);
    // The limit of 4 cuts the queued "0123456789" to its first four characters.
    EXPECT_EQ(InputText(QStringLiteral("c"), QStringLiteral("p"), {}, 4, EmptyAnswer::Refused),
              QStringLiteral("0123"));
    QString password;
    EXPECT_TRUE(InputPassword(QStringLiteral("d"), QStringLiteral("p"), password));
    EXPECT_EQ(password, QStringLiteral("pw"));
    // Still false because every prompt so far found an answer in its queue.
    EXPECT_FALSE(scripted.ranDry());

    // With the queues empty, each prompt takes its refusing answer: No for yes/no, Cancel for
    // yes/no/cancel, an empty text even when a default is given and empty text is allowed, false
    // and a cleared password, and no file.
    EXPECT_EQ(AskYesNo(QStringLiteral("e")), Answer::No);
    EXPECT_EQ(AskYesNoCancel(QStringLiteral("f")), Answer::Cancel);
    EXPECT_TRUE(InputText(QStringLiteral("g"), {}, QStringLiteral("dflt"), 0, EmptyAnswer::Allowed)
                    .isEmpty());
    EXPECT_FALSE(InputPassword(QStringLiteral("h"), {}, password));
    EXPECT_TRUE(password.isEmpty());
    EXPECT_TRUE(ChooseOpenFile(QStringLiteral("i"), {}, {}).isEmpty());
    EXPECT_TRUE(scripted.ranDry());
}

TEST(ConsolePrompterTest, WritesOneLinePerMessageAndTakesSafeAnswers)
{
    QString captured;
    QTextStream stream(&captured);
    // Empty ConsoleAnswers means no presets, so every question gets its refusing answer; all
    // output goes to the captured string.
    ConsolePrompter console({}, &stream);

    // The CR LF inside the text is written as one space, so the message stays on a single line.
    console.showInfo(QStringLiteral("第一行\r\n第二行"), QStringLiteral("提示"));
    console.showError(QStringLiteral("失败"), QStringLiteral("错误"));
    EXPECT_EQ(console.askYesNo(QStringLiteral("继续？"), QStringLiteral("询问")), Answer::No);
    EXPECT_EQ(console.askYesNoCancel(QStringLiteral("保存？"), QStringLiteral("询问")),
              Answer::Cancel);
    EXPECT_TRUE(console
                    .inputText(QStringLiteral("输入"), QStringLiteral("代码"),
                               QStringLiteral("dflt"), 0, EmptyAnswer::Refused)
                    .isEmpty());
    // Starts non-empty to show that a refused password clears the caller's variable.
    QString password = QStringLiteral("stale");
    EXPECT_FALSE(console.inputPassword(QStringLiteral("口令"), QStringLiteral("sa"), password));
    EXPECT_TRUE(password.isEmpty());
    console.showWaiting(QStringLiteral("正在备份数据，"), QStringLiteral("请稍候......"));
    console.showWaiting(QStringLiteral("正在备份数据，"), QStringLiteral("请稍候......"));
    console.closeWaiting();

    // SkipEmptyParts drops blank lines and the piece after the final newline, so only written
    // lines are counted.
    const QStringList lines = captured.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Prints the whole capture on failure, so a wrong count shows what was written.
    ASSERT_EQ(lines.size(), 7) << captured.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("[提示] 第一行 第二行"));
    EXPECT_EQ(lines[1], QStringLiteral("[错误] 失败"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("[询问] 继续？")));
    EXPECT_EQ(lines[6], QStringLiteral("正在备份数据，请稍候......"));
}

// A queued answer goes first, one call only; after that the presets apply.
TEST(ConsolePrompterTest, UsesPresetAnswersAndNeverPrintsThePassword)
{
    QString captured;
    QTextStream stream(&captured);
    ConsoleAnswers answers;
    answers.yesNo = Answer::Yes;
    answers.password = QStringLiteral("S3cr#t");
    ConsolePrompter console(answers, &stream);
    console.queueAnswer(Answer::Cancel);  // one call only; not offered by yes/no, so No
    console.queueText(QStringLiteral("0001"));

    EXPECT_EQ(console.askYesNo(QStringLiteral("q1"), QStringLiteral("询问")), Answer::No);
    // The queue is empty by now, so the preset yes/no answer Yes is returned.
    EXPECT_EQ(console.askYesNo(QStringLiteral("q2"), QStringLiteral("询问")), Answer::Yes);
    EXPECT_EQ(console.inputText(QStringLiteral("输入"), QStringLiteral("代码"), {}, 0,
                                EmptyAnswer::Refused),
              QStringLiteral("0001"));
    QString password;
    EXPECT_TRUE(console.inputPassword(QStringLiteral("口令"), QStringLiteral("sa"), password));
    EXPECT_EQ(password, QStringLiteral("S3cr#t"));
    // The preset password is returned to the caller but never written to the stream.
    EXPECT_FALSE(captured.contains(QStringLiteral("S3cr#t")));
}

// The bottom layer knows no window: the program installs the windowed prompter itself.
TEST(DefaultPrompter, IsTheConsoleOneWhenNoneIsInstalled)
{
    // Uninstalling every prompter must still leave CurrentPrompter usable, falling back to a
    // console prompter.
    Prompter* previous = InstallPrompter(nullptr);
    EXPECT_NE(dynamic_cast<ConsolePrompter*>(&CurrentPrompter()), nullptr);
    InstallPrompter(previous);
}

// Work on a background thread speaks through its own prompter; other threads keep theirs.
TEST_F(WithScripted, AThreadPrompterServesItsThreadAlone)
{
    // The worker's console writes here, so the test can see which prompter served the worker.
    QString captured;
    QTextStream stream(&captured);
    ConsolePrompter silent({}, &stream);
    std::thread worker([&] {
        // For the lifetime of the scope, prompts on the worker thread go to the silent console;
        // the scripted prompter installed by the fixture does not see them.
        ThreadPrompterScope scope(silent);
        ShowInfo(QStringLiteral("from the worker"));
        // The console has no preset answers, so the worker gets No.
        EXPECT_EQ(AskYesNo(QStringLiteral("overwrite?")), Answer::No);
    });
    // Joined before the capture is read: the worker writes to the string on its own thread.
    worker.join();
    ShowInfo(QStringLiteral("from the caller"));

    EXPECT_TRUE(captured.contains(QStringLiteral("from the worker")));
    // Only the caller's message reached the scripted prompter, so the worker's scope never leaked
    // into the calling thread.
    EXPECT_EQ(scripted.texts(), QStringList({QStringLiteral("from the caller")}));
}

TEST(QtPrompterBoxes, ReturnTheButtonPressedWithTextAndCaption)
{
    // Each case names the box type, the button to press by its text, and the answer that press
    // must produce.
    struct Case {
        bool withCancel;
        QString buttonText;
        Answer expected;
    };
    const Case cases[] = {
        {false, QStringLiteral("是(&Y)"), Answer::Yes},
        {false, QStringLiteral("否(&N)"), Answer::No},
        {true, QStringLiteral("取消"), Answer::Cancel},
        {true, QStringLiteral("否(&N)"), Answer::No},
    };
    QtPrompter windows;
    for (const Case& c : cases) {
        // Registered before each call, because the box is modal and the call returns only after
        // the handler has clicked a button.
        WhenShown<QMessageBox>([&](QMessageBox* box) {
            EXPECT_EQ(box->windowTitle(), QStringLiteral("询问"));
            EXPECT_EQ(box->text(), QStringLiteral("删除账套吗？"));
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            for (QAbstractButton* button : box->buttons())
                if (button->text() == c.buttonText)
                    button->click();
        });
        const Answer answer
            = c.withCancel
                  ? windows.askYesNoCancel(QStringLiteral("删除账套吗？"), QStringLiteral("询问"))
                  : windows.askYesNo(QStringLiteral("删除账套吗？"), QStringLiteral("询问"));
        EXPECT_EQ(answer, c.expected) << c.buttonText.toStdString();
    }
}

// Right after a box closes nothing is active for a moment (the backup's password box, then its
// file dialog): what opens then belongs to the modal window in front, not to the main window.
TEST(QtPrompterOwner, DialogsBelongToTheModalWindowWhileNothingIsActive)
{
    // A main window with an application-modal dialog over it, as when a modal manager window is
    // open.
    QWidget main;
    main.show();
    QDialog manager(&main);
    manager.setWindowModality(Qt::ApplicationModal);
    manager.show();
    QtPrompter windows;
    // The owner set here is the main window, yet each window below must attach to the modal dialog
    // instead.
    windows.setOwner(&main);

    QWidget* boxOwner = nullptr;
    // Cleared again before each window, so each one opens while no window is active.
    QApplication::setActiveWindow(nullptr);
    WhenShown<QMessageBox>([&boxOwner](QMessageBox* box) {
        boxOwner = box->parentWidget();
        box->close();
    });
    windows.showInfo(QStringLiteral("当前账套数据库备份成功。"), QStringLiteral("提示"));
    EXPECT_EQ(boxOwner, &manager);

    QWidget* fileOwner = nullptr;
    QApplication::setActiveWindow(nullptr);
    WhenShown<QFileDialog>([&fileOwner](QFileDialog* dialog) {
        fileOwner = dialog->parentWidget();
        dialog->close();
    });
    // Empty caption and default name, the temporary directory as the start and a filter for one
    // extension.
    windows.chooseSaveFile(QString(), QDir::tempPath(), QStringLiteral("(*.cwz)"), QString());
    EXPECT_EQ(fileOwner, &manager);

    QWidget* viewerOwner = nullptr;
    QString viewerTitle;
    QApplication::setActiveWindow(nullptr);
    WhenShown<TRKViewSQLForm>([&viewerOwner, &viewerTitle](TRKViewSQLForm* viewer) {
        viewerOwner = viewer->parentWidget();
        viewerTitle = viewer->windowTitle();
        viewer->close();
    });
    // Empty caption and font size 9; the check below wants the plain default title with no program
    // name.
    windows.viewSQL(QStringLiteral("use master"), QString(), 9);
    EXPECT_EQ(viewerOwner, &manager);
    EXPECT_EQ(viewerTitle, QStringLiteral("SQL脚本")) << "an empty caption shows no program name";
}

}  // namespace
