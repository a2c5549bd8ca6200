#pragma once
// Reads a file back while it is still being written, on a thread of its own: each stretch
// written so far is made durable, dropped from the page cache and read again, so what is
// checked is what reached the disk, and little of the check is left once the last write is
// done.
#include "accounts/StreamIo.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Reads up to count bytes at offset of an open file: the count read, -1 on failure.
using TReadAtFn = std::function<qint64(int fd, char* data, qint64 count, qint64 offset)>;
qint64 ReadAtFromDisk(int fd, char* data, qint64 count, qint64 offset);

class TTrailingReadBack {
public:
    // Takes the file's bytes from its start through the read function it is handed (which
    // answers 0 only at the end of the file); false with the reason when they are not right.
    using TCheckFn = std::function<bool(const TReadFn& read, QString* error)>;

    // fd is duplicated: the writer may close its own descriptor before Finish.
    TTrailingReadBack(int fd, TCheckFn check, TReadAtFn readAt = ReadAtFromDisk);
    ~TTrailingReadBack();
    TTrailingReadBack(const TTrailingReadBack&) = delete;
    TTrailingReadBack& operator=(const TTrailingReadBack&) = delete;

    // The file now holds this many bytes from its start.
    void Written(qint64 size);
    // Nothing more will be written: waits until the whole file has been read back and checked.
    bool Finish(QString* error);

private:
    void Work();
    qint64 ReadNext(char* data, qint64 max);
    // Makes what is written durable and drops it from the cache; false on failure.
    bool SyncWritten();

    int fd_;
    TCheckFn check_;
    TReadAtFn readAt_;
    std::mutex mutex_;
    std::condition_variable changed_;
    qint64 written_ = 0;
    bool finished_ = false;  // by the writer
    bool abandoned_ = false;
    qint64 durable_ = 0;  // read-back thread only from here on
    qint64 readPosition_ = 0;
    bool ok_ = false;
    QString error_;
    std::thread thread_;
};
