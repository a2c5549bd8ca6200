/*
 * Writes and reads the backup file. Its layout is an 8-byte magic, a little-endian preamble
 * (version, header length, six length-prefixed strings, image length), an 8-byte checksum, then
 * the raw image. Writing streams the image through a Hasher into a randomly named sibling file,
 * patches the digest in afterwards, then fsyncs the file and renames it over the target; on any
 * failure the sibling is removed. Reading always starts with openBackup, which checks the magic,
 * the version and that the lengths add up to the file size, and leaves the position at the image.
 * copyImage then rehashes preamble plus image and can copy the image out, editing its SQLite
 * header for WAL. The magic is outside the checksum.
 */
#include "sqlengine/BackupFile.h"
#include "sqlengine/Errors.h"

#include "sqlengine/Engine.h"
#include "sqlengine/ImageChecksum.h"
#include "sqlengine/Progress.h"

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
// image length N, checksum over everything after the magic except the checksum itself, image.
// Version 1 carried a BLAKE2b digest that cost more than the copy itself; it is refused.
constexpr char kMagic[8] = {'Q', 'M', 'X', 'S', 'Q', 'L', 'B', 'K'};
// Only files carrying exactly this version open; openBackup refuses any other number.
constexpr std::uint32_t kVersion = 2;
// Checked before the header buffer is allocated, so a damaged length field cannot ask for a huge
// string.
constexpr std::uint32_t kMaxHeader = 64 * 1024;
// Eight bytes: the 64-bit ImageChecksum value, stored low byte first.
constexpr std::size_t kDigestSize = 8;
// Buffer size for both directions; a 600 KiB image moves as 256 KiB, 256 KiB and 88 KiB.
constexpr std::size_t kChunk = 256 * 1024;
// Written data is handed to the disk in steps of this size while the copy goes on, so that
// the closing fsync finds little left to do.
constexpr std::uint64_t kWritebackStep = 8 * 1024 * 1024;

using Digest = std::array<unsigned char, kDigestSize>;

// Ignore checks only the checksum; PrepareForRestore also validates and edits the image's first
// SQLite page.
enum class ImageHeaderUse { Ignore, PrepareForRestore };

SqlError cannotOpenDevice(const std::string& path, int error)
{
    return sqlError(Err::BackupDeviceOpen, {path, osErrorText(error)});
}

SqlError writeFailed(const std::string& path, int error)
{
    return sqlError(Err::BackupWrite, {path, osErrorText(error)});
}

SqlError malformed(const std::string& path)
{
    return sqlError(Err::MalformedBackup, {path});
}

// Little-endian, low byte first: 0x01020304 appends 04 03 02 01, which readLE reads back.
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

