// Every input of the TDS fuzz target's committed corpus (seeds and the inputs of past
// findings) runs through the target clean: its own checks hold and nothing crashes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(TdsFuzzCorpus, EveryInputRunsThroughTheTarget)
{
    int inputs = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(QMX_SOURCE_DIR "/tdsserver/fuzz/tds-corpus")) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes {std::istreambuf_iterator<char>(file),
                                               std::istreambuf_iterator<char>()};
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
        ++inputs;
    }
    EXPECT_GE(inputs, 5);
}
