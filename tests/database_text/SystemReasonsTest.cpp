/*
 * Checks that ExplainSystemReason turns common error texts from the file system and the database
 * engine into a short Chinese reason. The reasons are disk full, no access, read-only file system,
 * and missing file or folder. When the message names a path, it follows the reason after a
 * full-width colon. Other texts, and the empty text, come back unchanged.
 */
#include "database/SystemReasons.h"

#include <gtest/gtest.h>

namespace {

struct ReasonCase {
    const char* Given;
    const char* Said;
};

const ReasonCase Cases[] = {
    {"cannot write /srv/qmx/Backup/A.cwz: No space left on device",
     "磁盘空间已满：/srv/qmx/Backup/A.cwz"},
    {"Write on \"/srv/qmx/Data/QMXSM_A.mdf\" failed: 112(There is not enough space on the disk.)",
     "磁盘空间已满：/srv/qmx/Data/QMXSM_A.mdf"},
    {"database or disk is full", "磁盘空间已满"},
    {"cannot create /srv/qmx/Temp/x.tmp: Permission denied", "没有访问权限：/srv/qmx/Temp/x.tmp"},
    {"Cannot open backup device '/srv/qmx/Temp/b.tmp'. Operating system error 5(Access is "
     "denied.).",
     "没有访问权限：/srv/qmx/Temp/b.tmp"},
    {"cannot write /mnt/ro/A.cwz: Read-only file system", "只读文件系统，不能写入：/mnt/ro/A.cwz"},
    {"attempt to write a readonly database", "只读文件系统，不能写入"},
    {"cannot open /srv/qmx/Backup/gone.cwz: No such file or directory",
     "文件或文件夹不存在：/srv/qmx/Backup/gone.cwz"},
    {"Directory lookup for the file \"/srv/none/QMXSM_A.mdf\" failed with the operating system "
     "error 3(The system cannot find the path specified.).",
     "文件或文件夹不存在：/srv/none/QMXSM_A.mdf"},
    // Anything else stays as the system said it.
    {"Invalid object name 'T_Options'.", "Invalid object name 'T_Options'."},
    {"", ""},
};

}  // namespace

TEST(SystemReasons, CommonReasonsAreSaidInChineseWithTheirPath)
{
    // The given text is streamed with a failure so the failing row can be identified.
    for (const ReasonCase& c : Cases)
        EXPECT_EQ(ExplainSystemReason(QString::fromUtf8(c.Given)), QString::fromUtf8(c.Said))
            << c.Given;
}
