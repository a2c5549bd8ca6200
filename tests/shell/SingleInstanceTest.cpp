/*
 * Tests the shell's process-level helpers. It covers the single-instance name and the wake-up
 * handshake between two objects of one name, and the private runtime folder chosen when
 * XDG_RUNTIME_DIR is open to others. It also covers raising the open-file limit and tightening the
 * permissions of a data folder. Tests that change the environment or resource limits put the saved
 * values back at their end. The socket test uses a random name so concurrent runs do not collide.
 */
#include "ShellFixture.h"
#include "shell/PrivateFiles.h"
#include "shell/ProcessLimits.h"
#include "shell/SingleInstance.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString TestName()
{
    // A fresh random suffix on each call; twelve hex digits of the UUID keep the name short while
    // keeping separate runs apart.
    return QStringLiteral("QMXTest-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

}  // namespace

TEST(SingleInstance, NameCarriesTheWindowClassAndTheUser)
{
    // Only the prefix is checked, since the rest depends on the user running the test; two window
    // classes must still give different names.
    const QString name = SingleInstanceName(QStringLiteral("QMXCMServer"));
    EXPECT_TRUE(name.startsWith(QStringLiteral("QMXCMServer-")));
    EXPECT_NE(name, SingleInstanceName(QStringLiteral("QMXSMServer")));
}

TEST(SingleInstance, SecondCopyWakesTheFirst)
{
    const QString name = TestName();
    EXPECT_FALSE(TSingleInstance::WakeRunningCopy(name));  // nobody yet

    TSingleInstance first(name);
    // The first object to listen holds the name, so the second object's Listen fails while the
    // first is alive.
    ASSERT_TRUE(first.Listen());
    QSignalSpy restored(&first, &TSingleInstance::restoreRequested);

    TSingleInstance second(name);
    EXPECT_FALSE(second.Listen());
    // WaitUntil turns the event loop, so the first object can accept the connection and emit
    // restoreRequested.
    EXPECT_TRUE(TSingleInstance::WakeRunningCopy(name).has_value());
    EXPECT_TRUE(WaitUntil([&] { return restored.size() == 1; }));
    // A connection that says nothing else wakes nobody.
    QCoreApplication::processEvents();
    EXPECT_EQ(restored.size(), 1);
}

TEST(SingleInstance, SocketFolderIsPrivateToTheUser)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir open;
    // These bits give mode 0705, a runtime folder that other users may enter, which
    // PrivateRuntimeFolder must not choose.
    QFile::setPermissions(open.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                           | QFileDevice::ExeOther);
    qputenv("XDG_RUNTIME_DIR", open.path().toLocal8Bit());
    const QString folder = PrivateRuntimeFolder();
    EXPECT_NE(folder, open.path());  // others may enter it: not used
    ASSERT_FALSE(folder.isEmpty());
    // lstat, not stat, so a symbolic link put in place of the folder is judged by the link itself.
    struct stat info = {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_uid, ::getuid());
    // 077 masks the group and other bits; every one of them must be clear.
    EXPECT_EQ(info.st_mode & 077, 0u);
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(ProcessLimits, OpenFileLimitIsRaisedToTheHardLimit)
{
    rlimit before = {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit lowered = before;
    // Lowers only the soft limit, to 256 or to the hard limit if that is smaller. An unprivileged
    // process may move its soft limit anywhere up to the hard limit.
    lowered.rlim_cur = std::min<rlim_t>(before.rlim_max, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

    EXPECT_TRUE(RaiseOpenFileLimit());
    rlimit after = {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
    // The limit must reach the hard limit itself, not merely rise above 256.
    EXPECT_EQ(after.rlim_cur, before.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &before);
}

TEST(PrivateFiles, FolderLeftOpenByAnEarlierRunIsTightened)
{
    QTemporaryDir home;
    const QString data = home.filePath(QStringLiteral("Data"));
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/sub")));
    QFile file(data + QStringLiteral("/QMXSMAccList.mdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Read access for group and others, with execute for owner and others on the folder, as an
    // earlier run might have left them.
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                      | QFileDevice::ReadOther;
    ASSERT_TRUE(file.setPermissions(open));
    ASSERT_TRUE(QFile::setPermissions(data, open | QFileDevice::ExeOwner | QFileDevice::ExeOther));

    const QStringList changed = TightenFolder(data);

    // The result lists the paths it changed, the folder as well as the file inside it.
    EXPECT_TRUE(changed.contains(data));
    EXPECT_TRUE(changed.contains(file.fileName()));
    // 0x0077 masks Qt's group and other permission bits, leaving the owner and user bits out of
    // the check.
    EXPECT_EQ(QFileInfo(data).permissions().toInt() & 0x0077, 0);
    EXPECT_EQ(QFileInfo(file.fileName()).permissions().toInt() & 0x0077, 0);
    EXPECT_TRUE(TightenFolder(data).isEmpty());  // nothing left to do
}
