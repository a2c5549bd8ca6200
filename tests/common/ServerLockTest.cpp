#include "common/ServerLock.h"
#include "TempHome.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(ServerLock, HeldWhileTheServerRunsAndClearedWhenItDied)
{
    TempHome home;
    EXPECT_FALSE(ServerRunsOn(home.path()));
    {
        TServerLock server(home.path());
        ASSERT_TRUE(server.TryAcquire());
        EXPECT_TRUE(ServerRunsOn(home.path()));
    }
    EXPECT_FALSE(ServerRunsOn(home.path()));

    // A server that died holding it leaves the file behind.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* dying = new TServerLock(home.path());
        ::_exit(dying->TryAcquire() ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(QFile::exists(home.file("QMXCWSrv.lock")));
    EXPECT_FALSE(ServerRunsOn(home.path()));
}

// What a process killed between creating the lock file and writing into it leaves.
TEST(ServerLock, ALockFileThatNamesNobodyIsClearedOnceItIsOld)
{
    TempHome home;
    QFile nameless(home.file("QMXCWSrv.lock"));
    ASSERT_TRUE(nameless.open(QIODevice::WriteOnly));
    EXPECT_TRUE(ServerRunsOn(home.path())) << "its maker may be about to write into it";

    ASSERT_TRUE(nameless.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                     QFileDevice::FileModificationTime));
    nameless.close();
    EXPECT_FALSE(ServerRunsOn(home.path()));

    ASSERT_TRUE(nameless.open(QIODevice::WriteOnly));
    ASSERT_TRUE(nameless.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                     QFileDevice::FileModificationTime));
    nameless.close();
    TServerLock server(home.path());
    EXPECT_TRUE(server.TryAcquire());
    EXPECT_TRUE(ServerRunsOn(home.path())) << "a live holder is never cleared";
}

}  // namespace
