// The scripts emitted for a real SQL Server create their databases in a code page 936
// collation, whatever the server's default is.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Gives an empty string when the file is missing or empty, which then fails the comparison.
std::string firstLine(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

TEST(EmittedScripts, CreateEachDatabaseWithTheChineseCollation)
{
    // mkdtemp replaces the trailing six X characters in place, so the string's own buffer becomes
    // the directory's name.
    std::string pattern = (std::filesystem::temp_directory_path() / "qmx-emit-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    // QMX_SOURCE_DIR is a build-time macro; single quotes keep spaces in the paths intact for the
    // shell.
    const std::string command = std::string("bash '") + QMX_SOURCE_DIR
                                + "/shipped/build-mdk.sh' --emit '" + dir.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const char* databases[] = {"QMXSMAccList", "QMXSMPack", "QMXSMTemp", "QMXSM_Sample"};
    for (int i = 0; i < 4; ++i) {
        // Files are numbered from 1 in list order, for example 2-QMXSMPack.sql for the second
        // database.
        const auto file = dir / (std::to_string(i + 1) + "-" + databases[i] + ".sql");
        EXPECT_EQ(firstLine(file),
                  std::string("create database [") + databases[i] + "] collate Chinese_PRC_CI_AS")
            << file;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
