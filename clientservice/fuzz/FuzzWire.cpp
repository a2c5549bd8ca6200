// libFuzzer target over the client wire: the bytes of one connection, arriving in chunks whose
// sizes come from the input, are framed the way the service frames them and every record found
// is decoded. Checked: framing does not depend on how the bytes were cut, every record decodes,
// and decode -> encode -> decode gives the same record again.
#include "clientservice/RKSocket.h"
#include "clientservice/RecordFrame.h"

#include <QByteArray>
#include <QList>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>

namespace {

// A small cap makes the over-long record reachable from short inputs.
constexpr qsizetype kCap = 512;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "wire fuzz check failed: %s\n", what);
        std::abort();
    }
}

enum class StreamEnd { Drained, Dropped, Refused };

struct Framed {
    QList<QByteArray> records;
    StreamEnd end = StreamEnd::Drained;
};

// What the service does with the bytes of one connection, minus the socket: the buffer takes
// what fits, bytes that cannot start a record are dropped, an over-long record ends it.
Framed Frame(const QList<QByteArray>& chunks)
{
    Framed out;
    QByteArray buffer;
    for (const QByteArray& chunk : chunks) {
        qsizetype taken = 0;
        while (taken < chunk.size() || !buffer.isEmpty()) {
            const qsizetype room = kCap - buffer.size();
            const qsizetype take = std::min(room, chunk.size() - taken);
            buffer += chunk.mid(taken, take);
            taken += take;
            if (buffer.isEmpty())
                break;
            if (!CanStartRecord(buffer)) {
                out.end = StreamEnd::Dropped;
                return out;
            }
            const RecordFrame frame = FindRecord(buffer, kCap);
            if (frame.status == FrameStatus::Incomplete) {
                Require(buffer.size() < kCap, "a full buffer is never incomplete");
                Require(frame.length == 0, "an incomplete frame has no length");
                if (taken < chunk.size())
                    continue;
                break;
            }
            if (frame.status == FrameStatus::Bad) {
                out.end = StreamEnd::Refused;
                return out;
            }
            Require(frame.length > 0 && frame.length <= buffer.size() && frame.length <= kCap,
                    "a complete frame lies within the buffer and the cap");
            const QByteArray record = buffer.left(frame.length);
            Require(record.endsWith(QByteArray(FieldSep, FieldSepSize)),
                    "a record ends with the separator");
            out.records.append(record);
            buffer.remove(0, frame.length);
        }
    }
    return out;
}

bool SameRecord(const TSocketInfo& a, const TSocketInfo& b)
{
    return a.MsgType == b.MsgType && a.Param1 == b.Param1 && a.Param2 == b.Param2
           && a.DBPassword == b.DBPassword && a.DBName == b.DBName && a.AccName == b.AccName
           && a.LoginUser == b.LoginUser && a.Reserved1 == b.Reserved1
           && a.Reserved2 == b.Reserved2;
}

void CheckRoundTrip(const QByteArray& record)
{
    TSocketInfo first;
    Require(first.Decode(record) == DecodeResult::Decoded, "a framed record decodes");
    Require(GetMsgType(record) == first.MsgType, "the quick message type agrees");
    const QByteArray encoded = first.Encode();
    const RecordFrame frame = FindRecord(encoded, encoded.size());
    Require(frame.status == FrameStatus::Complete && frame.length == encoded.size(),
            "an encoded record is exactly one frame");
    Require(CanStartRecord(encoded), "an encoded record can start a stream");
    TSocketInfo second;
    Require(second.Decode(encoded) == DecodeResult::Decoded, "an encoded record decodes");
    Require(SameRecord(first, second), "decode -> encode -> decode keeps the record");
    Require(second.Encode() == encoded, "encoding is stable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    // Chunk sizes come from the end of the input, the stream's bytes from the front.
    QList<QByteArray> chunks;
    QByteArray whole;
    while (input.remaining_bytes() > 0) {
        const auto length = input.ConsumeIntegralInRange<std::size_t>(1, 300);
        const std::vector<char> bytes = input.ConsumeBytes<char>(length);
        chunks.append(QByteArray(bytes.data(), qsizetype(bytes.size())));
        whole += chunks.constLast();
    }

    const Framed chunked = Frame(chunks);
    const Framed atOnce = Frame({whole});
    // Dropping ends with what had arrived, so only streams that are not dropped compare.
    if (chunked.end != StreamEnd::Dropped && atOnce.end != StreamEnd::Dropped) {
        const qsizetype common = std::min(chunked.records.size(), atOnce.records.size());
        for (qsizetype i = 0; i < common; ++i)
            Require(chunked.records[i] == atOnce.records[i], "framing ignores how bytes arrive");
        if (chunked.end == atOnce.end)
            Require(chunked.records == atOnce.records, "the same stream gives the same records");
    }
    for (const QByteArray& record : chunked.records)
        CheckRoundTrip(record);

    // The decoder also meets texts no framing produced.
    TSocketInfo loose;
    if (loose.Decode(whole) == DecodeResult::Decoded)
        CheckRoundTrip(loose.Encode());
    GetMsgType(whole);
    return 0;
}
