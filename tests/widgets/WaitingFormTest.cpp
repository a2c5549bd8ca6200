/*
 * Tests the please-wait window opened by ShowWaiting through QtPrompter. There is one
 * TSysWaitingForm at a time: a second ShowWaiting reuses it and only changes its label and width.
 * While the window is up it holds the wait cursor and runs its animation, and CloseWaiting removes
 * both. It also covers the optional progress bar, the window each form attaches to, the byte
 * counting that sets the width, and the font and password helpers the forms share.
 */
#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

#include "common/AnsiText.h"
#include "widgets/FormLook.h"
#include "common/Prompter.h"
#include "widgets/QtPrompter.h"
#include "widgets/SysWaiting.h"
#include "widgets/WaitingAnimation.h"

namespace {

// The text ShowWaiting appends to every action it is given.
const QString Tail = QStringLiteral("请稍候......");

// Counts only visible top-level waiting forms, so a reused or hidden form is not counted twice.
int visibleWaitingForms()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<TSysWaitingForm*>(widget) && widget->isVisible())
            ++count;
    return count;
}

// TearDown closes any waiting window before the old prompter returns, so a failed test leaves no
// window or override cursor behind for the next one.
class WaitingWindow : public ::testing::Test {
protected:
    void SetUp() override { previous = InstallPrompter(&windows); }
    void TearDown() override
    {
        CloseWaiting();
        InstallPrompter(previous);
    }
    QtPrompter windows;
    Prompter* previous = nullptr;
};

TEST_F(WaitingWindow, ShownTwiceThenClosedLeavesNoWindowAndTheNormalCursor)
{
    ShowWaiting(QStringLiteral("正在备份数据，"));
    TSysWaitingForm* first = CurrentWaitingForm();
    ASSERT_NE(first, nullptr);
    // Opening the window pushes an override cursor, and it must be the wait cursor.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(first->Animate1->isPlaying());

    // The second call reuses the first form and only replaces its label text.
    ShowWaiting(QStringLiteral("正在初始化账套数据库，"));
    EXPECT_EQ(CurrentWaitingForm(), first);
    EXPECT_EQ(first->Label2->text(), QStringLiteral("正在初始化账套数据库，") + Tail);
    EXPECT_EQ(visibleWaitingForms(), 1);

    CloseWaiting();
    EXPECT_EQ(CurrentWaitingForm(), nullptr);
    EXPECT_EQ(visibleWaitingForms(), 0);
    // Closing the window pops the override cursor it pushed.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A second close does not pop a cursor it never pushed.
    CloseWaiting();  // nothing left to close
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The width follows the byte count: the table fits 8 pixels per byte plus 64, so 34 bytes give 336
// and 46 give 432, and it never drops below 320, so 26 bytes (272 by that rule) stay at 320.
TEST_F(WaitingWindow, WidthGrowsWithTheTextInDoubleByteCounting)
{
    struct Case {
        QString action;
        int bytes;
        int width;
    };
    const Case cases[] = {
        {QStringLiteral("正在为第一次运行本软件创建数据库，"), 46, 432},
        {QStringLiteral("正在初始化账套数据库，"), 34, 336},
        {QStringLiteral("正在复制基础资料数据，"), 34, 336},
        {QStringLiteral("正在创建账套数据库，"), 32, 320},
        {QStringLiteral("正在备份数据，"), 26, 320},
        {QStringLiteral("正在恢复数据，"), 26, 320},
    };
    for (const Case& c : cases) {
        const QString text = c.action + Tail;
        EXPECT_EQ(AnsiByteLength(text), c.bytes) << c.action.toStdString();
        EXPECT_EQ(WaitingFormWidth(text), c.width) << c.action.toStdString();
        // The reused form is resized on each call, so each case checks the width of the shown
        // window and not only the function.
        ShowWaiting(c.action);
        EXPECT_EQ(CurrentWaitingForm()->width(), c.width) << c.action.toStdString();
    }
}

TEST_F(WaitingWindow, ProgressBarShowsOnlyWhileAValueIsKnown)
{
    ShowWaiting(QStringLiteral("正在备份数据，"));
    TSysWaitingForm* form = CurrentWaitingForm();
    EXPECT_FALSE(form->ProgressBar->isVisible());
    SetWaitingProgress(40);
    EXPECT_TRUE(form->ProgressBar->isVisible());
    EXPECT_EQ(form->ProgressBar->value(), 40);
    // A negative value means progress is unknown, and the bar is hidden.
    SetWaitingProgress(-1);
    EXPECT_FALSE(form->ProgressBar->isVisible());
    CloseWaiting();
    // Progress with no window open is ignored and opens nothing.
    SetWaitingProgress(50);  // no window: nothing happens
    EXPECT_EQ(CurrentWaitingForm(), nullptr);
}

TEST_F(WaitingWindow, BelongsToTheWindowThatOpenedIt)
{
    QWidget owner;
    owner.show();
    // The form takes the active window as its parent, so that window is made active first.
    QApplication::setActiveWindow(&owner);
    ASSERT_EQ(QApplication::activeWindow(), &owner);
    ShowWaiting(QStringLiteral("正在备份数据，"));
    TSysWaitingForm* form = CurrentWaitingForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->parentWidget(), &owner);
    EXPECT_TRUE(form->isWindow());
    // Window managers list tool windows in the task bar (icewm: "QMXCWSrv"); splash ones not.
    EXPECT_EQ(form->windowType(), Qt::SplashScreen);
    CloseWaiting();
}

