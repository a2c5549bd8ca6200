#pragma once
// What the tests of real clients against a live endpoint share: a scratch folder, and a
// command run with its output.
#include <string>

namespace tdstest {

// A new folder under the temporary directory.
std::string makeTempDir();

struct Outcome {
    int status = -1;
    std::string output;  // standard output and error together
};

Outcome run(const std::string& command);

}  // namespace tdstest
