#pragma once
// The connection log written on a thread of its own, over a connection of its own: the
// sockets keep being served while a group of rows goes to disk.
#include "dataaccess/Connection.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct LogWrite {
    QString sql;
    QString storedEvent;  // reported once the statement has run; may be empty
};

// Runs the writes in one transaction, so a burst costs one durable commit. When the group
// cannot be committed, each write is tried on its own rather than lost with the group.
// Answers which were stored.
std::vector<bool> RunLogWrites(dataaccess::Connection& connection,
                               const std::vector<LogWrite>& writes);

// What became of one batch.
struct LogOutcome {
    std::vector<QString> storedEvents;  // of the writes that ran, in their order
    std::optional<int> openClients;     // when a count was asked for and could be read
    QString countError;                 // when it could not
};

class LogWriter {
public:
    enum class Count { No, Yes };
    enum class Wait { No, Yes };

    // `finished` runs on the writer's thread after every batch: it only tells the owner that
    // an outcome waits to be taken.
    LogWriter(std::unique_ptr<dataaccess::Connection> connection, std::function<void()> finished);
    // Finishes the batch in hand first.
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // A batch is in hand, or its outcome has not been taken yet.
    bool Busy() const;
    // Hands a batch over; only while not Busy. With Count::Yes the distinct machines with an
    // open row are counted once the writes are stored.
    void Submit(std::vector<LogWrite> writes, Count count);
    // The outcome of the last batch, once; with Wait::Yes after the batch in hand is done.
    std::optional<LogOutcome> Take(Wait wait);

private:
    struct Batch {
        std::vector<LogWrite> writes;
        Count count = Count::No;
    };
    void Run();
    LogOutcome Perform(const Batch& batch);

    std::unique_ptr<dataaccess::Connection> connection_;
    std::function<void()> finished_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;  // a batch or the end
    std::condition_variable done_;  // an outcome
    std::optional<Batch> batch_;
    std::optional<LogOutcome> outcome_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once everything above exists
};
