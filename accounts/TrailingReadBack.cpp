#include "accounts/TrailingReadBack.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Written bytes gathered before they are made durable and read back: few syncs, and a short
// tail to check after the last write.
constexpr qint64 StretchBytes = 8 * 1024 * 1024;
constexpr qint64 PageBytes = 4096;

QString SystemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

qint64 ReadAtFromDisk(int fd, char* data, qint64 count, qint64 offset)
{
    for (;;) {
        const ssize_t got = ::pread(fd, data, size_t(count), off_t(offset));
        if (got >= 0 || errno != EINTR)
            return qint64(got);
    }
}

TTrailingReadBack::TTrailingReadBack(int fd, TCheckFn check, TReadAtFn readAt)
    : fd_(::fcntl(fd, F_DUPFD_CLOEXEC, 0)),
      check_(std::move(check)),
      readAt_(std::move(readAt))
{
    if (fd_ < 0) {
        error_ = SystemError("cannot read the file back");
        return;
    }
    thread_ = std::thread([this] { Work(); });
}

TTrailingReadBack::~TTrailingReadBack()
{
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
    if (fd_ >= 0)
        ::close(fd_);
}

void TTrailingReadBack::Written(qint64 size)
{
    {
        std::lock_guard lock(mutex_);
        written_ = size;
    }
    changed_.notify_all();
}

bool TTrailingReadBack::Finish(QString* error)
{
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
    if (!ok_ && error)
        *error = error_;
    return ok_;
}

void TTrailingReadBack::Work()
{
    const TReadFn read = [this](char* data, qint64 max) { return ReadNext(data, max); };
    QString reason;
    const bool ok = check_(read, &reason);
    std::lock_guard lock(mutex_);
    ok_ = ok;
    if (error_.isEmpty())
        error_ = reason;
}

qint64 TTrailingReadBack::ReadNext(char* data, qint64 max)
{
    while (readPosition_ == durable_) {
        if (!SyncWritten())
            return -1;
        if (readPosition_ == durable_)
            return 0;  // the writer has finished: the end of the file
    }
    const qint64 got = readAt_(fd_, data, std::min(max, durable_ - readPosition_), readPosition_);
    if (got <= 0) {
        std::lock_guard lock(mutex_);
        error_ = got < 0 ? SystemError("cannot read the file back")
                         : QStringLiteral("the file read back is shorter than was written");
        return -1;
    }
    readPosition_ += got;
    return got;
}

bool TTrailingReadBack::SyncWritten()
{
    qint64 target = 0;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] {
            return abandoned_ || finished_ || written_ - durable_ >= StretchBytes;
        });
        if (abandoned_)
            return false;
        // Whole pages only while the writer still appends to the last one.
        target = finished_ ? written_ : written_ / PageBytes * PageBytes;
    }
    if (target == durable_)
        return true;
    if (::fdatasync(fd_) != 0) {
        std::lock_guard lock(mutex_);
        error_ = SystemError("cannot make the file durable");
        return false;
    }
    // Clean now, so the kernel drops them and the reads below go to the disk.
    ::posix_fadvise(fd_, off_t(durable_), off_t(target - durable_), POSIX_FADV_DONTNEED);
    durable_ = target;
    return true;
}
