/*
 * Helpers shared by the live-client tests. They create a scratch folder under the temporary
 * directory, build an engine instance holding one known row, and run shell commands with stdout
 * and stderr merged into one string. They also check for Node.js with the tedious package and run
 * its script against a port.
 */
#include "LiveClients.h"

#include "sqlengine/Engine.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace tdstest {

std::string makeTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tdsserver-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX inside pattern's own buffer, so pattern ends up holding
    // the new folder's path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void makeAccountSet(const std::string& dataDir, const std::string& saPassword)
{
    sqlengine::Instance::create(dataDir, saPassword);
    auto s = sqlengine::Session::open(dataDir, "sa", saPassword, "master");
    s->execute("create database acct");
    s->execute("use acct; create table kemu (code varchar(10) primary key, name varchar(40), "
               "wide nvarchar(40), amount decimal(18,2)); "
               "insert into kemu values ('1001', '库存现金', N'現金𠀀', 12.5)");
}

Outcome run(const std::string& command)
{
    Outcome r;
    // "2>&1" sends stderr into the same pipe, so error messages land in output.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return r;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        r.output.append(buffer.data(), n);
    // pclose returns the wait status, so 0 means the command exited with code 0. status stays -1
    // when popen itself fails.
    r.status = pclose(pipe);
    return r;
}

bool tediousInstalled()
{
    return run("node --version").status == 0
           && std::filesystem::exists(QMX_SOURCE_DIR
                                      "/tests/tdsserver/tedious/node_modules/tedious/package.json");
}

Outcome tedious(const std::string& testCase, std::uint16_t port, const std::string& environment)
{
    return run(environment + " node " QMX_SOURCE_DIR "/tests/tdsserver/clients.js " + testCase + " "
               + std::to_string(port));
}

}  // namespace tdstest
