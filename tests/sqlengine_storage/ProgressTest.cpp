/*
 * Tests the global progress handler during backup, restore filelistonly and restore. Every report
 * has the same total, done never falls, and the last report reaches the total. The fixture makes a
 * database Big of 24 rows of 256 KiB each, a database Target holding one row, and a session on
 * master. run installs a handler that collects reports, executes one batch and removes the
 * handler. A further test kills the process in the middle of a restore and checks that Target
 * keeps its old row.
 */
#include "StorageFixture.h"

#include <csignal>
#include <filesystem>
#include <vector>

using namespace sqlengine;
using namespace storagetest;
namespace fs = std::filesystem;

namespace {

// 24 rows of 262,144 bytes each make about 6 MiB, enough for several progress steps.
constexpr std::size_t kRows = 24;

struct Step {
    std::uint64_t done;
    std::uint64_t total;
};

// A database "Big" of several megabytes (several copy steps and snapshot steps) and a
// database "Target" holding one row, with a session on master.
class ProgressTest : public StorageTest {
protected:
    void SetUp() override
    {
        StorageTest::SetUp();
        big = catalog->createDatabase("Big");
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < kRows; ++i)
            rows.push_back(std::string(256 * 1024, char('a' + i)));
        writeRows(big.fileName, rows);
        target = catalog->createDatabase("Target");
        writeRows(target.fileName, {"old"});
        backupPath = root + "/big.bak";
        session = Session::open(dataDir, "sa", kSaPassword, "master");
    }
    void TearDown() override
    {
        // The handler is global. If execute throws inside run, run never clears it, and it would
        // still refer to run's dead local vector.
        setProgressHandler({});
        session.reset();
        StorageTest::TearDown();
    }

    std::vector<Step> run(const std::string& batch)
    {
        std::vector<Step> steps;
        // Captures the local vector by reference, so the handler must be removed before run
        // returns.
        setProgressHandler([&](std::uint64_t done, std::uint64_t total) {
            steps.push_back({done, total});
        });
        session->execute(batch);
        setProgressHandler({});
        return steps;
    }

    std::string restoreOverTarget() const
    {
        // Restores Big's logical files "Big" and "Big_log" onto Target's own data and log files,
        // replacing Target.
        return "restore database [Target] from disk = '" + backupPath + "' with move 'Big' to '"
               + target.fileName + "', move 'Big_log' to '" + target.logFileName + "', replace";
    }

    DatabaseInfo big;
    DatabaseInfo target;
    std::string backupPath;
    std::unique_ptr<Session> session;
};

// At least three reports are needed. Each must share the first report's total, stay at or below it
// and never fall, and the last must equal the total.
void expectRisingToTheEnd(const std::vector<Step>& steps)
{
    ASSERT_GE(steps.size(), 3u);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].total, steps.front().total);
        EXPECT_LE(steps[i].done, steps[i].total);
        if (i > 0) {
            EXPECT_GE(steps[i].done, steps[i - 1].done);
        }
    }
    EXPECT_EQ(steps.back().done, steps.back().total);
}

}  // namespace

TEST_F(ProgressTest, BackupAndRestoreReportOneRisingValue)
{
    const std::vector<Step> backup = run("backup database [Big] to disk = '" + backupPath + "'");
    expectRisingToTheEnd(backup);
    // The first report comes early, below half the total.
    EXPECT_LT(backup.front().done, backup.front().total / 2)
        << "the snapshot reports before the file is written";

    expectRisingToTheEnd(run("restore filelistonly from disk = '" + backupPath + "'"));
    expectRisingToTheEnd(run(restoreOverTarget()));
    // The restore left Target holding all 24 rows of Big.
    EXPECT_EQ(readRows(target.fileName).size(), kRows);
}

// With no handler set, the backup still runs and Big is unchanged.
TEST_F(ProgressTest, NoHandlerNoReports)
{
    session->execute("backup database [Big] to disk = '" + backupPath + "'");
    EXPECT_EQ(readRows(big.fileName).size(), kRows);
}

// A process killed in the middle of a restore over an existing database leaves that database
// as it was, and a later restore goes through.
TEST_F(ProgressTest, KilledRestoreLeavesTheOldDatabase)
{
    session->execute("backup database [Big] to disk = '" + backupPath + "'");
    // The block runs in a child process. The handler kills it at the first report strictly between
    // 0 and total. exit(0) is reached only if no such report came, and then the KilledBySignal
    // check fails.
    EXPECT_EXIT(
        {
            setProgressHandler([](std::uint64_t done, std::uint64_t total) {
                if (done > 0 && done < total)
                    std::raise(SIGKILL);
            });
            session->execute(restoreOverTarget());
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");

    // A fresh session in this process opens Target after the child was killed, and still finds the
    // single old row.
    session.reset();
    session = Session::open(dataDir, "sa", kSaPassword, "Target");
    const BatchResult rows = session->execute("select v from t");
    ASSERT_EQ(rows.resultSets.back().rows.size(), 1u);
    EXPECT_EQ(std::get<std::string>(rows.resultSets.back().rows[0][0]), "old");

    // Leaves Target before restoring over it.
    session->execute("use master");
    session->execute(restoreOverTarget());
    EXPECT_EQ(readRows(target.fileName).size(), kRows);
}
