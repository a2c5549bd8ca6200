/*
 * Tests the server's main window, TSrvMainForm, by finding its widgets, actions and timer through
 * their object names and checking their texts, geometry and behaviour. Most tests use the MainForm
 * fixture, which builds the window over a ProvisionHome and stops its timer so no tick runs
 * between steps. A few tests build their own window or call free functions such as EditionTextsFor
 * and TrayHint directly. Operator answers are queued on the home's prompter before the step that
 * asks, and the recorded prompts are compared afterwards. Every hook a test installs (openers,
 * prompters, translators, locale) is put back before the test ends, so later tests see the
 * defaults.
 */
#include "ProvisionHome.h"
#include "accounts/BackupSchedule.h"
#include "shell/ServerSequencer.h"
#include "ShellFixture.h"
#include "shell/ChineseUi.h"
#include "shell/SrvMain.h"
#include "clientservice/ClientService.h"
#include "common/ProgramValues.h"
#include "common/Prompter.h"
#include "widgets/QtPrompter.h"
#include "widgets/SysWaiting.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QTranslator>
#include <QSignalSpy>
#include <QStatusBar>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The window before start-up: no database behind it, timer held still.
class MainForm : public ::testing::Test {
protected:
    // The timer is stopped as soon as the window exists, so start-up ticks never run on their own
    // and each test drives the state by hand.
    MainForm() : form(home.link()) { form.TimerServer()->stop(); }
    // The service is stopped before the members are destroyed, so the window never goes away while
    // it is still listening.
    ~MainForm() override { form.Sequencer().StopForExit(); }

    // Declared before form so it is built first: the window is constructed from home.link() and is
    // destroyed before the home it points into.
    ProvisionHome home;
    TSrvMainForm form;
};

}  // namespace

TEST(EditionTexts, FinanceTradeAndTrade)
{
    // The numeric codes are used only as they stand: each one selects a set of caption, title,
    // version-kind and window-class texts.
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
    // So code 7 mixes the two: its version kind equals code 51's, while its window class name
    // equals code 1's.
    EXPECT_EQ(EditionTextsFor(7).windowClassName, trade.windowClassName);
}

// The trade-edition base hint is used whatever the edition, and the count is appended only when
// both conditions hold: listening and at least one connection.
TEST(TrayHint, CountShownOnlyWhileListening)
{
    const QString base = QStringLiteral("蓝鹊商贸管理软件-服务器");
    // The count follows a full-width space, not an ASCII one.
    EXPECT_EQ(TrayHint(true, 3), base + QStringLiteral("　共有3个活动连接"));
    EXPECT_EQ(TrayHint(false, 3), base);
    // Listening with zero connections gives just the base text, the same as not listening.
    EXPECT_EQ(TrayHint(true, 0), base);
}

TEST_F(MainForm, DesignTextsAndLayout)
{
    // The fixture's window shows the code-51 texts from EditionTextsFor, while the tray tooltip
    // (checked below) uses the TrayHint base text.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("蓝鹊财贸管理软件-服务器<版本：V2.293>"));
    EXPECT_EQ(form.windowIconText(), QStringLiteral("蓝鹊财贸-服务器"));
    auto* versionKind = Child<QLabel>(form, "LabelVersionKind");
    ASSERT_NE(versionKind, nullptr);
    EXPECT_EQ(versionKind->text(), QStringLiteral("蓝鹊财贸服务器"));
    // The version label is centred horizontally. The integer division means an odd leftover width
    // puts the label one pixel to the left, for example (424 - 101) / 2 = 161.
    EXPECT_EQ(versionKind->x(), (form.width() - versionKind->width()) / 2);
    EXPECT_EQ(form.size(), QSize(424, 400));
    EXPECT_EQ(TextOf(form, "lbState"), QStringLiteral("未启动"));
    // Before any ChangePort the label shows whatever port the provisioned home supplies.
    EXPECT_EQ(TextOf(form, "LabelPort"), QStringLiteral("70813"));
    EXPECT_EQ(TextOf(form, "lbActiveCount"), QStringLiteral("0"));
    EXPECT_EQ(TextOf(form, "btnState"), QStringLiteral("启动(&R)"));
    EXPECT_EQ(Child<QGroupBox>(form, "GroupBox2")->geometry(), QRect(24, 152, 377, 97));
    EXPECT_EQ(TextOf(form, "btnSQLVersion"), QStringLiteral("查看Microsoft SQL Server版本号"));
    EXPECT_EQ(form.TrayIcon()->toolTip(), QStringLiteral("蓝鹊商贸管理软件-服务器"));
    // Picture index 0 is also what the started state shows; only the stopped state after a pause
    // switches to 1.
    EXPECT_EQ(form.TrayPictureIndex(), 0);
    EXPECT_EQ(form.objectName(), QStringLiteral("QMXCMServer"));
    // The interval is already set even though the fixture stopped the timer.
    EXPECT_EQ(form.TimerServer()->interval(), 1000);
}

