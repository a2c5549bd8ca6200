#include "tdsserver/Requests.h"

#include "tdsserver/Text.h"

namespace tds {

namespace {

constexpr std::uint16_t kTransactionDescriptorHeader = 2;

}  // namespace

std::uint64_t skipAllHeaders(ByteReader& r, std::uint32_t tdsVersion)
{
    if (tdsVersion < 0x72000000)
        return 0;
    const std::uint32_t total = r.u32le();
    if (total < 4 || total - 4 > r.remaining())
        throw WireError("headers longer than the message");
    ByteReader headers(r.view(total - 4), total - 4);
    std::uint64_t transaction = 0;
    while (!headers.atEnd()) {
        const std::uint32_t length = headers.u32le();
        if (length < 6 || length - 4 > headers.remaining())
            throw WireError("bad header length");
        const std::uint16_t type = headers.u16le();
        ByteReader data(headers.view(length - 6), length - 6);
        if (type == kTransactionDescriptorHeader)
            transaction = data.u64le();
    }
    return transaction;
}

TransactionManagerRequest parseTransactionManager(const Bytes& payload, std::uint32_t tdsVersion)
{
    ByteReader r(payload);
    skipAllHeaders(r, tdsVersion);
    TransactionManagerRequest request;
    request.type = r.u16le();
    switch (TransactionRequest(request.type)) {
    case TransactionRequest::Begin:
        r.u8();           // isolation level: the engine has its own
        r.skip(r.u8() * 2u);  // name
        break;
    case TransactionRequest::Commit:
    case TransactionRequest::Rollback:
        r.skip(r.u8() * 2u);  // name
        if (!r.atEnd())
            request.beginAnother = (r.u8() & 0x01) != 0;
        break;
    }
    return request;
}

SqlBatch parseSqlBatch(const Bytes& payload, std::uint32_t tdsVersion)
{
    ByteReader r(payload);
    SqlBatch batch;
    batch.transaction = skipAllHeaders(r, tdsVersion);
    const std::size_t size = r.remaining();
    if (size % 2)
        throw WireError("batch text of odd length");
    batch.text = utf8FromUcs2(r.view(size), size);
    return batch;
}

}  // namespace tds
