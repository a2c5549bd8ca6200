#include "BackupFile.h"

#include "Engine.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sqlengine {
namespace {

// Layout: magic, version, header length H, header (six length-prefixed strings),
// image length N, BLAKE2b-256 over everything after the magic except the digest itself, image.
constexpr char kMagic[8] = {'Q', 'M', 'X', 'S', 'Q', 'L', 'B', 'K'};
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kMaxHeader = 64 * 1024;
constexpr std::size_t kDigestSize = 32;
constexpr std::size_t kChunk = 64 * 1024;

using Digest = std::array<unsigned char, kDigestSize>;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

SqlError cannotOpenDevice(const std::string& path, int error)
{
    return SqlError(3201, "Cannot open backup device '" + path + "'. Operating system error "
                              + osErrorText(error) + ".");
}

SqlError writeFailed(const std::string& path, int error)
{
    return SqlError(3202, "Write on \"" + path + "\" failed: " + osErrorText(error));
}

SqlError malformed(const std::string& path)
{
    return SqlError(3241, "The media family on device '" + path
                              + "' is incorrectly formed. SQL Server cannot process this media family.");
}

void appendU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void appendU64(std::string& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::uint64_t readLE(const unsigned char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

std::string encodeHeader(const BackupHeader& h)
{
    std::string out;
    for (const std::string* s : {&h.databaseName, &h.dataLogicalName, &h.logLogicalName,
                                 &h.dataPhysicalName, &h.logPhysicalName, &h.backupDate}) {
        appendU32(out, static_cast<std::uint32_t>(s->size()));
        out += *s;
    }
    return out;
}

bool decodeHeader(const std::string& bytes, BackupHeader& h)
{
    std::size_t pos = 0;
    for (std::string* s : {&h.databaseName, &h.dataLogicalName, &h.logLogicalName,
                           &h.dataPhysicalName, &h.logPhysicalName, &h.backupDate}) {
        if (bytes.size() - pos < 4)
            return false;
        const auto len = readLE(reinterpret_cast<const unsigned char*>(bytes.data() + pos), 4);
        pos += 4;
        if (bytes.size() - pos < len)
            return false;
        s->assign(bytes, pos, len);
        pos += len;
    }
    return pos == bytes.size();
}

// The part between the magic and the digest: version, header and image length.
std::string preamble(const std::string& header, std::uint64_t imageLength)
{
    std::string out;
    appendU32(out, kVersion);
    appendU32(out, static_cast<std::uint32_t>(header.size()));
    out += header;
    appendU64(out, imageLength);
    return out;
}

class Hasher {
public:
    Hasher()
    {
        if (sodium_init() < 0)
            throw SqlError(701, "There is insufficient system memory to run this query.");
        crypto_generichash_init(&state_, nullptr, 0, kDigestSize);
    }
    void update(const void* data, std::size_t size)
    {
        crypto_generichash_update(&state_, static_cast<const unsigned char*>(data), size);
    }
    Digest final()
    {
        Digest d{};
        crypto_generichash_final(&state_, d.data(), d.size());
        return d;
    }

private:
    crypto_generichash_state state_{};
};

void writeAll(std::FILE* f, const void* data, std::size_t size, const std::string& path)
{
    if (size && std::fwrite(data, 1, size, f) != size)
        throw writeFailed(path, errno);
}

void flushToDisk(std::FILE* f, const std::string& path)
{
    if (std::fflush(f) != 0 || ::fsync(::fileno(f)) != 0)
        throw writeFailed(path, errno);
}

std::string uniqueSibling(const std::string& path, const char* tag)
{
    unsigned char r[6];
    randombytes_buf(r, sizeof r);
    char hex[sizeof r * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, r, sizeof r);
    return path + "." + tag + "-" + hex;
}

// Checks the whole file, copying the image to `copy` when given.
BackupHeader scan(const std::string& path, std::FILE* copy, const std::string& copyPath)
{
    File in(std::fopen(path.c_str(), "rb"));
    if (!in)
        throw cannotOpenDevice(path, errno);
    struct stat st {};
    if (::fstat(::fileno(in.get()), &st) != 0 || !S_ISREG(st.st_mode))
        throw cannotOpenDevice(path, S_ISDIR(st.st_mode) ? EISDIR : errno);
    const std::uint64_t fileSize = static_cast<std::uint64_t>(st.st_size);

    unsigned char fixed[16];
    if (std::fread(fixed, 1, sizeof fixed, in.get()) != sizeof fixed
        || std::memcmp(fixed, kMagic, sizeof kMagic) != 0 || readLE(fixed + 8, 4) != kVersion)
        throw malformed(path);
    const std::uint64_t headerLength = readLE(fixed + 12, 4);
    if (headerLength > kMaxHeader || fileSize < 16 + headerLength + 8 + kDigestSize)
        throw malformed(path);

    std::string header(headerLength, '\0');
    unsigned char tail[8 + kDigestSize];
    if (std::fread(header.data(), 1, header.size(), in.get()) != header.size()
        || std::fread(tail, 1, sizeof tail, in.get()) != sizeof tail)
        throw malformed(path);
    const std::uint64_t imageLength = readLE(tail, 8);
    if (imageLength != fileSize - (16 + headerLength + 8 + kDigestSize))
        throw malformed(path);

    BackupHeader result;
    if (!decodeHeader(header, result))
        throw malformed(path);

    Hasher hasher;
    const std::string pre = preamble(header, imageLength);
    hasher.update(pre.data(), pre.size());
    std::vector<char> buffer(kChunk);
    for (std::uint64_t left = imageLength; left > 0;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
        if (std::fread(buffer.data(), 1, want, in.get()) != want)
            throw malformed(path);
        hasher.update(buffer.data(), want);
        if (copy)
            writeAll(copy, buffer.data(), want, copyPath);
        left -= want;
    }
    const Digest digest = hasher.final();
    if (sodium_memcmp(digest.data(), tail + 8, kDigestSize) != 0)
        throw malformed(path);
    return result;
}

}  // namespace

std::string osErrorText(int error)
{
    switch (error) {
    case ENOENT:
        return "2(The system cannot find the file specified.)";
    case ENOTDIR:
        return "3(The system cannot find the path specified.)";
    case EACCES:
    case EPERM:
    case EISDIR:
        return "5(Access is denied.)";
    case ENOSPC:
        return "112(There is not enough space on the disk.)";
    default:
        return std::to_string(error) + "(" + std::strerror(error) + ")";
    }
}

SqlError physicalFileError(const std::string& path, int error)
{
    return SqlError(5120, "Unable to open the physical file \"" + path + "\". Operating system error "
                              + std::to_string(error) + ": \"" + osErrorText(error) + "\".");
}

void writeBackupFile(const std::string& backupPath, const BackupHeader& header,
                     const std::string& imagePath)
{
    File image(std::fopen(imagePath.c_str(), "rb"));
    struct stat st {};
    if (!image || ::fstat(::fileno(image.get()), &st) != 0)
        throw SqlError(3013, "BACKUP DATABASE is terminating abnormally.");

    const std::string temp = uniqueSibling(backupPath, "part");
    File out(std::fopen(temp.c_str(), "wbx"));
    if (!out)
        throw cannotOpenDevice(backupPath, errno);
    try {
        const std::string encoded = encodeHeader(header);
        const std::string pre = preamble(encoded, static_cast<std::uint64_t>(st.st_size));
        Hasher hasher;
        hasher.update(pre.data(), pre.size());
        const Digest placeholder{};
        writeAll(out.get(), kMagic, sizeof kMagic, backupPath);
        writeAll(out.get(), pre.data(), pre.size(), backupPath);
        writeAll(out.get(), placeholder.data(), placeholder.size(), backupPath);

        std::vector<char> buffer(kChunk);
        std::size_t got;
        std::uint64_t copied = 0;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), image.get())) > 0) {
            hasher.update(buffer.data(), got);
            writeAll(out.get(), buffer.data(), got, backupPath);
            copied += got;
        }
        if (std::ferror(image.get()) || copied != static_cast<std::uint64_t>(st.st_size))
            throw SqlError(3013, "BACKUP DATABASE is terminating abnormally.");

        const Digest digest = hasher.final();
        if (std::fseek(out.get(), static_cast<long>(sizeof kMagic + pre.size()), SEEK_SET) != 0)
            throw writeFailed(backupPath, errno);
        writeAll(out.get(), digest.data(), digest.size(), backupPath);
        flushToDisk(out.get(), backupPath);
        out.reset();
        if (std::rename(temp.c_str(), backupPath.c_str()) != 0)
            throw cannotOpenDevice(backupPath, errno);
    } catch (...) {
        out.reset();
        std::remove(temp.c_str());
        throw;
    }
}

BackupHeader readBackupHeader(const std::string& backupPath)
{
    return scan(backupPath, nullptr, {});
}

BackupHeader extractBackupImage(const std::string& backupPath, const std::string& imagePath)
{
    File out(std::fopen(imagePath.c_str(), "wbx"));
    if (!out)
        throw SqlError(5133, "Directory lookup for the file \"" + imagePath
                                 + "\" failed with the operating system error " + osErrorText(errno) + ".");
    try {
        BackupHeader header = scan(backupPath, out.get(), imagePath);
        flushToDisk(out.get(), imagePath);
        return header;
    } catch (...) {
        out.reset();
        std::remove(imagePath.c_str());
        throw;
    }
}

}  // namespace sqlengine