TEST_F(MainForm, ComponentsCarryTheirNamesAndTexts)
{
    const QList<std::pair<const char*, QString>> texts = {
        {"Label1", QStringLiteral("当前状态：")},
        {"Label3", QStringLiteral("已连接的用户数：")},
        {"btnClients", QStringLiteral("用户列表(&C)")},
        {"btnDisconnAllUser", QStringLiteral("断开所有用户")},
        {"Label9", QStringLiteral("服务器端口号：")},
        {"btnChangePort", QStringLiteral("更改端口号")},
        {"Label2", QStringLiteral("备份，恢复，新建账套请点击“账套管理”。")},
        {"btnAccManage", QStringLiteral("账套管理(&M)")},
        {"btnLog", QStringLiteral("登录日志(&L)")},
    };
    // The object name is streamed into each failure message, so a broken entry identifies itself.
    for (const auto& [name, text] : texts)
        EXPECT_EQ(TextOf(form, name), text) << name;
    const QList<std::pair<const char*, QString>> actions = {
        {"StartAction", QStringLiteral("启动服务(&S)")},
        {"PauseAction", QStringLiteral("暂停服务(&P)")},
        {"ExitAction", QStringLiteral("退出(&X)")},
        {"ShowWindowAction", QStringLiteral("显示窗口(&W)")},
    };
    for (const auto& [name, text] : actions) {
        auto* action = Child<QAction>(form, name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), text);
    }
    // Only existence is checked for these containers and the tray menu; findChild<QWidget*> finds
    // them whatever their widget subclass.
    for (const char* name : {"PanelTop", "GroupBox1", "GroupBox3", "GroupBox4", "popmnuTrayIcon"})
        EXPECT_NE(form.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    // TimerServer() must return the very child named "TimerServer", not a separate timer.
    EXPECT_EQ(Child<QTimer>(form, "TimerServer"), form.TimerServer());
}

TEST_F(MainForm, StateDisplayFollowsTheService)
{
    // A free port is chosen first so the start below can actually bind; the port label follows the
    // change at once.
    form.Sequencer().ChangePort(FreePort());
    EXPECT_EQ(TextOf(form, "LabelPort"), QString::number(form.Sequencer().Port()));

    Trigger(form, "StartAction");
    EXPECT_EQ(TextOf(form, "lbState"), QStringLiteral("已启动"));
    // Started is drawn in green, (0, 128, 0); stopped is drawn in red, (255, 0, 0).
    EXPECT_EQ(Child<QLabel>(form, "lbState")->palette().color(QPalette::WindowText),
              QColor(0, 128, 0));
    EXPECT_EQ(TextOf(form, "btnState"), QStringLiteral("停止(&R)"));
    EXPECT_EQ(form.TrayPictureIndex(), 0);

    Trigger(form, "PauseAction");
    EXPECT_EQ(TextOf(form, "lbState"), QStringLiteral("停止"));
    EXPECT_EQ(Child<QLabel>(form, "lbState")->palette().color(QPalette::WindowText),
              QColor(255, 0, 0));
    EXPECT_EQ(TextOf(form, "btnState"), QStringLiteral("启动(&R)"));
    EXPECT_EQ(form.TrayPictureIndex(), 1);
}

