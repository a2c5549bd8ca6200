// libFuzzer target over the endpoint's reading side: the bytes of one connection, cut into
// chunks whose sizes come from the input, go through the packet assembler and a whole
// connection (prelogin, login, batches, transaction requests, attention) against a backend
// that accepts any login; every message is also handed to each request parser and to the
// type and value reader; and the same chunks are a client's side of a TLS handshake. Checked:
// framing does not depend on how the bytes were cut, and no reader reads outside its message
// (the sanitizers watch that).
#include "tdsserver/Connection.h"
#include "tdsserver/Login7.h"
#include "tdsserver/Prelogin.h"
#include "tdsserver/Requests.h"
#include "tdsserver/SecureChannel.h"
#include "tdsserver/SelfSignedCertificate.h"
#include "tdsserver/TlsContext.h"
#include "tdsserver/Types.h"

#include "tdsserver/fuzz/FuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace tds;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "tds fuzz check failed: %s\n", what);
        std::abort();
    }
}

// Echoes the batch as a result set, so that the token writer sees what came in.
class EchoSession : public BackendSession {
public:
    void run(const std::string& batch, BatchSink& sink) override
    {
        ColumnType text;
        text.kind = Kind::NVarChar;
        text.length = 4000;
        ColumnType number;
        number.kind = Kind::Decimal;
        number.precision = 38;
        number.scale = 4;
        sink.resultSet({{"text", text, true, {}}, {"n", number, true, {}}});
        if (batch.size() <= 4000)
            sink.row({batch, batch});
        sink.row({std::monostate {}, std::int64_t(batch.size())});
        if (batch.size() % 3 == 0)
            sink.message({50000, 1, 16, batch.substr(0, 100), {}, 1});
        sink.statementDone(2, batch.size() % 3 == 0);
    }
    void call(const RpcCall& call, BatchSink& sink) override
    {
        for (const RpcParameter& p : call.parameters) {
            if (p.output)
                sink.outputParameter(p.name, {p.name, p.type, true, {}}, p.value);
        }
        sink.returnStatus(int(call.parameters.size()));
        sink.done(DoneKind::DoneProc, std::nullopt, false);
    }
    std::string database() const override { return "master"; }
    void begin() override {}
    void commit() override {}
    void rollback() override {}
};

class AnyLogin : public Backend {
public:
    std::unique_ptr<BackendSession> open(const std::string&, const std::string&,
                                         const std::string&) override
    {
        return std::make_unique<EchoSession>();
    }
};

class NullTransport : public Transport {
public:
    bool send(const Bytes&) override { return true; }
    void poll(MessageAssembler&) override {}
};

std::vector<Message> Messages(const std::vector<Bytes>& chunks)
{
    MessageAssembler a(1 << 16);
    std::vector<Message> out;
    for (const Bytes& chunk : chunks) {
        a.feed(chunk.data(), chunk.size());
        Message m;
        Parse p;
        while ((p = a.next(&m)) == Parse::Complete)
            out.push_back(m);
        if (p == Parse::Bad)
            break;
    }
    return out;
}

void ReadEveryWay(const Message& m)
{
    for (const std::uint32_t version : {kTds71, kTds74}) {
        try {
            parsePrelogin(m.payload);
        } catch (const WireError&) {
        }
        try {
            parseLogin7(m.payload);
        } catch (const WireError&) {
        }
        try {
            parseSqlBatch(m.payload, version);
        } catch (const WireError&) {
        }
        try {
            parseTransactionManager(m.payload, version);
        } catch (const WireError&) {
        }
        try {
            parseRpc(m.payload, version);
        } catch (const WireError&) {
        }
        try {
            ByteReader r(m.payload);
            while (!r.atEnd()) {
                const ColumnType t = readTypeInfo(r, version);
                readValue(r, t);
            }
        } catch (const WireError&) {
        }
    }
}

// One certificate for the whole run, in a folder of its own.
std::shared_ptr<TlsContext> Identity()
{
    static const std::shared_ptr<TlsContext> context = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "fuzz-tds-XXXXXX").string();
        Require(mkdtemp(dir.data()) != nullptr, "a temporary folder");
        makeSelfSignedCertificate(dir + "/c.crt", dir + "/c.key", "fuzz");
        auto loaded = TlsContext::load(dir + "/c.crt", dir + "/c.key");
        std::filesystem::remove_all(dir);
        return loaded;
    }();
    return context;
}

// The same bytes as a client's side of the TLS handshake in PRELOGIN packets, for the whole
// connection or for the login alone.
void ThroughTls(const std::vector<Bytes>& chunks, Encryption requested)
{
    SecureChannel channel(Identity());
    channel.negotiate(requested);
    channel.start();
    for (const Bytes& chunk : chunks) {
        Bytes plain, wire;
        if (!channel.fromWire(chunk.data(), chunk.size(), plain, wire))
            break;
        // No input made up without the keys completes a handshake.
        Require(plain.empty(), "nothing reaches the connection before the handshake is done");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tdsfuzz::FuzzInput input(data, size);
    std::vector<Bytes> chunks;
    Bytes whole;
    while (input.remainingBytes() > 0) {
        const std::size_t length = input.sizeInRange(1, 600);
        const std::vector<std::uint8_t> bytes = input.bytes(length);
        chunks.push_back(bytes);
        whole.insert(whole.end(), bytes.begin(), bytes.end());
    }
    const std::vector<Message> chunked = Messages(chunks);
    const std::vector<Message> atOnce = Messages({whole});
    Require(chunked.size() == atOnce.size(), "the same messages however the bytes are cut");
    for (std::size_t i = 0; i < chunked.size(); ++i) {
        Require(chunked[i].payload == atOnce[i].payload && chunked[i].type == atOnce[i].type,
                "the same message however the bytes are cut");
        ReadEveryWay(chunked[i]);
    }

    AnyLogin backend;
    NullTransport transport;
    Connection connection(backend, transport);
    for (const Bytes& chunk : chunks) {
        if (!connection.receive(chunk.data(), chunk.size()))
            break;
    }
    ThroughTls(chunks, whole.size() % 2 == 0 ? Encryption::On : Encryption::Off);
    return 0;
}
