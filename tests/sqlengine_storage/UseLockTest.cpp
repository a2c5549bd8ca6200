/*
 * Tests DatabaseUseLock. While any lock on a database file is held, in this process or another,
 * drop fails with 3702 and restore with replace fails with 3101. Locks can be moved. After a drop,
 * taking a lock fails with 5120 and the side lock file is gone. ChildHoldingLock forks a process
 * that takes a lock, signals on one pipe once it holds it, and waits on a second pipe before
 * letting go.
 */
#include "StorageFixture.h"

#include "sqlengine/DatabaseLock.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace sqlengine;
using namespace storagetest;

namespace {

using UseLockTest = StorageTest;

// A second process that holds a use lock until told to let go.
class ChildHoldingLock {
public:
    // The constructor blocks until the child reports that it holds the lock, or until the child
    // exits without reporting.
    explicit ChildHoldingLock(const std::string& mdfPath)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            throw std::runtime_error("pipe");
        pid_ = ::fork();
        // The child closes the pipe ends it does not use. It exits 0 after holding and releasing
        // the lock, or 1 if taking the lock threw. _exit skips the parent's exit handlers.
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            int status = 0;
            try {
                DatabaseUseLock lock(mdfPath);
                char c = 'r';
                (void)!::write(ready[1], &c, 1);
                (void)!::read(release[0], &c, 1);
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        ::close(ready[1]);
        ::close(release[0]);
        releaseFd_ = release[1];
        char c = 0;
        // The parent closed its write end above, so if the child exits without writing, read
        // returns 0 rather than blocking, and ready stays false.
        ready_ = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    // Releases and reaps the child even when a test ends before calling finish.
    ~ChildHoldingLock() { finish(); }

    bool ready() const { return ready_; }

    // Safe to call twice: after the first call pid_ is -1 and the stored code comes back. The
    // result is -1 when the child did not exit normally.
    int finish()
    {
        if (pid_ <= 0)
            return exitCode_;
        char c = 'x';
        (void)!::write(releaseFd_, &c, 1);
        ::close(releaseFd_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exitCode_;
    }

private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
    bool ready_ = false;
    int exitCode_ = -1;
};

}  // namespace

TEST_F(UseLockTest, DropWaitsForNoOneAndFailsWhileInUse)
{
    const DatabaseInfo info = catalog->createDatabase("Busy");
    {
        DatabaseUseLock first(info.fileName);
        // Two locks on the same file in one process can be held together.
        DatabaseUseLock second(info.fileName);  // sessions share a database
        // The drop finds "busy" regardless of letter case, while the message uses the stored name
        // "Busy".
        const std::string message = errorOf([&] { catalog->dropDatabase("busy"); }, 3702);
        EXPECT_EQ(message, "Cannot drop database \"Busy\" because it is currently in use.");
        // After these moves a lock is still held, so the drop below still fails.
        DatabaseUseLock moved = std::move(first);
        second = std::move(moved);
        errorOf([&] { catalog->dropDatabase("Busy"); }, 3702);
    }
    // All locks ended with the scope, and the failed drops kept the file.
    EXPECT_TRUE(fileExists(info.fileName));
    catalog->dropDatabase("Busy");
    EXPECT_FALSE(catalog->find("Busy"));
    EXPECT_FALSE(fileExists(info.fileName));
    // Taking a lock on a file that is gone fails with 5120 and creates no lock file.
    errorOf([&] { DatabaseUseLock gone(info.fileName); }, 5120);
    EXPECT_FALSE(fileExists(lockPathFor(info.fileName)));
}

TEST_F(UseLockTest, LockHeldByAnotherProcessBlocksDrop)
{
    const DatabaseInfo info = catalog->createDatabase("Remote");
    ChildHoldingLock child(info.fileName);
    ASSERT_TRUE(child.ready());
    // The failed drop leaves Remote in the catalog.
    errorOf([&] { catalog->dropDatabase("Remote"); }, 3702);
    EXPECT_TRUE(catalog->find("Remote"));
    // Releasing lets the child exit 0, and only then can the drop succeed.
    EXPECT_EQ(child.finish(), 0);
    catalog->dropDatabase("Remote");
    EXPECT_FALSE(catalog->find("Remote"));
}

TEST_F(UseLockTest, RestoreCannotReplaceADatabaseInUse)
{
    const DatabaseInfo source = catalog->createDatabase("Src");
    writeRows(source.fileName, {"new"});
    const DatabaseInfo target = catalog->createDatabase("Target");
    writeRows(target.fileName, {"old"});
    const std::string backup = root + "/src.bak";
    catalog->backupDatabase("Src", backup);
    // Maps Src's logical data and log files onto Target's existing paths.
    const std::vector<std::pair<std::string, std::string>> moves
        = {{"Src", target.fileName}, {"Src_log", target.logFileName}};
    {
        DatabaseUseLock session(target.fileName);
        errorOf([&] { catalog->restoreDatabase("Target", backup, moves, RestoreMode::Replace); },
                3101);
        // The refused restore left Target's old row in place.
        EXPECT_EQ(readRows(target.fileName), (std::vector<std::string> {"old"}));
    }
    catalog->restoreDatabase("Target", backup, moves, RestoreMode::Replace);
    EXPECT_EQ(readRows(target.fileName), (std::vector<std::string> {"new"}));
    // A lock can still be taken on the restored file, and it blocks a drop just as before.
    DatabaseUseLock afterwards(target.fileName);  // the side file still works for the new file
    errorOf([&] { catalog->dropDatabase("Target"); }, 3702);
}