TEST_F(MainForm, ManagerAndPortChangeAreRefusedWhileStarted)
{
    form.Sequencer().ChangePort(FreePort());
    Trigger(form, "StartAction");
    int opened = 0;
    // The opener hook replaces the real account-manager window and counts how often it would open.
    SetAccManageOpener([&opened](QWidget*) { ++opened; });

    Click(form, "btnAccManage");
    Click(form, "btnChangePort");

    EXPECT_EQ(opened, 0);
    // Each refused button leaves exactly one prompt, in click order, and neither opens the
    // manager.
    EXPECT_EQ(home.prompter().texts(),
              (QStringList {QStringLiteral("请先停止服务后，再执行\"账套管理\"。"),
                            QStringLiteral("请先停止服务后，再执行\"更改端口号\"。")}));

    Trigger(form, "PauseAction");
    Click(form, "btnAccManage");
    EXPECT_EQ(opened, 1);
    // Clearing the hook keeps later tests from calling into this test's lambda after opened has
    // gone out of scope.
    SetAccManageOpener({});
}

TEST_F(MainForm, ClosingAsksAndNoKeepsTheWindow)
{
    form.Sequencer().ChangePort(FreePort());
    Trigger(form, "StartAction");

    // The answer is queued before FormClose because FormClose asks synchronously. No makes
    // FormClose return false and leaves the service listening.
    home.prompter().queue(Answer::No);
    EXPECT_FALSE(form.FormClose());
    EXPECT_TRUE(form.Service().IsListening());

    home.prompter().queue(Answer::Yes);
    EXPECT_TRUE(form.FormClose());
    EXPECT_FALSE(form.Service().IsListening());
    // Both attempts asked the same question, so the earlier No was not remembered.
    EXPECT_EQ(home.prompter().texts(),
              QStringList(2, QStringLiteral("确定退出《蓝鹊财贸服务器》吗？")));
}

TEST_F(MainForm, RestoreRequestBringsAMinimisedWindowBack)
{
    form.showMinimized();
    // Called directly, as a restore request would arrive. It must both un-minimise the window and
    // make it visible.
    form.WMRestoreServer();
    EXPECT_FALSE(form.isMinimized());
    EXPECT_TRUE(form.isVisible());
}

TEST_F(MainForm, ExitAgreedWhileHiddenInTheTrayEndsTheProgram)
{
    // The spy counts emissions of exitAgreed. Only a Yes to the exit question should emit it.
    QSignalSpy exits(&form, &TSrvMainForm::exitAgreed);
    home.prompter().queue(Answer::No);
    Trigger(form, "ExitAction");
    EXPECT_EQ(exits.size(), 0);

    home.prompter().queue(Answer::Yes);
    Trigger(form, "ExitAction");
    EXPECT_EQ(exits.size(), 1);
}

TEST_F(MainForm, BoxesShownFromTheTrayBelongToTheMainWindow)
{
    // Uses a real QtPrompter owned by the form instead of the home's recording prompter, so an
    // actual modal box is created.
    QtPrompter boxes;
    boxes.setOwner(&form);
    // InstallPrompter returns the prompter it replaces; that prompter is reinstalled after the box
    // has been seen.
    Prompter* previous = InstallPrompter(&boxes);
    QWidget* parent = nullptr;
    bool shown = false;
    // ShowInfo blocks in the box's own event loop, so this zero-delay timer fires while the box is
    // open. It records the box's parent and closes the box so ShowInfo can return. If no modal
    // widget exists, shown stays false.
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            shown = true;
            parent = box->parentWidget();
            box->close();
        }
    });
    ShowInfo(QStringLiteral("x"), QStringLiteral("提示"));
    InstallPrompter(previous);
    EXPECT_TRUE(shown);
    EXPECT_EQ(parent, &form);
}

