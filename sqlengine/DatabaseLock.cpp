#include "sqlengine/DatabaseLock.h"
#include "sqlengine/Errors.h"

#include "sqlengine/BackupFile.h"
#include "sqlengine/Engine.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sqlengine {
namespace {

constexpr auto kUseLockWait = std::chrono::seconds(10);
constexpr auto kUseLockPoll = std::chrono::milliseconds(20);

int openSideFile(const std::string& path)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A drop may unlink the side file while we wait on it; a lock on the old inode guards nothing.
bool stillNamedBy(int fd, const std::string& path)
{
    struct stat held {
    }, named {};
    if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0)
        return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

enum class LockResult { Locked, Busy, Replaced, Failed };

LockResult tryLock(int fd, int operation, const std::string& path)
{
    int rc;
    do {
        rc = ::flock(fd, operation | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return errno == EWOULDBLOCK ? LockResult::Busy : LockResult::Failed;
    return stillNamedBy(fd, path) ? LockResult::Locked : LockResult::Replaced;
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

SqlError cannotOpen(const std::string& path)
{
    return physicalFileError(path, errno);
}

}  // namespace

std::string lockPathFor(const std::string& mdfPath)
{
    return mdfPath + ".lock";
}

DatabaseUseLock::DatabaseUseLock(const std::string& mdfPath)
{
    // A database whose file is gone cannot be used; no side file is made for it.
    struct stat st {};
    if (::stat(mdfPath.c_str(), &st) != 0)
        throw cannotOpen(mdfPath);
    const std::string path = lockPathFor(mdfPath);
    const auto deadline = std::chrono::steady_clock::now() + kUseLockWait;
    for (;;) {
        if (fd_ < 0 && (fd_ = openSideFile(path)) < 0)
            throw cannotOpen(path);
        switch (tryLock(fd_, LOCK_SH, path)) {
        case LockResult::Locked:
            return;
        case LockResult::Replaced:
            closeFd(fd_);
            continue;
        case LockResult::Failed:
            closeFd(fd_);
            throw cannotOpen(path);
        case LockResult::Busy:
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            closeFd(fd_);
            throw sqlError(Err::DatabaseInTransition,
                           {std::filesystem::path(mdfPath).stem().string()});
        }
        std::this_thread::sleep_for(kUseLockPoll);
    }
}

DatabaseUseLock::~DatabaseUseLock()
{
    closeFd(fd_);
}

DatabaseUseLock::DatabaseUseLock(DatabaseUseLock&& other) noexcept : fd_(other.fd_)
{
    other.fd_ = -1;
}

DatabaseUseLock& DatabaseUseLock::operator=(DatabaseUseLock&& other) noexcept
{
    if (this != &other) {
        closeFd(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

DatabaseExclusiveLock::DatabaseExclusiveLock(const std::string& mdfPath)
    : path_(lockPathFor(mdfPath))
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        if ((fd_ = openSideFile(path_)) < 0) {
            folderGone_ = errno == ENOENT;
            if (folderGone_)
                return;
            throw cannotOpen(path_);
        }
        const LockResult result = tryLock(fd_, LOCK_EX, path_);
        if (result == LockResult::Locked)
            return;
        closeFd(fd_);
        if (result == LockResult::Failed)
            throw cannotOpen(path_);
        if (result == LockResult::Busy)
            return;
    }
}

DatabaseExclusiveLock::~DatabaseExclusiveLock()
{
    closeFd(fd_);
}

DatabaseExclusiveLock::DatabaseExclusiveLock(DatabaseExclusiveLock&& other) noexcept
    : fd_(other.fd_),
      folderGone_(other.folderGone_),
      path_(std::move(other.path_))
{
    other.fd_ = -1;
    other.folderGone_ = false;
}

DatabaseExclusiveLock& DatabaseExclusiveLock::operator=(DatabaseExclusiveLock&& other) noexcept
{
    if (this != &other) {
        closeFd(fd_);
        fd_ = other.fd_;
        folderGone_ = other.folderGone_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
        other.folderGone_ = false;
    }
    return *this;
}

void DatabaseExclusiveLock::removeSideFile()
{
    if (fd_ >= 0)
        ::unlink(path_.c_str());
}

}  // namespace sqlengine
