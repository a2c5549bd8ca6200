#pragma once
// What the tests of real clients against a live endpoint share: a scratch folder, and a
// command run with its output.
#include <cstdint>
#include <string>

namespace tdstest {

// A new folder under the temporary directory.
std::string makeTempDir();

// An engine instance in dataDir with the account set "acct": table kemu (code, name
// varchar, wide nvarchar, amount) holding the row '1001', '库存现金', N'現金𠀀', 12.5.
void makeAccountSet(const std::string& dataDir, const std::string& saPassword);

struct Outcome {
    int status = -1;
    std::string output;  // standard output and error together
};

Outcome run(const std::string& command);

// tedious under Node.js, from tests/tdsserver/tedious in the source tree (npm ci there, as
// tools/install-deps.sh does) whatever the build folder: false when node or tedious is missing.
bool tediousInstalled();
// clients.js running testCase against the endpoint on port, with environment ("NAME=value ...")
// set for it.
Outcome tedious(const std::string& testCase, std::uint16_t port,
                const std::string& environment = "");

}  // namespace tdstest