TEST_F(MainForm, InputThatIsNotARecordIsReportedInTheStatusBarNotInABox)
{
    // The signal is emitted by hand, as the service would emit it for input it cannot parse as a
    // record.
    emit form.Service().badRecord(QStringLiteral("10.0.0.7:4000"));
    auto* status = Child<QStatusBar>(form, "StatusBar");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->currentMessage().startsWith(QStringLiteral("接收的信息不正确！")));
    EXPECT_TRUE(status->currentMessage().contains(QStringLiteral("10.0.0.7:4000")));
    // The report must not create a dialog or go through the prompter; the status bar alone carries
    // it.
    EXPECT_TRUE(form.findChildren<QDialog*>().isEmpty());
    EXPECT_TRUE(home.prompter().calls().isEmpty());
    // The status bar must lie within the window and start at or below the bottom of GroupBox4, so
    // it covers no control.
    EXPECT_LE(status->geometry().bottom(), form.height());
    EXPECT_GE(status->geometry().top(), Child<QGroupBox>(form, "GroupBox4")->geometry().bottom());
}

TEST_F(MainForm, AutomaticBackupLinesReachTheStatusBar)
{
    auto* status = Child<QStatusBar>(form, "StatusBar");
    ASSERT_NE(status, nullptr);
    for (const QString& line :
         {QStringLiteral("自动备份 A: 已备份到 /srv/A-260501-0200.cwz"),
          QStringLiteral("自动备份 GONE: 跳过，账套不存在或在账套回收站内")}) {
        // Each line replaces the previous status message rather than adding to it.
        form.ShowAutoBackupLine(line);
        EXPECT_EQ(status->currentMessage(), line);
    }
    EXPECT_TRUE(home.prompter().calls().isEmpty()) << "never a box";
}

TEST_F(MainForm, TheScheduleIsReachedFromTheTrayMenuAndTheWindowsOwnMenu)
{
    auto* action = Child<QAction>(form, "AutoBackupAction");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("自动备份设置(&B)..."));
    EXPECT_TRUE(Child<QMenu>(form, "popmnuTrayIcon")->actions().contains(action));
    // Being in the window's own actions, together with the ActionsContextMenu policy, makes the
    // action appear when the window is right-clicked.
    EXPECT_TRUE(form.actions().contains(action));
    EXPECT_EQ(form.contextMenuPolicy(), Qt::ActionsContextMenu);
    // Adding the menu entry must not change the initial layout texts.
    EXPECT_EQ(TextOf(form, "lbState"), QStringLiteral("未启动")) << "the layout stays";

    QWidget* owner = nullptr;
    // The hook receives the window that asked, which must be the main form so the schedule dialog
    // is owned by it; it is cleared right after use.
    SetAutoBackupOpener([&owner](QWidget* window) { owner = window; });
    action->trigger();
    SetAutoBackupOpener(nullptr);
    EXPECT_EQ(owner, &form);
}

TEST_F(MainForm, TheLastAutomaticPassIsInTheMenusAndFollowsEachLine)
{
    auto* last = Child<QAction>(form, "LastBackupAction");
    ASSERT_NE(last, nullptr);
    // The action stays disabled, so it can only be read and never triggered.
    EXPECT_FALSE(last->isEnabled()) << "a line to read, not a command";
    EXPECT_TRUE(Child<QMenu>(form, "popmnuTrayIcon")->actions().contains(last));
    EXPECT_EQ(last->text(), QStringLiteral("尚未进行过自动备份"));

    const QDateTime at(QDate(2026, 5, 1), QTime(2, 0));
    const QString failed = QStringLiteral("自动备份 A: 磁盘已满");
    // The pass is stored first; ShowAutoBackupLine then refreshes the menu text from that stored
    // pass. A failure line among its lines makes the summary end with the "not all completed"
    // wording.
    ASSERT_TRUE(WriteLastBackupPass({at, {failed}}));
    form.ShowAutoBackupLine(failed);
    EXPECT_EQ(last->text(), QStringLiteral("上次自动备份：2026-05-01 02:00，未全部完成"));
}

