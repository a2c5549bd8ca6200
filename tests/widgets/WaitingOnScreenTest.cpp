// The please-wait window as the display shows it while the work holds the event loop.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>

#include "DisplayShot.h"
#include "common/Prompter.h"
#include "dataaccess/Connection.h"
#include "sqlengine/Engine.h"
#include "widgets/WaitingAnimation.h"
#include "widgets/QtPrompter.h"
#include "widgets/SysWaiting.h"

namespace {

class WaitingOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!OnVirtualDisplay())
            GTEST_SKIP() << "no virtual display (Xvfb) here";
        previous = InstallPrompter(&windows);
        owner.resize(600, 400);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        owner.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    }
    void TearDown() override
    {
        CloseWaiting();
        if (previous)
            InstallPrompter(previous);
    }

    // What the window itself paints, against what reached the screen.
    static double ScreenMismatch(QWidget* widget)
    {
        return DifferingShare(ScreenUnder(widget),
                              widget->grab().toImage().convertToFormat(QImage::Format_RGB32));
    }

    QtPrompter windows;
    Prompter* previous = nullptr;
    QWidget owner;
};

TEST_F(WaitingOnScreen, ShowsItsTextAndProgressWhileTheWorkRuns)
{
    ShowWaiting(QStringLiteral("正在备份数据，"));
    // From here the work runs: no event is processed until it ends.
    TSysWaitingForm* form = CurrentWaitingForm();
    ASSERT_NE(form, nullptr);
    // Time for the window manager to map it, as a long first step of the work gives.
    QThread::msleep(500);
    EXPECT_LT(ScreenMismatch(form), 0.02) << "the window is not painted before the work";
    // Transient for its opener: a window manager gives it no task-bar button of its own.
    EXPECT_EQ(form->windowHandle()->transientParent(), owner.windowHandle());

    for (const int percent : {10, 55, 100}) {
        SetWaitingProgress(percent);
        QThread::msleep(50);
        ASSERT_TRUE(form->ProgressBar->isVisible());
        EXPECT_LT(ScreenMismatch(form), 0.02) << "progress " << percent << " not on the screen";
    }
}

// A step of the work that reports nothing, as creating an account set runs its scripts:
// the animation still moves, and what it paints reaches the screen.
TEST_F(WaitingOnScreen, TheAnimationMovesThroughWorkThatReportsNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("Data"));
    sqlengine::Instance::create(data.toStdString(), "pw");
    auto connection = dataaccess::CreateConnection(dataaccess::Backend::Embedded, data);
    connection->open(QStringLiteral("Password=pw;User ID=sa;Initial Catalog=master;"
                                    "Data Source=."));

    ShowWaiting(QStringLiteral("正在创建账套数据库，"));
    TSysWaitingForm* form = CurrentWaitingForm();
    ASSERT_NE(form, nullptr);
    TWaitingAnimation* animation = form->Animate1;
    for (int step = 0; step < 3; ++step) {
        const int before = animation->frame();
        // Longer than a frame, with no event processed, as a silent step of the work.
        QThread::msleep(TWaitingAnimation::FrameIntervalMs + 50);
        connection->execute(QStringLiteral("declare @i int set @i = 0 "
                                           "while @i < 20 set @i = @i + 1"));
        EXPECT_NE(animation->frame(), before) << "step " << step;
        EXPECT_LT(ScreenMismatch(animation), 0.02) << "frame not on the screen, step " << step;
    }
}

}  // namespace
