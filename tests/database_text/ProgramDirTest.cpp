/*
 * Tests the program-home helpers against a temporary directory set as the program home for each
 * test. GetProgramDir returns a native path with a trailing separator and creates the subfolder
 * and its parents. It gives an empty string when a file stands where the folder belongs.
 * GetUniqueTempFile returns a free path under Temp: an existing file or dangling link there is
 * removed and its name reused. A name that cannot be cleared gets the first free number inserted
 * before its first dot. DateOnly and TodayDate are checked for dropping the time of day.
 */
#include "common/Dates.h"
#include "common/ProgramHome.h"

#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class ProgramDirTest : public ::testing::Test {
protected:
    // The program home is global, so it is pointed at the temporary folder before each test and
    // cleared afterwards for later tests.
    void SetUp() override { SetProgramHome(home.path()); }
    void TearDown() override { SetProgramHome(QString()); }

    QString inHome(const QString& relative) const
    {
        return QDir::toNativeSeparators(home.file(relative));
    }
    static void writeFile(const QString& path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // A non-empty folder: something at the path that a file removal cannot take away.
    static void blockPath(const QString& path)
    {
        ASSERT_TRUE(QDir().mkpath(path));
        writeFile(path + QStringLiteral("/inside"));
    }

    TempHome home;
};

TEST_F(ProgramDirTest, ProgramDirHasTrailingSeparator)
{
    EXPECT_EQ(GetProgramDir(), inHome(QString()) + QDir::separator());
    EXPECT_EQ(GetProgramDir(QString()), GetProgramDir());
}

TEST_F(ProgramDirTest, SubDirIsCreatedWithParents)
{
    EXPECT_EQ(GetProgramDir("Temp"), inHome("Temp") + QDir::separator());
    EXPECT_TRUE(QFileInfo(inHome("Temp")).isDir());
    EXPECT_EQ(GetProgramDir("a/b"), inHome("a/b") + QDir::separator());
    EXPECT_TRUE(QFileInfo(inHome("a/b")).isDir());
}

TEST_F(ProgramDirTest, SubDirBlockedByFileGivesEmpty)
{
    // A plain file named Backup occupies the folder's place, so the folder cannot be made.
    writeFile(inHome("Backup"));
    EXPECT_EQ(GetProgramDir("Backup"), QString());
}

TEST_F(ProgramDirTest, FreeNameIsTheNameItself)
{
    EXPECT_EQ(GetUniqueTempFile("#rk$cw&backup.tmp"), inHome("Temp/#rk$cw&backup.tmp"));
}

TEST_F(ProgramDirTest, DeletableFileIsRemovedAndItsNameReturned)
{
    GetProgramDir("Temp");
    writeFile(inHome("Temp/x.tmp"));
    EXPECT_EQ(GetUniqueTempFile("x.tmp"), inHome("Temp/x.tmp"));
    EXPECT_FALSE(QFileInfo::exists(inHome("Temp/x.tmp")));
}

TEST_F(ProgramDirTest, DanglingLinkIsRemoved)
{
    GetProgramDir("Temp");
    ASSERT_TRUE(QFile::link(inHome("nowhere"), inHome("Temp/x.tmp")));
    EXPECT_EQ(GetUniqueTempFile("x.tmp"), inHome("Temp/x.tmp"));
    EXPECT_FALSE(QFileInfo(inHome("Temp/x.tmp")).isSymLink());
}

// One numbered-name case: what exists under Temp before the call, and the name expected back.
struct NumberedCase {
    const char* name;
    QString fileName;
    QStringList blocked;  // names under Temp that cannot be removed
    QString deletable;    // a removable file under Temp, or empty
    QString expected;
};

// Names the case in test output instead of its bytes.
void PrintTo(const NumberedCase& c, std::ostream* os)
{
    *os << c.name;
}

class UniqueTempNameTest : public ProgramDirTest,
                           public ::testing::WithParamInterface<NumberedCase> {};

TEST_P(UniqueTempNameTest, TakesFirstFreeNumberedName)
{
    const NumberedCase& c = GetParam();
    for (const QString& name : c.blocked)
        blockPath(inHome("Temp/" + name));
    if (!c.deletable.isEmpty())
        writeFile(inHome("Temp/" + c.deletable));

    EXPECT_EQ(GetUniqueTempFile(c.fileName), inHome("Temp/" + c.expected));
    // The returned path must be free, and each blocked folder must still hold its file, so nothing
    // blocked was removed along the way.
    EXPECT_FALSE(QFileInfo::exists(inHome("Temp/" + c.expected)));
    for (const QString& name : c.blocked)
        EXPECT_TRUE(QFileInfo::exists(inHome("Temp/" + name + "/inside")));
}

// Worked examples: with "a.b.tmp" blocked the number goes before the first dot, giving "a1.b.tmp".
// With x.tmp, x1.tmp and x2.tmp blocked, the search goes on to x3.tmp. A removable x1.tmp is
// deleted and taken rather than skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, UniqueTempNameTest,
    ::testing::Values(
        NumberedCase {
            "OneDot", "#rk$cw&backup.tmp", {"#rk$cw&backup.tmp"}, "", "#rk$cw&backup1.tmp"},
        NumberedCase {"SplitAtFirstDot", "a.b.tmp", {"a.b.tmp"}, "", "a1.b.tmp"},
        NumberedCase {"NoDot", "data", {"data"}, "", "data1"},
        NumberedCase {"LeadingDot", ".tmp", {".tmp"}, "", "1.tmp"},
        NumberedCase {"SkipsBlockedNumbers", "x.tmp", {"x.tmp", "x1.tmp", "x2.tmp"}, "", "x3.tmp"},
        NumberedCase {"DeletableNumberedNameTaken", "x.tmp", {"x.tmp"}, "x1.tmp", "x1.tmp"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramDirTest, WithoutTempFolderTheBareNameIsUsed)
{
    // A file named Temp means the Temp folder cannot exist, so the bare file name comes back with
    // no folder in front.
    writeFile(inHome("Temp"));
    EXPECT_EQ(GetUniqueTempFile("nothing-here.tmp"), QString("nothing-here.tmp"));
}

TEST(DateOnlyTest, KeepsTheDateDropsTheTime)
{
    const QDate day(2024, 2, 29);
    // Times from the first to the last millisecond of a leap day all map to midnight of that same
    // day.
    for (const QTime t :
         {QTime(0, 0), QTime(0, 0, 0, 1), QTime(12, 30, 15), QTime(23, 59, 59, 999)}) {
        const QDateTime result = DateOnly(QDateTime(day, t));
        EXPECT_EQ(result.date(), day);
        EXPECT_EQ(result.time(), QTime(0, 0));
    }
    // The time spec is kept, so a UTC value stays UTC.
    const QDateTime utc(QDate(2000, 1, 1), QTime(23, 0), Qt::UTC);
    EXPECT_EQ(DateOnly(utc), QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC));
}

TEST(DateOnlyTest, TodayIsLocalMidnight)
{
    // Reading the date before and after the call allows for the clock passing midnight in between.
    const QDate before = QDate::currentDate();
    const QDateTime today = TodayDate();
    const QDate after = QDate::currentDate();
    EXPECT_TRUE(today.date() == before || today.date() == after);
    EXPECT_EQ(today.time(), QTime(0, 0));
    EXPECT_EQ(today.timeSpec(), Qt::LocalTime);
}

}  // namespace