// After a restart the window still tells of a pass that fell short while nobody watched.
TEST(MainFormStart, APassThatFellShortIsInTheStatusBarAfterARestart)
{
    const QDateTime at(QDate(2026, 5, 1), QTime(2, 0));
    const QList<std::pair<QStringList, QString>> cases = {
        {{QStringLiteral("自动备份 A: 已备份到 /srv/A-260501-0200.cwz")}, QString()},
        {{QStringLiteral("自动备份 A: 已备份到 /srv/A-260501-0200.cwz"),
          QStringLiteral("自动备份 B: 磁盘已满")},
         QStringLiteral("上次自动备份：2026-05-01 02:00，未全部完成")},
    };
    // Each case gets a fresh home and window inside the loop, and the pass is written before the
    // window is built, so only the window's start-up reading of the stored pass can produce the
    // message.
    for (const auto& [lines, shown] : cases) {
        ProvisionHome home;
        ASSERT_TRUE(WriteLastBackupPass({at, lines}));
        TSrvMainForm form(home.link());
        form.TimerServer()->stop();
        QCoreApplication::processEvents();  // the database endpoint's start-up line
        const QString message = Child<QStatusBar>(form, "StatusBar")->currentMessage();
        // A pass whose every line succeeded leaves no automatic-backup text in the status bar. A
        // pass with a failed line must show its summary as the whole message.
        if (shown.isEmpty())
            EXPECT_FALSE(message.contains(QStringLiteral("自动备份"))) << message.toStdString();
        else
            EXPECT_EQ(message, shown);
        // Whether or not the pass fell short, the menu entry is filled in from the stored pass at
        // start-up.
        EXPECT_TRUE(Child<QAction>(form, "LastBackupAction")
                        ->text()
                        .startsWith(QStringLiteral("上次自动备份：2026-05-01 02:00，")));
        // This test has no fixture, so each window's service is stopped here before the window
        // goes out of scope.
        form.Sequencer().StopForExit();
    }
}

TEST(ChineseUi, CalendarAndQtTextsSpeakChinese)
{
    // The default locale is saved so that it can be put back at the end, because UseChineseUi
    // changes it for the whole process.
    const QLocale before;
    const bool translated = UseChineseUi(*QCoreApplication::instance());
    // Debian ships the translation apart (qt6-translations-l10n); the install script adds it.
    EXPECT_TRUE(translated);
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    EXPECT_EQ(QLocale().monthName(12), QStringLiteral("十二月"));
    // Day 1 is Monday in QLocale, so the short name checked is Monday's.
    EXPECT_EQ(QLocale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
    // Qt's own buttons and dialogs: the file dialogs of backup and restore use them.
    if (translated) {
        const QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QFileDialog files;
        // Qt's own widget-based dialog is forced, because a native dialog would not take its
        // labels from the Qt translation.
        files.setOption(QFileDialog::DontUseNativeDialog);
        EXPECT_EQ(files.labelText(QFileDialog::Accept), QStringLiteral("打开(&O)"));
        EXPECT_EQ(files.labelText(QFileDialog::Reject), QStringLiteral("取消"));
    }
    // All translators on the application are removed, which also undoes anything UseChineseUi
    // installed, so later tests see untranslated texts.
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>())
        QCoreApplication::removeTranslator(t);
    QLocale::setDefault(before);
}

TEST_F(MainForm, EveryControlSitsInsideItsFrame)
{
    // Polishing applies the style first; contentsRect and the frame margins are only final after
    // that.
    form.ensurePolished();
    for (const QGroupBox* box : form.findChildren<QGroupBox*>()) {
        box->ensurePolished();
        const QRect inside = box->contentsRect();
        // Only direct children are checked, because grandchildren are measured against their own
        // parent.
        const QList<QWidget*> children = box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (const QWidget* child : children) {
            EXPECT_TRUE(inside.contains(child->geometry()))
                << box->objectName().toStdString() << " " << child->objectName().toStdString();
            for (const QWidget* other : children) {
                // Only pairs of push buttons must not overlap; labels and other controls may share
                // space. Each pair is checked in both orders.
                if (other != child && qobject_cast<const QPushButton*>(child)
                    && qobject_cast<const QPushButton*>(other)) {
                    EXPECT_FALSE(child->geometry().intersects(other->geometry()))
                        << child->objectName().toStdString() << " "
                        << other->objectName().toStdString();
                }
            }
        }
    }
}

TEST(PleaseWait, StaysOutOfTheTaskBar)
{
    // Built without a parent or show(); only its flags are read.
    TSysWaitingForm waiting;
    // Task bars (icewm's among them) list tool windows; splash windows they leave out.
    EXPECT_EQ(waiting.windowFlags() & Qt::WindowType_Mask, Qt::SplashScreen);
}
