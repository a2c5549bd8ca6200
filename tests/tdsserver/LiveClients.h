#pragma once
// What the tests of real clients against a live endpoint share: a scratch folder, and a
// command run with its output.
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

}  // namespace tdstest
