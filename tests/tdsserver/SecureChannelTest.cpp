// TLS inside PRELOGIN as a TDS 7.x client drives it: an OpenSSL client over memory buffers
// sends its handshake in PRELOGIN packets, then records on the bare stream, for the whole
// connection or for the login packet only. Also the certificate made at first run.
#include "ClientBytes.h"
#include "tdsserver/SecureChannel.h"
#include "tdsserver/SelfSignedCertificate.h"
#include "tdsserver/TlsContext.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace tds;
using namespace tdstest;

namespace {

namespace fs = std::filesystem;

// Makes a fresh directory under the system temp path on construction and removes it, with all it
// holds, on destruction.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "tls-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the writable buffer and creates the directory, so path_
        // is the unique name it chose.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir()
    {
        // The error_code overload keeps remove_all from throwing out of a destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// One certificate for the whole file: making an RSA key takes a while.
std::shared_ptr<TlsContext> sharedContext()
{
    // Function-local statics are built once, on the first call. dir is declared first, so it
    // exists before the certificate is written into it and is destroyed after context.
    static TempDir dir;
    static std::shared_ptr<TlsContext> context = [] {
        makeSelfSignedCertificate(dir.file("c.crt"), dir.file("c.key"), "tests.local");
        return TlsContext::load(dir.file("c.crt"), dir.file("c.key"));
    }();
    return context;
}

Bytes drain(BIO* bio)
{
    // BIO_ctrl_pending gives the bytes waiting in the memory BIO, and all of them are read in one
    // call. An empty BIO yields an empty result without a read.
    Bytes out(BIO_ctrl_pending(bio));
    if (!out.empty())
        BIO_read(bio, out.data(), int(out.size()));
    return out;
}

// The payloads of PRELOGIN packets, the last marked end-of-message.
Bytes unwrapPrelogin(const Bytes& wire)
{
    Bytes out;
    std::size_t at = 0;
    // Each packet's length, read big-endian from bytes 2 and 3, counts its header too, so the
    // payload runs from kPacketHeaderSize to length. Bytes 0x01, 0x2C give a 300-byte packet.
    while (at < wire.size()) {
        EXPECT_EQ(wire[at], std::uint8_t(PacketType::Prelogin));
        const std::size_t length = std::size_t(wire[at + 2]) << 8 | wire[at + 3];
        // Only the packet that ends exactly at the end of wire may carry the end-of-message flag,
        // and that packet must carry it.
        const bool last = at + length == wire.size();
        EXPECT_EQ((wire[at + 1] & kStatusEndOfMessage) != 0, last);
        out.insert(out.end(), wire.begin() + std::ptrdiff_t(at + kPacketHeaderSize),
                   wire.begin() + std::ptrdiff_t(at + length));
        at += length;
    }
    return out;
}

class TlsClient {
public:
    // ssl_ is made from context_ in the initializer list, which relies on context_ being declared
    // before ssl_.
    TlsClient() : context_(SSL_CTX_new(TLS_client_method())), ssl_(SSL_new(context_))
    {
        in_ = BIO_new(BIO_s_mem());
        out_ = BIO_new(BIO_s_mem());
        // in_ carries what the server sent, for the client to read, and out_ collects what the
        // client writes. SSL_set_bio hands both to ssl_, so SSL_free releases them with it.
        SSL_set_bio(ssl_, in_, out_);
        SSL_set_connect_state(ssl_);
    }
    ~TlsClient()
    {
        SSL_free(ssl_);
        SSL_CTX_free(context_);
    }

    // Takes the server's handshake bytes and answers with the client's next flight.
    Bytes step(const Bytes& fromServer)
    {
        BIO_write(in_, fromServer.data(), int(fromServer.size()));
        // The return value is not checked here: progress shows only in the bytes drained from out_
        // and in connected().
        SSL_do_handshake(ssl_);
        return drain(out_);
    }
    bool connected() const { return SSL_is_init_finished(ssl_) == 1; }

    Bytes seal(const Bytes& plain)
    {
        SSL_write(ssl_, plain.data(), int(plain.size()));
        return drain(out_);
    }
    Bytes open(const Bytes& wire)
    {
        BIO_write(in_, wire.data(), int(wire.size()));
        // One SSL_read returns the plaintext of at most one record. A failed or empty read leaves
        // n at or below zero, giving an empty result that callers use as their stop signal.
        Bytes out(65536);
        const int n = SSL_read(ssl_, out.data(), int(out.size()));
        out.resize(std::size_t(std::max(n, 0)));
        return out;
    }

private:
    SSL_CTX* context_;
    SSL* ssl_;
    BIO* in_;
    BIO* out_;
};

// Runs the handshake through the channel, as PRELOGIN packets both ways.
void handshake(SecureChannel& channel, TlsClient& client)
{
    // An empty first step makes the client write its opening flight.
    Bytes toServer = client.step({});
    // Each client flight goes to the channel in a PRELOGIN packet, and the channel's answer comes
    // back in PRELOGIN packets that are unwrapped for the client. Eight rounds bound a handshake
    // that never finishes.
    for (int flights = 0; flights < 8 && !client.connected(); ++flights) {
        const Bytes packet = frame(PacketType::Prelogin, toServer);
        Bytes plain, wire;
        ASSERT_TRUE(channel.fromWire(packet.data(), packet.size(), plain, wire)) << channel.fault();
        EXPECT_TRUE(plain.empty());
        toServer = client.step(unwrapPrelogin(wire));
    }
    ASSERT_TRUE(client.connected());
    // Once connected, the client must have nothing left unsent, so the channel has seen every
    // handshake byte.
    EXPECT_TRUE(toServer.empty());
}

Bytes loginPacket()
{
    LoginFields fields;
    // A password that is not ASCII, so the login carries more than ASCII text.
    fields.password = "秘密";
    return frame(PacketType::Login7, login7Payload(fields));
}

Bytes concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(SecureChannel, AnswersTheClientsEncryptionOptionAsSqlServerDoes)
{
    struct Case {
        std::optional<Encryption> requested;
        bool certificate;
        Encryption answer;
    };
    const Case cases[] = {
        {Encryption::Off, true, Encryption::Off},  // the login alone encrypted
        {Encryption::On, true, Encryption::On},    // the whole connection
        {Encryption::Required, true, Encryption::On},
        {Encryption::NotSupported, true, Encryption::NotSupported},
        {std::nullopt, true, Encryption::NotSupported},
        {Encryption::Off, false, Encryption::NotSupported},
        {Encryption::On, false, Encryption::NotSupported},
    };
    // Where no option was requested, the failure message prints 9 in its place.
    for (const Case& c : cases)
        EXPECT_EQ(answerEncryption(c.requested, c.certificate), c.answer)
            << int(c.requested.value_or(Encryption(9))) << " " << c.certificate;
}

TEST(SecureChannel, EncryptsTheWholeConnectionWhenTheClientAsks)
{
    // negotiate, then start, then the handshake: each test that encrypts keeps this order.
    SecureChannel channel(sharedContext());
    ASSERT_EQ(channel.negotiate(Encryption::On), Encryption::On);
    channel.start();
    TlsClient client;
    handshake(channel, client);
    ASSERT_TRUE(channel.encrypting());

    // The login arrives in records cut anywhere; the connection reads it whole.
    const Bytes login = loginPacket();
    const Bytes sealed = client.seal(login);
    Bytes plain, wire;
    // Seven-byte slices cut TLS records across calls, so the channel has to keep partial records
    // between them and still yield the whole login.
    for (std::size_t at = 0; at < sealed.size(); at += 7)
        ASSERT_TRUE(channel.fromWire(sealed.data() + at,
                                     std::min<std::size_t>(7, sealed.size() - at), plain, wire));
    EXPECT_EQ(plain, login);
    EXPECT_TRUE(wire.empty());

    const Bytes reply = frame(PacketType::Reply, Bytes(40000, 0x5A));
    Bytes out;
    ASSERT_TRUE(channel.toWire(reply, out));
    // The reply's first 64 bytes must appear nowhere in the output, so the reply did not go out in
    // clear.
    EXPECT_EQ(std::search(out.begin(), out.end(), reply.begin(), reply.begin() + 64), out.end());
    Bytes opened;
    // Forty thousand payload bytes exceed the 16384-byte plaintext limit of one TLS record. open
    // is therefore called again with no new bytes until it returns empty.
    for (Bytes part = client.open(out); !part.empty(); part = client.open({}))
        opened.insert(opened.end(), part.begin(), part.end());
    EXPECT_EQ(opened, reply);
}

TEST(SecureChannel, EncryptsOnlyTheLoginPacketWhenEncryptionIsOff)
{
    SecureChannel channel(sharedContext());
    ASSERT_EQ(channel.negotiate(Encryption::Off), Encryption::Off);
    channel.start();
    TlsClient client;
    handshake(channel, client);
    EXPECT_FALSE(channel.encrypting());

    // Two records for one packet, and a clear batch right behind them.
    const Bytes login = loginPacket();
    // Splitting at byte 50 makes the login arrive as two records.
    const Bytes firstHalf(login.begin(), login.begin() + 50),
        secondHalf(login.begin() + 50, login.end());
    const Bytes batch = frame(PacketType::SqlBatch, sqlBatchPayload("select 1"));
    const Bytes firstRecord = client.seal(firstHalf);
    const Bytes sent = concat(concat(firstRecord, client.seal(secondHalf)), batch);
    // A 32-byte run from inside the login must not appear anywhere in what is sent.
    EXPECT_EQ(std::search(sent.begin(), sent.end(), login.begin() + 8, login.begin() + 40),
              sent.end());
    Bytes plain, wire;
    // Everything goes in one call: the channel must decrypt the two records, then pass the clear
    // batch behind them through.
    ASSERT_TRUE(channel.fromWire(sent.data(), sent.size(), plain, wire)) << channel.fault();
    EXPECT_EQ(plain, concat(login, batch));

    const Bytes reply = frame(PacketType::Reply, Bytes(100, 1));
    Bytes out;
    ASSERT_TRUE(channel.toWire(reply, out));
    // With encryption off, replies after the login pass out unchanged.
    EXPECT_EQ(out, reply);
}

TEST(SecureChannel, RefusesWhatIsNotAHandshake)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"a login in clear", loginPacket()},
        {"a packet shorter than its header", Bytes {0x12, 0x01, 0x00, 0x04, 0, 0, 1, 0}},
        {"garbage in a prelogin packet", frame(PacketType::Prelogin, Bytes(300, 0x16))},
    };
    for (const Case& c : cases) {
        // A fresh channel for each case, because after a refusal the channel also refuses to
        // write, as the last check shows.
        SecureChannel channel(sharedContext());
        channel.negotiate(Encryption::On);
        channel.start();
        Bytes plain, wire;
        EXPECT_FALSE(channel.fromWire(c.bytes.data(), c.bytes.size(), plain, wire)) << c.what;
        EXPECT_FALSE(channel.fault().empty()) << c.what;
        EXPECT_TRUE(plain.empty()) << c.what;
        Bytes out;
        EXPECT_FALSE(channel.toWire(Bytes {1, 2, 3}, out)) << c.what;
    }
}