// Right after a box closes nothing is active for a moment: the please-wait window still
// belongs to the modal window the operator works in, not to the main window.
TEST_F(WaitingWindow, BelongsToTheModalWindowWhileNothingIsActive)
{
    QWidget main;
    main.show();
    QDialog manager(&main);
    manager.setWindowModality(Qt::ApplicationModal);
    manager.show();
    QApplication::setActiveWindow(nullptr);
    // Checks the setup: the dialog must be the active modal widget before the form opens.
    ASSERT_EQ(QApplication::activeModalWidget(), &manager);
    OpenWaitingForm(QStringLiteral("正在备份数据，请稍候......"), &main);
    TSysWaitingForm* form = CurrentWaitingForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->parentWidget(), &manager);
    // Releases the form through the same layer that opened it, so the fixture's CloseWaiting finds
    // nothing left.
    FreeWaitingForm();
}

// ASCII characters count as one byte and every other character as two, full-width punctuation
// included; the empty string counts 0.
TEST(AnsiText, CountsEveryNonAsciiCharacterAsTwoBytes)
{
    EXPECT_EQ(AnsiByteLength(QString()), 0);
    EXPECT_EQ(AnsiByteLength(QStringLiteral("abc")), 3);
    EXPECT_EQ(AnsiByteLength(QStringLiteral("账套a")), 5);
    EXPECT_EQ(AnsiByteLength(QStringLiteral("，")), 2);
}

}  // namespace

namespace {

TEST(FormLookTest, SongFontDrawsChineseWhateverIsInstalled)
{
    // SongFontPixels sizes in pixels and SongFontPoints in points; every sample character must
    // have a glyph in the font that is chosen.
    const QFontMetrics metrics(SongFontPixels(12));
    for (const QChar ch : QStringLiteral("账套请稍候，"))
        EXPECT_TRUE(metrics.inFont(ch)) << int(ch.unicode());
    EXPECT_EQ(SongFontPixels(12).pixelSize(), 12);
    EXPECT_EQ(SongFontPoints(11).pointSize(), 11);
}

// The faces the windows name are drawn with the free faces nearest them where installed.
TEST(FormLookTest, NamedFacesFallToTheNearestFreeFaces)
{
    struct Case {
        QFont font;
        QString face;
    };
    const Case cases[] = {
        {SongFontPixels(12), QStringLiteral("AR PL UMing CN")},
        {LiShuFontPixels(29), QStringLiteral("AR PL UKai CN")},
        {QFont(QStringLiteral("华文新魏")), QStringLiteral("AR PL UKai CN")},
    };
    for (const Case& c : cases) {
        if (!QFontDatabase::families().contains(c.face))
            continue;
        // Prints the requested families on failure, to show which font was asked for.
        EXPECT_EQ(QFontInfo(c.font).family(), c.face) << c.font.families().join(u',').toStdString();
    }
}

// ShowPasswordAsStars sets password echo mode, and the style must draw '*' for that edit.
TEST(FormLookTest, PasswordsShowStars)
{
    QLineEdit edit;
    ShowPasswordAsStars(&edit);
    EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit.style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, &edit), '*');
}

}  // namespace
