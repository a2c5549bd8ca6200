#include "clientservice/LogWriter.h"

#include "clientservice/ClientLogSql.h"

#include <utility>

std::vector<bool> RunLogWrites(dataaccess::Connection& connection,
                               const std::vector<LogWrite>& writes)
{
    std::vector<bool> stored(writes.size(), false);
    const auto runEach = [&] {
        for (std::size_t i = 0; i < writes.size(); ++i)
            stored[i] = ExecuteQuietly(&connection, writes[i].sql);
    };
    if (writes.size() == 1) {
        runEach();
        return stored;
    }
    try {
        connection.beginTransaction();
    } catch (const std::exception&) {
        runEach();
        return stored;
    }
    runEach();
    try {
        connection.commit();
        return stored;
    } catch (const std::exception&) {
        try {
            connection.rollback();
        } catch (const std::exception&) {
        }
    }
    runEach();
    return stored;
}

LogWriter::LogWriter(std::unique_ptr<dataaccess::Connection> connection,
                     std::function<void()> finished)
    : connection_(std::move(connection)),
      finished_(std::move(finished)),
      thread_([this] { Run(); })
{
}

LogWriter::~LogWriter()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

bool LogWriter::Busy() const
{
    const std::lock_guard lock(mutex_);
    return running_ || batch_ || outcome_;
}

void LogWriter::Submit(std::vector<LogWrite> writes, Count count)
{
    {
        const std::lock_guard lock(mutex_);
        batch_ = Batch {std::move(writes), count};
    }
    wake_.notify_one();
}

std::optional<LogOutcome> LogWriter::Take(Wait wait)
{
    std::unique_lock lock(mutex_);
    if (wait == Wait::Yes)
        done_.wait(lock, [this] { return !running_ && !batch_; });
    return std::exchange(outcome_, std::nullopt);
}

void LogWriter::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || batch_; });
        if (!batch_)
            return;
        Batch batch = std::move(*batch_);
        batch_.reset();
        running_ = true;
        lock.unlock();
        LogOutcome outcome = Perform(batch);
        lock.lock();
        outcome_ = std::move(outcome);
        running_ = false;
        done_.notify_all();
        lock.unlock();
        finished_();
        lock.lock();
    }
}

LogOutcome LogWriter::Perform(const Batch& batch)
{
    LogOutcome outcome;
    const std::vector<bool> stored = RunLogWrites(*connection_, batch.writes);
    for (std::size_t i = 0; i < batch.writes.size(); ++i) {
        if (stored[i] && !batch.writes[i].storedEvent.isEmpty())
            outcome.storedEvents.push_back(batch.writes[i].storedEvent);
    }
    if (batch.count == Count::No)
        return outcome;
    try {
        outcome.openClients = CountOpenClients(*connection_);
    } catch (const dataaccess::DbError& e) {
        outcome.countError = e.text();
    } catch (const std::exception& e) {
        outcome.countError = QString::fromUtf8(e.what());
    }
    return outcome;
}
