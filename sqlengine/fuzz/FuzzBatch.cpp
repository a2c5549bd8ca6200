// libFuzzer target: any batch text must end in results or a SqlError, never a crash.
// One instance and session live for the whole run; statements that write files outside
// the instance (BACKUP, RESTORE) are left out so the run stays inside its folder.
#include "sqlengine/Engine.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

std::unique_ptr<sqlengine::Session> session;
std::filesystem::path workDir;

bool writesOutside(const std::string& text)
{
    std::string lower;
    for (char c : text)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("backup") != std::string::npos || lower.find("restore") != std::string::npos
           || lower.find("disk") != std::string::npos;
}

void removeWorkDir()
{
    session.reset();
    std::error_code ignored;
    std::filesystem::remove_all(workDir, ignored);
}

void setUp()
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("fuzz-batch-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    workDir = dir;
    std::atexit(removeWorkDir);
    sqlengine::Instance::create((dir / "data").string(), "fuzz");
    session = sqlengine::Session::open((dir / "data").string(), "sa", "fuzz", "");
    session->execute("create database QMXSMAccList create database QMXSMPack use QMXSMAccList");
    session->execute("sp_addtype T_KEYID, 'int', 'NOT NULL'");
    session->execute(
        "create table AccList (KeyID T_KEYID primary key, DBName varchar(32), AccName varchar(255),"
        " DelFlag tinyint, ShareCount int, LockFlag tinyint)");
    session->execute(
        "insert into AccList values (1, 'Sample', 'x', 0, 0, 0), (2, 'ABC', 'y', 1, 0, 0)");
    session->execute("create table QMXSMPack..CW_SubTemp (KeyID int, Code varchar(20), Name "
                     "varchar(60), SubKind int)");
    session->execute(
        "insert into QMXSMPack..CW_SubTemp values (1, '1001', 'a', 0), (2, '1001001', 'b', 0)");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!session)
        setUp();
    std::string text(reinterpret_cast<const char*>(data), size);
    if (writesOutside(text))
        return 0;
    try {
        session->execute(text);
    } catch (const sqlengine::SqlError&) {
    }
    return 0;
}