// Most significant byte first; used only for SQLite header fields, which the SQLite format stores
// big-endian.
std::uint64_t readBE(const unsigned char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

std::uint64_t readLE(const unsigned char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Each string becomes a 4-byte length followed by its bytes, in the fixed order decodeHeader
// mirrors; six empty strings still take 24 bytes.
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

// Fails when a length runs past the end or bytes remain after the sixth string, so the header must
// be consumed exactly; pos never exceeds the size, so the subtractions cannot wrap.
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

// final() spreads the 64-bit checksum into 8 bytes, low byte first, so it compares byte for byte
// with the stored digest.
class Hasher {
public:
    void update(const void* data, std::size_t size) { sum_.update(data, size); }
    Digest final() const
    {
        Digest d {};
        const std::uint64_t v = sum_.value();
        for (std::size_t i = 0; i < d.size(); ++i)
            d[i] = static_cast<unsigned char>(v >> (8 * i));
        return d;
    }

private:
    ImageChecksum sum_;
};

// Appends the tag and 12 hex digits from 6 random bytes, giving "<path>.part-<hex>", so writers to
// the same target get distinct names; a failed sodium_init is reported as out of memory.
std::string uniqueSibling(const std::string& path, const char* tag)
{
    if (sodium_init() < 0)
        throw sqlError(Err::OutOfMemory);
    unsigned char r[6];
    randombytes_buf(r, sizeof r);
    char hex[sizeof r * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, r, sizeof r);
    return path + "." + tag + "-" + hex;
}

// Owns one descriptor and closes it unless negative, so a failed open can be wrapped before it is
// checked; copying is deleted to keep a single closer.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads exactly `size` bytes unless the file ends first; false then or on a read error. From
// `offset` when given, else from the file's position, which then moves on.
bool readFully(int fd, void* data, std::size_t size, std::int64_t offset = -1)
{
    auto p = static_cast<char*>(data);
    while (size > 0) {
        // pread leaves the file position alone, so offset reads can serve an ImageReader without
        // disturbing sequential reads.
        const ssize_t got
            = offset < 0 ? ::read(fd, p, size) : ::pread(fd, p, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before `size` bytes arrived.
        if (got <= 0)
            return false;
        p += got;
        size -= static_cast<std::size_t>(got);
        if (offset >= 0)
            offset += got;
    }
    return true;
}

// Retries partial writes and EINTR; any other error throws a write error naming `path`, which
// callers set to the file the user knows.
void writeFully(int fd, const void* data, std::size_t size, const std::string& path)
{
    auto p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = ::write(fd, p, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            throw writeFailed(path, errno);
        p += put;
        size -= static_cast<std::size_t>(put);
    }
}

// An opened backup whose magic, header and lengths are checked; the file position is at the image.
struct OpenedBackup {
    // Held through a pointer because Descriptor cannot be copied or moved, which keeps
    // OpenedBackup returnable by value with the descriptor still open.
    std::unique_ptr<Descriptor> fd;
    BackupHeader header;
    // Rebuilt from the bytes read, so the checksum is recomputed over exactly what lies between
    // magic and digest.
    std::string preamble;
    std::uint64_t imageLength = 0;
    Digest expected {};
};

// The 16 fixed bytes are magic, version and header length; after the header come the 8-byte image
// length and the 8-byte digest. A file with H = 30 and N = 4096 must therefore be exactly 16 + 30
// + 16 + 4096 = 4158 bytes.
OpenedBackup openBackup(const std::string& path)
{
    OpenedBackup b;
    b.fd = std::make_unique<Descriptor>(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const int fd = b.fd->get();
    if (fd < 0)
        throw cannotOpenDevice(path, errno);
    struct stat st {};
    // Rejects directories and other non-regular files; a directory is reported through EISDIR,
    // which osErrorText words as access denied.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw cannotOpenDevice(path, S_ISDIR(st.st_mode) ? EISDIR : errno);
    const std::uint64_t fileSize = static_cast<std::uint64_t>(st.st_size);

    unsigned char fixed[16];
    if (!readFully(fd, fixed, sizeof fixed) || std::memcmp(fixed, kMagic, sizeof kMagic) != 0
        || readLE(fixed + 8, 4) != kVersion)
        throw malformed(path);
    const std::uint64_t headerLength = readLE(fixed + 12, 4);
    // Checked before reading, so a short file fails here rather than on a read.
    if (headerLength > kMaxHeader || fileSize < 16 + headerLength + 8 + kDigestSize)
        throw malformed(path);

    std::string header(headerLength, '\0');
    unsigned char tail[8 + kDigestSize];
    if (!readFully(fd, header.data(), header.size()) || !readFully(fd, tail, sizeof tail))
        throw malformed(path);
    b.imageLength = readLE(tail, 8);
    // Any bytes missing or left over after the image make the file malformed, whatever its
    // checksum.
    if (b.imageLength != fileSize - (16 + headerLength + 8 + kDigestSize)
        || !decodeHeader(header, b.header))
        throw malformed(path);
    b.preamble = preamble(header, b.imageLength);
    std::memcpy(b.expected.data(), tail + 8, kDigestSize);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return b;
}

// What a restore needs of the image beyond its checksum: a SQLite file whose length fits its
// page size and, where the header records it, its page count. Marks it for WAL on the way,
// as files made by createDatabase are.
bool prepareImageHeader(unsigned char* page, std::size_t available, std::uint64_t imageLength)
{
    // Sixteen bytes including the terminating NUL, which the SQLite header also contains.
    static const char kSqliteMagic[16] = "SQLite format 3";
    if (available < 100 || std::memcmp(page, kSqliteMagic, sizeof kSqliteMagic) != 0)
        return false;
    const auto be32 = [page](int at) { return static_cast<std::uint32_t>(readBE(page + at, 4)); };
    // A two-byte field cannot hold 65536, so the format writes it as 1.
    std::uint64_t pageSize = readBE(page + 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    // A power of two from 512 to 65536, and a whole number of pages: a 10240-byte image with
    // 4096-byte pages is refused.
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0
        || imageLength % pageSize != 0)
        return false;
    // The page count at offset 28 is used only when the change counter at 24 equals the
    // version-valid-for number at 92, and only when nonzero; with 4096-byte pages an 8192-byte
    // image must record 2.
    if (be32(24) == be32(92) && be32(28) != 0 && be32(28) != imageLength / pageSize)
        return false;
    page[18] = 2;  // write and read format 2: WAL
    page[19] = 2;
    return true;
}

// Hashes the image while copying it to `out` (when given), in one pass with large buffers.
// Throws 3241 when the image is short, fails its checksum or is no SQLite file.
void copyImage(OpenedBackup& in, const std::string& path, int out, const std::string& outPath,
               ImageHeaderUse use)
{
    if (use == ImageHeaderUse::PrepareForRestore && in.imageLength == 0)
        throw malformed(path);  // a database file always has its first page
    Hasher hasher;
    hasher.update(in.preamble.data(), in.preamble.size());
    std::vector<unsigned char> buffer(kChunk);
    std::uint64_t done = 0, handedToDisk = 0;
    while (done < in.imageLength) {
        const std::size_t want
            = static_cast<std::size_t>(std::min<std::uint64_t>(in.imageLength - done, kChunk));
        // A file that ends early is malformed, not an I/O error.
        if (!readFully(in.fd->get(), buffer.data(), want))
            throw malformed(path);
        hasher.update(buffer.data(), want);
        // Runs after hashing, so the checksum covers the bytes as stored, and before writing, so
        // the copy gets the WAL marking.
        if (done == 0 && use == ImageHeaderUse::PrepareForRestore
            && !prepareImageHeader(buffer.data(), want, in.imageLength))
            throw malformed(path);
        done += want;
        reportProgress(done, in.imageLength);
        // A checking pass with no output stops here.
        if (out < 0)
            continue;
        writeFully(out, buffer.data(), want, outPath);
        // Every 8 MiB, asynchronous writeback is started for the range written since the last
        // step, without waiting for it.
        if (done - handedToDisk >= kWritebackStep) {
            ::sync_file_range(out, static_cast<off_t>(handedToDisk),
                              static_cast<off_t>(done - handedToDisk), SYNC_FILE_RANGE_WRITE);
            handedToDisk = done;
        }
    }
    const Digest digest = hasher.final();
    // The digest is known only after the last chunk, so a damaged image is reported after it has
    // been written out; callers delete that output.
    if (sodium_memcmp(digest.data(), in.expected.data(), kDigestSize) != 0)
        throw malformed(path);
}

}  // namespace

// Unlisted errors keep the local errno number and its strerror text.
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

// The message carries the path, the raw errno number and its worded text.
SqlError physicalFileError(const std::string& path, int error)
{
    return sqlError(Err::PhysicalFileOpen, {path, std::to_string(error), osErrorText(error)});
}

// The image length comes from fstat at open, so the backup covers that many bytes; reads go by
// offset, and a file that shrinks meanwhile fails the read with BackupFailed.
void writeBackupFile(const std::string& backupPath, const BackupHeader& header,
                     const std::string& imagePath)
{
    Descriptor image(::open(imagePath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (image.get() < 0 || ::fstat(image.get(), &st) != 0)
        throw sqlError(Err::BackupFailed, {"BACKUP DATABASE"});
    ::posix_fadvise(image.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    writeBackupFile(backupPath, header, static_cast<std::uint64_t>(st.st_size),
                    [&image](void* data, std::size_t size, std::uint64_t offset) {
                        return readFully(image.get(), data, size,
                                         static_cast<std::int64_t>(offset));
                    });
}

// The zero placeholder holds the digest's place, since the digest is known only after the image
// has been hashed; pwrite later writes it at offset 8 plus the preamble size.
void writeBackupFile(const std::string& backupPath, const BackupHeader& header,
                     std::uint64_t imageLength, const ImageReader& read)
{
    const std::string temp = uniqueSibling(backupPath, "part");
    Descriptor out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    // O_EXCL refuses an existing temporary; the error names backupPath, the name the user gave.
    if (out.get() < 0)
        throw cannotOpenDevice(backupPath, errno);
    try {
        const std::string pre = preamble(encodeHeader(header), imageLength);
        Hasher hasher;
        hasher.update(pre.data(), pre.size());
        const Digest placeholder {};
        writeFully(out.get(), kMagic, sizeof kMagic, backupPath);
        writeFully(out.get(), pre.data(), pre.size(), backupPath);
        writeFully(out.get(), placeholder.data(), placeholder.size(), backupPath);
        // Converts image offsets into file offsets for sync_file_range.
        const off_t imageStart = static_cast<off_t>(sizeof kMagic + pre.size() + kDigestSize);

        std::vector<char> buffer(kChunk);
        std::uint64_t copied = 0, handedToDisk = 0;
        while (copied < imageLength) {
            const std::size_t want
                = static_cast<std::size_t>(std::min<std::uint64_t>(imageLength - copied, kChunk));
            if (!read(buffer.data(), want, copied))
                throw sqlError(Err::BackupFailed, {"BACKUP DATABASE"});
            hasher.update(buffer.data(), want);
            writeFully(out.get(), buffer.data(), want, backupPath);
            copied += want;
            if (copied - handedToDisk >= kWritebackStep) {
                ::sync_file_range(out.get(), imageStart + static_cast<off_t>(handedToDisk),
                                  static_cast<off_t>(copied - handedToDisk), SYNC_FILE_RANGE_WRITE);
                handedToDisk = copied;
            }
            reportProgress(copied, imageLength);
        }

        const Digest digest = hasher.final();
        const off_t digestAt = static_cast<off_t>(sizeof kMagic + pre.size());
        if (::pwrite(out.get(), digest.data(), digest.size(), digestAt)
            != static_cast<ssize_t>(digest.size()))
            throw writeFailed(backupPath, errno);
        // The rename runs only after the data has been flushed, so backupPath does not name an
        // unflushed file.
        if (::fsync(out.get()) != 0)
            throw writeFailed(backupPath, errno);
        // rename replaces any existing file at backupPath in one step.
        if (std::rename(temp.c_str(), backupPath.c_str()) != 0)
            throw cannotOpenDevice(backupPath, errno);
    } catch (...) {
        // Covers every failure, including read, hashing and rename errors, before rethrowing.
        std::remove(temp.c_str());
        throw;
    }
}

BackupHeader readBackupHeader(const std::string& backupPath)
{
    OpenedBackup in = openBackup(backupPath);
    // The header is returned only after the whole image passes its checksum.
    copyImage(in, backupPath, -1, {}, ImageHeaderUse::Ignore);
    return in.header;
}

BackupHeader readBackupLayout(const std::string& backupPath)
{
    // No image bytes are read, so damaged content passes here.
    return openBackup(backupPath).header;
}

BackupHeader extractBackupImage(const std::string& backupPath, const std::string& imagePath)
{
    OpenedBackup in = openBackup(backupPath);
    // O_EXCL leaves an existing file untouched and fails instead, reported as a lookup error on
    // imagePath.
    Descriptor out(::open(imagePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.get() < 0)
        throw sqlError(Err::DirectoryLookup, {imagePath, osErrorText(errno)});
    try {
        copyImage(in, backupPath, out.get(), imagePath, ImageHeaderUse::PrepareForRestore);
        // A new file: its data and length are all that must reach the disk.
        if (::fdatasync(out.get()) != 0)
            throw writeFailed(imagePath, errno);
        return in.header;
    } catch (...) {
        // Also runs when the checksum fails at the end, deleting the fully written but rejected
        // image.
        std::remove(imagePath.c_str());
        throw;
    }
}

}  // namespace sqlengine
