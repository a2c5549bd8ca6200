/*
 * Inflates a zlib stream in three steps: it checks the two-byte header by hand, runs zlib in raw
 * mode on the body, and reads the big-endian Adler-32 trailer itself. Output fills 256 KiB chunks,
 * and each full chunk, and the last, goes to TChecksumWriter. The writer's thread checksums and
 * writes each chunk and then returns it to the free list. TakeFree blocks while all chunks are in
 * flight, which limits how far inflating runs ahead of writing.
 */
#include "accounts/CheckedInflate.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr qint64 InputChunkSize = 256 * 1024;
constexpr qint64 OutputChunkSize = 256 * 1024;
// At most eight chunks, 2 MiB of output, wait between inflating and writing.
constexpr int OutputChunkCount = 8;

struct TChunk {
    std::vector<unsigned char> Data;
    qint64 Size = 0;
};

// Takes filled chunks in order, checksums and writes them on its own thread, and hands the
// chunks back for reuse.
class TChecksumWriter {
public:
    // chunks_ is sized once and never resized, so the pointers in free_ and full_ stay valid.
    // write_ is a reference, so the caller's function must outlive the writer.
    explicit TChecksumWriter(const TWriteFn& write) : write_(write), chunks_(OutputChunkCount)
    {
        for (auto& chunk : chunks_) {
            chunk.Data.resize(size_t(OutputChunkSize));
            free_.push_back(&chunk);
        }
        thread_ = std::thread([this] { Work(); });
    }
    // On an early return from InflateExact the worker still drains the queue, but skips writing
    // and only recycles the chunks.
    ~TChecksumWriter()
    {
        {
            std::lock_guard lock(mutex_);
            failed_ = true;  // abandoned: what is still queued need not be written
        }
        Stop();
    }
    TChecksumWriter(const TChecksumWriter&) = delete;
    TChecksumWriter& operator=(const TChecksumWriter&) = delete;

    TChunk* TakeFree()
    {
        std::unique_lock lock(mutex_);
        // Blocks until the worker returns a chunk, which is what bounds the data in flight.
        changed_.wait(lock, [this] { return !free_.empty(); });
        TChunk* chunk = free_.front();
        free_.pop_front();
        return chunk;
    }
    void Hand(TChunk* chunk)
    {
        {
            std::lock_guard lock(mutex_);
            full_.push_back(chunk);
        }
        changed_.notify_all();
    }
    bool Failed()
    {
        std::lock_guard lock(mutex_);
        return failed_;
    }
    // Waits until everything handed over is written; false when a write failed.
    bool Finish(uLong& check)
    {
        // Once Stop has joined the thread, check_ and failed_ can be read without the lock.
        Stop();
        check = check_;
        return !failed_;
    }

private:
    void Stop()
    {
        if (!thread_.joinable())
            return;
        {
            std::lock_guard lock(mutex_);
            // closing_ lets the worker return only after full_ is empty, so every chunk handed
            // over is still taken.
            closing_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void Work()
    {
        for (;;) {
            TChunk* chunk = nullptr;
            bool failed = false;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return closing_ || !full_.empty(); });
                if (full_.empty())
                    return;
                chunk = full_.front();
                full_.pop_front();
                failed = failed_;
            }
            // After a failure the chunks are only recycled, never written, so a producer waiting
            // in TakeFree is still woken.
            if (!failed) {
                check_ = adler32_z(check_, chunk->Data.data(), size_t(chunk->Size));
                failed = !write_(reinterpret_cast<const char*>(chunk->Data.data()), chunk->Size);
            }
            {
                std::lock_guard lock(mutex_);
                failed_ = failed_ || failed;
                free_.push_back(chunk);
            }
            changed_.notify_all();
        }
    }

    const TWriteFn& write_;
    std::vector<TChunk> chunks_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TChunk*> free_;
    std::deque<TChunk*> full_;
    bool closing_ = false;
    bool failed_ = false;
    uLong check_ = adler32_z(0, nullptr, 0);
    std::thread thread_;
};

class TRawInflater {
public:
    // Negative window bits make zlib inflate raw deflate data with no header or trailer, which is
    // why both are handled here.
    TRawInflater() { ready_ = inflateInit2(&stream_, -15) == Z_OK; }
    ~TRawInflater()
    {
        if (ready_)
            inflateEnd(&stream_);
    }
    TRawInflater(const TRawInflater&) = delete;
    TRawInflater& operator=(const TRawInflater&) = delete;
    bool Ready() const { return ready_; }
    z_stream& Stream() { return stream_; }

private:
    z_stream stream_ {};
    bool ready_ = false;
};

