/*
 * SetUp makes a new folder with mkdtemp, creates an instance under its data subfolder with the sa
 * password, and opens a session on the default database; TearDown closes that session before
 * deleting the folder. The helpers run a batch on that session and reduce the outcome to plain
 * text or to an error number.
 */
#include "EngineFixture.h"

#include "sqlengine/SqlTypes.h"

#include <cstdlib>
#include <filesystem>

namespace sqlengine::test {

std::string makeTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "sqlengine-XXXXXX").string();
    // mkdtemp fills in the XXXXXX of the pattern in place and returns null on failure.
    char* made = mkdtemp(pattern.data());
    if (!made)
        throw std::runtime_error("mkdtemp failed");
    return made;
}

void removeTree(const std::string& dir)
{
    std::error_code ec;
    // Errors are held in ec, so a failed removal does not throw from TearDown.
    std::filesystem::remove_all(dir, ec);
}

std::string cellText(const Value& v)
{
    return isNull(v) ? "NULL" : valueText(v);
}

void EngineTest::SetUp()
{
    dir = makeTempDir();
    Instance::create(dir + "/data", kPassword);
    session = openSession();
}

void EngineTest::TearDown()
{
    session.reset();
    removeTree(dir);
}

std::unique_ptr<Session> EngineTest::openSession(const std::string& database)
{
    return Session::open(dir + "/data", "sa", kPassword, database);
}

std::string EngineTest::scalar(const std::string& batch)
{
    BatchResult r = run(batch);
    if (r.resultSets.empty() || r.resultSets.back().rows.empty())
        return "<no rows>";
    return cellText(r.resultSets.back().rows[0][0]);
}

int EngineTest::errorOf(const std::string& batch)
{
    try {
        run(batch);
    } catch (const SqlError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace sqlengine::test
