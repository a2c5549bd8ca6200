// The please-wait window as the display shows it while the work holds the event loop.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>

#include "DisplayShot.h"
#include "common/Prompter.h"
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

}  // namespace
