#include "accounts/ParallelDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr qint64 WindowSize = 32 * 1024;
constexpr int MaxThreads = 16;

struct TBlockJob {
    std::vector<unsigned char> Input;
    qint64 InputSize = 0;
    std::vector<unsigned char> Dictionary;  // the last 32 KiB of input before this block
    bool Last = false;
    std::vector<unsigned char> Output;
    qint64 OutputSize = 0;
    uLong Check = 0;  // Adler-32 of this block's input alone
    bool Done = false;
    bool Failed = false;
};

// Deflates one block as a piece of a raw deflate stream: byte-aligned at its end unless last.
bool DeflateBlock(z_stream& stream, TBlockJob& job)
{
    if (deflateReset(&stream) != Z_OK)
        return false;
    if (!job.Dictionary.empty()
        && deflateSetDictionary(&stream, job.Dictionary.data(), uInt(job.Dictionary.size()))
               != Z_OK)
        return false;
    job.Check = adler32_z(adler32_z(0, nullptr, 0), job.Input.data(), size_t(job.InputSize));
    const size_t bound = deflateBound(&stream, uLong(job.InputSize)) + 64;
    if (job.Output.size() < bound)
        job.Output.resize(bound);
    const int flush = job.Last ? Z_FINISH : Z_SYNC_FLUSH;
    stream.next_in = job.Input.data();
    stream.avail_in = uInt(job.InputSize);
    size_t produced = 0;
    for (;;) {
        stream.next_out = job.Output.data() + produced;
        stream.avail_out = uInt(job.Output.size() - produced);
        const int rc = deflate(&stream, flush);
        produced = job.Output.size() - stream.avail_out;
        if (rc == Z_STREAM_ERROR)
            return false;
        const bool finished
            = job.Last ? rc == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out > 0;
        if (finished)
            break;
        if (stream.avail_out == 0)
            job.Output.resize(job.Output.size() * 2);
    }
    job.OutputSize = qint64(produced);
    return true;
}

// A fixed set of threads, each with its own deflate state, taking blocks from one queue.
class TDeflatePool {
public:
    TDeflatePool(int threads, int level) : level_(level)
    {
        for (int i = 0; i < threads; ++i)
            threads_.emplace_back([this] { Work(); });
    }
    ~TDeflatePool()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            queue_.clear();
        }
        queued_.notify_all();
        for (auto& thread : threads_)
            thread.join();
    }
    TDeflatePool(const TDeflatePool&) = delete;
    TDeflatePool& operator=(const TDeflatePool&) = delete;

    void Submit(TBlockJob* job)
    {
        {
            std::lock_guard lock(mutex_);
            job->Done = false;
            job->Failed = false;
            queue_.push_back(job);
        }
        queued_.notify_one();
    }
    void WaitFor(const TBlockJob* job)
    {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [job] { return job->Done; });
    }

private:
    void Work()
    {
        z_stream stream {};
        const bool ready
            = deflateInit2(&stream, level_, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        for (;;) {
            TBlockJob* job = nullptr;
            {
                std::unique_lock lock(mutex_);
                queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_)
                    break;
                job = queue_.front();
                queue_.pop_front();
            }
            const bool ok = ready && DeflateBlock(stream, *job);
            {
                std::lock_guard lock(mutex_);
                job->Failed = !ok;
                job->Done = true;
            }
            finished_.notify_all();
        }
        if (ready)
            deflateEnd(&stream);
    }

    int level_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<TBlockJob*> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The two header bytes RFC 1950 gives for a 32 KiB window at this level.
QByteArray ZlibHeader(int level)
{
    const int cmf = 0x78;
    const int levelFlag = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    int flg = levelFlag << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    const char bytes[2] = {char(cmf), char(flg)};
    return QByteArray(bytes, 2);
}

QByteArray BigEndian32(uLong value)
{
    const char bytes[4] = {char((value >> 24) & 0xFF), char((value >> 16) & 0xFF),
                           char((value >> 8) & 0xFF), char(value & 0xFF)};
    return QByteArray(bytes, 4);
}

// The last 32 KiB of everything read so far: the previous tail followed by this block.
void KeepTail(std::vector<unsigned char>& tail, const TBlockJob& job)
{
    const qint64 fromBlock = std::min(job.InputSize, WindowSize);
    const qint64 fromTail = std::min<qint64>(qint64(tail.size()), WindowSize - fromBlock);
    tail.erase(tail.begin(), tail.end() - fromTail);
    tail.insert(tail.end(), job.Input.begin() + (job.InputSize - fromBlock),
                job.Input.begin() + job.InputSize);
}

int ThreadCount(const TDeflateOptions& options)
{
    const int wanted
        = options.Threads > 0 ? options.Threads : int(std::thread::hardware_concurrency());
    return std::clamp(wanted, 1, MaxThreads);
}

}  // namespace

qint64 DeflateParallel(const TReadFn& read, const TWriteFn& write, const TDeflateOptions& options,
                       const TProgressFn& progress, qint64 progressTotal, QString* error)
{
    const auto fail = [error](const char* reason) {
        if (error)
            *error = QString::fromLatin1(reason);
        return qint64(-1);
    };
    const int level = std::clamp(options.Level, 1, 9);
    const qint64 blockSize = std::max(options.BlockSize, WindowSize);
    const int threads = ThreadCount(options);
    const qint64 maxInFlight
        = threads * 2 + 1;  // enough to keep every thread busy while one is written

    const QByteArray header = ZlibHeader(level);
    if (!write(header.constData(), header.size()))
        return fail("cannot write the compressed data");

    std::vector<TBlockJob> jobs(static_cast<size_t>(maxInFlight));
    std::vector<unsigned char> tail;
    TDeflatePool pool(threads, level);
    qint64 consumed = 0;
    qint64 retiredInput = 0;
    qint64 submitted = 0;
    qint64 retired = 0;
    bool inputEnded = false;
    uLong check = adler32_z(0, nullptr, 0);
    while (!inputEnded || retired < submitted) {
        if (!inputEnded && submitted - retired < maxInFlight) {
            TBlockJob& job = jobs[size_t(submitted % maxInFlight)];
            job.Input.resize(size_t(blockSize));
            job.InputSize = ReadFull(read, job.Input.data(), blockSize);
            if (job.InputSize < 0)
                return fail("cannot read the data to compress");
            job.Last = job.InputSize < blockSize;
            job.Dictionary = tail;
            KeepTail(tail, job);
            consumed += job.InputSize;
            inputEnded = job.Last;
            pool.Submit(&job);
            ++submitted;
            continue;
        }
        TBlockJob& job = jobs[size_t(retired % maxInFlight)];
        pool.WaitFor(&job);
        if (job.Failed)
            return fail("the compressor failed");
        if (!write(reinterpret_cast<const char*>(job.Output.data()), job.OutputSize))
            return fail("cannot write the compressed data");
        check = adler32_combine(check, job.Check, z_off_t(job.InputSize));
        retiredInput += job.InputSize;
        ++retired;
        if (progress)
            progress(retiredInput, progressTotal);
    }
    const QByteArray trailer = BigEndian32(check);
    if (!write(trailer.constData(), trailer.size()))
        return fail("cannot write the compressed data");
    return consumed;
}