TEST(SecureChannel, StaysClearWithoutACertificateOrWhenTheClientCannotEncrypt)
{
    // With no context there is nothing to encrypt with, so negotiate answers NotSupported whatever
    // is asked.
    SecureChannel none(nullptr);
    EXPECT_EQ(none.negotiate(Encryption::On), Encryption::NotSupported);
    SecureChannel declined(sharedContext());
    EXPECT_EQ(declined.negotiate(Encryption::NotSupported), Encryption::NotSupported);
    for (SecureChannel* channel : {&none, &declined}) {
        channel->start();
        const Bytes login = loginPacket();
        Bytes plain, wire;
        // After start, both channels pass the login through unchanged in both directions.
        ASSERT_TRUE(channel->fromWire(login.data(), login.size(), plain, wire));
        EXPECT_EQ(plain, login);
        Bytes out;
        ASSERT_TRUE(channel->toWire(login, out));
        EXPECT_EQ(out, login);
    }
}

TEST(SelfSignedCertificate, IsMadeWithAnOwnerOnlyKeyAndLoads)
{
    TempDir dir;
    makeSelfSignedCertificate(dir.file("a.crt"), dir.file("a.key"), "host");
    struct stat key {};
    ASSERT_EQ(stat(dir.file("a.key").c_str(), &key), 0);
    // No group or other permission bits may be set on the key file.
    EXPECT_EQ(key.st_mode & 0077, 0u);
    EXPECT_NO_THROW(TlsContext::load(dir.file("a.crt"), dir.file("a.key")));
    // No file named after the key with .part added may be left behind.
    EXPECT_FALSE(fs::exists(dir.file("a.key.part")));

    // A second pair supplies a key that does not belong to a.crt.
    makeSelfSignedCertificate(dir.file("b.crt"), dir.file("b.key"), "host");
    std::ofstream(dir.file("junk.pem")) << "not a certificate\n";
    struct Case {
        const char* what;
        std::string certificate, key;
    };
    const Case cases[] = {
        {"a key of another certificate", dir.file("a.crt"), dir.file("b.key")},
        {"a missing file", dir.file("none.crt"), dir.file("a.key")},
        {"a file that is not PEM", dir.file("junk.pem"), dir.file("a.key")},
    };
    for (const Case& c : cases)
        EXPECT_THROW(TlsContext::load(c.certificate, c.key), TlsError) << c.what;
}
