#include "sqlengine/ImageChecksum.h"

#include <new>

#include <xxhash.h>

namespace sqlengine {

ImageChecksum::ImageChecksum() : state_(XXH64_createState())
{
    if (!state_)
        throw std::bad_alloc();
    XXH64_reset(state_, 0);
}

ImageChecksum::~ImageChecksum()
{
    XXH64_freeState(state_);
}

void ImageChecksum::update(const void* data, std::size_t size)
{
    XXH64_update(state_, data, size);
}

std::uint64_t ImageChecksum::value() const
{
    return XXH64_digest(state_);
}

}  // namespace sqlengine
