#pragma once
// The part of libFuzzer's FuzzedDataProvider the TDS target uses, reading the input the same
// way (lengths from the end, bytes from the front), so that the target also builds with GCC
// and the normal test suite replays the committed corpus through it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tdsfuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t remainingBytes() const { return size_; }

    // A value in [low, high] from as many bytes at the end as the range needs.
    std::size_t sizeInRange(std::size_t low, std::size_t high)
    {
        const std::size_t range = high - low;
        std::size_t result = 0;
        std::size_t offset = 0;
        while (offset < sizeof(std::size_t) * 8 && (range >> offset) > 0 && size_ != 0) {
            --size_;
            result = (result << 8) | data_[size_];
            offset += 8;
        }
        if (range != ~std::size_t(0))
            result = result % (range + 1);
        return low + result;
    }

    // Up to n bytes from the front.
    std::vector<std::uint8_t> bytes(std::size_t n)
    {
        n = n < size_ ? n : size_;
        std::vector<std::uint8_t> out(data_, data_ + n);
        data_ += n;
        size_ -= n;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace tdsfuzz