// RFC 1950 header: deflate, window of at most 32 KiB, valid check bits, no preset dictionary.
bool IsZlibHeader(const unsigned char* header)
{
    return (header[0] & 0x0F) == 8 && (header[0] >> 4) <= 7
           && ((header[0] << 8) | header[1]) % 31 == 0 && (header[1] & 0x20) == 0;
}

}  // namespace

bool InflateExact(const TReadFn& read, const TWriteFn& write, qint64 expectedSize,
                  const TProgressFn& progress, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QString cutShort = QStringLiteral("the compressed data ends early");
    unsigned char header[2];
    const qint64 headerBytes = ReadFull(read, header, 2);
    if (headerBytes < 0)
        return fail(QStringLiteral("cannot read the compressed data"));
    if (headerBytes < 2)
        return fail(cutShort);
    if (!IsZlibHeader(header))
        return fail(QStringLiteral("the compressed data is not a zlib stream"));

    TRawInflater inflater;
    if (!inflater.Ready())
        return fail(QStringLiteral("cannot start the decompressor"));
    z_stream& stream = inflater.Stream();
    std::vector<unsigned char> input(static_cast<size_t>(InputChunkSize));
    TChecksumWriter writer(write);
    TChunk* chunk = writer.TakeFree();
    qint64 produced = 0;
    for (bool ended = false; !ended;) {
        // New input is read only when zlib has used all of the last; a read of zero before the
        // stream's end means the data was cut short.
        if (stream.avail_in == 0) {
            const qint64 got = read(reinterpret_cast<char*>(input.data()), InputChunkSize);
            if (got < 0)
                return fail(QStringLiteral("cannot read the compressed data"));
            if (got == 0)
                return fail(cutShort);
            stream.next_in = input.data();
            stream.avail_in = uInt(got);
        }
        stream.next_out = chunk->Data.data() + chunk->Size;
        stream.avail_out = uInt(OutputChunkSize - chunk->Size);
        const int rc = inflate(&stream, Z_NO_FLUSH);
        // Size is recomputed from what zlib left free, so it also counts bytes from earlier calls
        // into the same chunk.
        chunk->Size = OutputChunkSize - stream.avail_out;
        // Z_BUF_ERROR only says no progress was possible in this call, for example with a full
        // chunk, so the loop goes on.
        if (rc == Z_STREAM_END)
            ended = true;
        else if (rc != Z_OK && rc != Z_BUF_ERROR)
            return fail(QStringLiteral("the compressed data is damaged (%1)")
                            .arg(QString::fromLatin1(stream.msg ? stream.msg : "inflate error")));
        // Checked before the chunk is handed over, so a stream longer than its size field stops
        // early: with 100 bytes expected, a chunk reaching 120 fails at once.
        if (produced + chunk->Size > expectedSize)
            return fail(QStringLiteral("the compressed data holds more than the %1 bytes its size "
                                       "field gives")
                            .arg(expectedSize));
        // A partly filled chunk stays here and goes on filling on the next call.
        if (chunk->Size == OutputChunkSize || ended) {
            produced += chunk->Size;
            writer.Hand(chunk);
            // This sees failures of earlier chunks; the one just handed over may fail later, and
            // that shows up in Finish.
            if (writer.Failed())
                return fail(QStringLiteral("cannot write the decompressed data"));
            if (progress)
                progress(produced, expectedSize);
            if (!ended) {
                chunk = writer.TakeFree();
                chunk->Size = 0;
            }
        }
    }
    uLong check = 0;
    // Waits for every queued chunk to be written before the checksum and totals are used.
    if (!writer.Finish(check))
        return fail(QStringLiteral("cannot write the decompressed data"));
    if (produced != expectedSize)
        return fail(QStringLiteral("the compressed data gives %1 bytes, not the %2 its size field "
                                   "gives")
                        .arg(produced)
                        .arg(expectedSize));

    unsigned char trailer[4];
    // Trailer bytes may already sit in the input after the stream's end: with two left there, two
    // are copied and two more are read. Anything past the four bytes is ignored.
    const qint64 fromInput = std::min<qint64>(stream.avail_in, 4);
    std::copy_n(stream.next_in, fromInput, trailer);
    const qint64 rest = ReadFull(read, trailer + fromInput, 4 - fromInput);
    if (rest < 0)
        return fail(QStringLiteral("cannot read the compressed data"));
    if (fromInput + rest < 4)
        return fail(cutShort);
    const uLong stored = (uLong(trailer[0]) << 24) | (uLong(trailer[1]) << 16)
                         | (uLong(trailer[2]) << 8) | uLong(trailer[3]);
    if (stored != check)
        return fail(QStringLiteral("the compressed data is damaged (checksum mismatch)"));
    return true;
}
