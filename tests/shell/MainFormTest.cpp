#include "ProvisionHome.h"
#include "shell/ServerSequencer.h"
#include "ShellFixture.h"
#include "shell/SrvMain.h"
#include "clientservice/ClientService.h"
#include "common/ProgramValues.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The window before start-up: no database behind it, timer held still.
class MainForm : public ::testing::Test {
protected:
    MainForm() : form(home.link()) { form.TimerServer()->stop(); }
    ~MainForm() override { form.Sequencer().StopForExit(); }

    ProvisionHome home;
    TSrvMainForm form;
};

}  // namespace

TEST(EditionTexts, FinanceTradeAndTrade)
{
    const EditionTexts financeTrade = EditionTextsFor(51);
    EXPECT_EQ(financeTrade.caption, QStringLiteral("蓝鹊财贸管理软件-服务器<版本：V2.293>"));
    EXPECT_EQ(financeTrade.applicationTitle, QStringLiteral("蓝鹊财贸-服务器"));
    EXPECT_EQ(financeTrade.versionKind, QStringLiteral("蓝鹊财贸服务器"));
    EXPECT_EQ(financeTrade.windowClassName, QStringLiteral("QMXCMServer"));
    const EditionTexts trade = EditionTextsFor(1);
    EXPECT_EQ(trade.caption, QStringLiteral("蓝鹊商贸管理软件-服务器<版本：V2.293>"));
    EXPECT_EQ(trade.versionKind, QStringLiteral("蓝鹊商贸服务器"));
    EXPECT_EQ(trade.windowClassName, QStringLiteral("QMXSMServer"));
    // The texts test for 1, the class name for 51.
    EXPECT_EQ(EditionTextsFor(7).versionKind, financeTrade.versionKind);
    EXPECT_EQ(EditionTextsFor(7).windowClassName, trade.windowClassName);
}

TEST(TrayHint, CountShownOnlyWhileListening)
{
    const QString base = QStringLiteral("蓝鹊商贸管理软件-服务器");
    EXPECT_EQ(TrayHint(true, 3), base + QStringLiteral("　共有3个活动连接"));
    EXPECT_EQ(TrayHint(false, 3), base);
    EXPECT_EQ(TrayHint(true, 0), base);
}

TEST_F(MainForm, DesignTextsAndLayout)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("蓝鹊财贸管理软件-服务器<版本：V2.293>"));
    EXPECT_EQ(form.LabelVersionKind->text(), QStringLiteral("蓝鹊财贸服务器"));
    EXPECT_EQ(form.LabelVersionKind->x(), (form.width() - form.LabelVersionKind->width()) / 2);
    EXPECT_EQ(form.size(), QSize(424, 400));
    EXPECT_EQ(form.lbState->text(), QStringLiteral("未启动"));
    EXPECT_EQ(form.LabelPort->text(), QStringLiteral("70813"));
    EXPECT_EQ(form.lbActiveCount->text(), QStringLiteral("0"));
    EXPECT_EQ(form.btnState->text(), QStringLiteral("启动(&R)"));
    EXPECT_EQ(form.GroupBox2->geometry(), QRect(24, 152, 377, 97));
    EXPECT_EQ(form.btnSQLVersion->text(), QStringLiteral("查看Microsoft SQL Server版本号"));
    EXPECT_EQ(form.TrayIcon()->toolTip(), QStringLiteral("蓝鹊商贸管理软件-服务器"));
    EXPECT_EQ(form.TrayPictureIndex(), 0);
    EXPECT_EQ(form.objectName(), QStringLiteral("QMXCMServer"));
    EXPECT_EQ(form.TimerServer()->interval(), 1000);
}

TEST_F(MainForm, StateDisplayFollowsTheService)
{
    form.Sequencer().ChangePort(FreePort());
    EXPECT_EQ(form.LabelPort->text(), QString::number(form.Sequencer().Port()));

    form.StartActionExecute();
    EXPECT_EQ(form.lbState->text(), QStringLiteral("已启动"));
    EXPECT_EQ(form.lbState->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_EQ(form.btnState->text(), QStringLiteral("停止(&R)"));
    EXPECT_EQ(form.TrayPictureIndex(), 0);

    form.PauseActionExecute();
    EXPECT_EQ(form.lbState->text(), QStringLiteral("停止"));
    EXPECT_EQ(form.lbState->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(form.btnState->text(), QStringLiteral("启动(&R)"));
    EXPECT_EQ(form.TrayPictureIndex(), 1);
}

TEST_F(MainForm, ManagerAndPortChangeAreRefusedWhileStarted)
{
    form.Sequencer().ChangePort(FreePort());
    form.StartActionExecute();
    int opened = 0;
    SetAccManageOpener([&opened](QWidget*) { ++opened; });

    form.btnAccManageClick();
    form.btnChangePortClick();

    EXPECT_EQ(opened, 0);
    EXPECT_EQ(home.prompter().texts(),
              (QStringList{QStringLiteral("请先停止服务后，再执行\"账套管理\"。"),
                           QStringLiteral("请先停止服务后，再执行\"更改端口号\"。")}));

    form.PauseActionExecute();
    form.btnAccManageClick();
    EXPECT_EQ(opened, 1);
    SetAccManageOpener({});
}

TEST_F(MainForm, ClosingAsksAndNoKeepsTheWindow)
{
    form.Sequencer().ChangePort(FreePort());
    form.StartActionExecute();

    home.prompter().queue(Answer::No);
    EXPECT_FALSE(form.FormClose());
    EXPECT_TRUE(form.Service().IsListening());

    home.prompter().queue(Answer::Yes);
    EXPECT_TRUE(form.FormClose());
    EXPECT_FALSE(form.Service().IsListening());
    EXPECT_EQ(home.prompter().texts(),
              QStringList(2, QStringLiteral("确定退出《蓝鹊财贸服务器》吗？")));
}

TEST_F(MainForm, RestoreRequestBringsAMinimisedWindowBack)
{
    form.showMinimized();
    form.WMRestoreServer();
    EXPECT_FALSE(form.isMinimized());
    EXPECT_TRUE(form.isVisible());
}
