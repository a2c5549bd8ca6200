#include "sqlengine/Leftovers.h"

#include <ctime>
#include <filesystem>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace sqlengine {
namespace {

bool isHex(const std::string& s)
{
    return s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool isLeftoverName(const std::string& name)
{
    constexpr std::size_t kHexDigits = 12;
    const std::size_t dash = name.rfind('-');
    if (dash == std::string::npos || name.size() - dash - 1 != kHexDigits
        || !isHex(name.substr(dash + 1)))
        return false;
    const std::string head = name.substr(0, dash);
    for (const char* tag : {".restore", ".new", ".old"}) {
        const std::string t(tag);
        if (head.size() > t.size() && head.compare(head.size() - t.size(), t.size(), t) == 0)
            return true;
    }
    return false;
}

// The inode change time moves with every write, link and rename, so it tells a file still
// in use from an abandoned one.
bool unchangedFor(const fs::path& path, std::chrono::seconds minAge)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return std::time(nullptr) - st.st_ctim.tv_sec >= minAge.count();
}

}  // namespace

void removeStaleLeftovers(const std::string& dataDir, std::chrono::seconds minAge)
{
    std::error_code ec;
    for (fs::directory_iterator it(dataDir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (isLeftoverName(path.filename().string()) && unchangedFor(path, minAge))
            fs::remove(path, ec);
    }
}

}  // namespace sqlengine
