#include "ShellFixture.h"
#include "shell/ProcessLimits.h"
#include "shell/SingleInstance.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/resource.h>

namespace {

QString TestName()
{
    return QStringLiteral("QMXTest-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

}  // namespace

TEST(SingleInstance, NameCarriesTheWindowClassAndTheUser)
{
    const QString name = SingleInstanceName(QStringLiteral("QMXCMServer"));
    EXPECT_TRUE(name.startsWith(QStringLiteral("QMXCMServer-")));
    EXPECT_NE(name, SingleInstanceName(QStringLiteral("QMXSMServer")));
}

TEST(SingleInstance, SecondCopyWakesTheFirst)
{
    const QString name = TestName();
    EXPECT_FALSE(TSingleInstance::WakeRunningCopy(name));  // nobody yet

    TSingleInstance first(name);
    ASSERT_TRUE(first.Listen());
    QSignalSpy restored(&first, &TSingleInstance::restoreRequested);

    TSingleInstance second(name);
    EXPECT_FALSE(second.Listen());
    EXPECT_TRUE(TSingleInstance::WakeRunningCopy(name));
    EXPECT_TRUE(WaitUntil([&] { return restored.size() == 1; }));
    // A connection that says nothing else wakes nobody.
    QCoreApplication::processEvents();
    EXPECT_EQ(restored.size(), 1);
}

TEST(ProcessLimits, OpenFileLimitIsRaisedToTheHardLimit)
{
    rlimit before = {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit lowered = before;
    lowered.rlim_cur = std::min<rlim_t>(before.rlim_max, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

    EXPECT_TRUE(RaiseOpenFileLimit());
    rlimit after = {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(after.rlim_cur, before.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &before);
}
