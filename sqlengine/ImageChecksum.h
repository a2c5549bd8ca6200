#pragma once
// The backup file's checksum: XXH64 (seed 0), computed as the bytes stream past. It guards
// against damage in storage or transfer; it is fast enough that a restore costs about one copy.
#include <cstddef>
#include <cstdint>

namespace sqlengine {

class ImageChecksum {
public:
    ImageChecksum();
    void update(const void* data, std::size_t size);
    std::uint64_t value() const;  // of everything so far; more may follow

private:
    std::uint64_t lanes_[4];
    unsigned char pending_[32];
    std::size_t pendingSize_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace sqlengine
