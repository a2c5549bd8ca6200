#pragma once
// The backup file's checksum: XXH64 (seed 0), computed as the bytes stream past. It guards
// against damage in storage or transfer; it is fast enough that a restore costs about one copy.
#include <cstddef>
#include <cstdint>
#include <memory>

struct XXH64_state_s;

namespace sqlengine {

class ImageChecksum {
public:
    ImageChecksum();
    ~ImageChecksum();
    ImageChecksum(const ImageChecksum&) = delete;
    ImageChecksum& operator=(const ImageChecksum&) = delete;

    void update(const void* data, std::size_t size);
    std::uint64_t value() const;  // of everything so far; more may follow

private:
    XXH64_state_s* state_;
};

}  // namespace sqlengine
