// Real clients with TLS inside PRELOGIN: FreeTDS tsql, pymssql and the FreeTDS ODBC driver
// asking for encryption, by default (the login alone encrypted) and not at all. A relay
// between client and endpoint keeps what the client sent, to look for the password in it.
#include "LiveClients.h"
#include "tdsserver/EngineBackend.h"
#include "tdsserver/Listener.h"
#include "tdsserver/Login7.h"
#include "tdsserver/SelfSignedCertificate.h"
#include "tdsserver/Text.h"
#include "tdsserver/TlsContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace tdstest;

namespace {

// The password mixes ASCII and non-ASCII characters, so carriesPassword has to go through the
// UTF-8 to UCS-2 conversion to find it.
const char* const kPassword = "Tls密码#2";

// Opens a TCP socket on 127.0.0.1. When listening is true it binds and listens with a backlog of
// 4, and port 0 lets the system choose a port; otherwise it connects to port. It returns -1 after
// closing the socket when bind, listen or connect fails.
int loopbackSocket(std::uint16_t port, bool listening)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = listening ? ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
                                    && ::listen(fd, 4) == 0
                              : ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Passes one connection through to the endpoint, keeping the client's bytes.
class Relay {
public:
    // The listener gets a system-chosen port, which getsockname reads back for port(). The thread
    // starts last, once port_ is set.
    explicit Relay(std::uint16_t target) : listener_(loopbackSocket(0, true))
    {
        sockaddr_in a {};
        socklen_t size = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this, target] { pass(target); });
    }
    // Shutting down the listening socket lets an accept that is still waiting return with an
    // error, so the thread can be joined before the socket is closed.
    ~Relay()
    {
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }
    // What the client sent, once it has gone.
    const tds::Bytes& fromClient()
    {
        // Joining first means the relay thread has finished writing fromClient_ before it is read.
        // The call blocks until either side closes the connection or 30 seconds pass with no
        // traffic.
        if (thread_.joinable())
            thread_.join();
        return fromClient_;
    }

private:
    void pass(std::uint16_t target)
    {
        // Accepts one connection only, so each Relay carries a single client session.
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0)
            return;
        const int server = loopbackSocket(target, false);
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        std::uint8_t buffer[16384];
        // Ends when the endpoint cannot be reached, when poll times out after 30 s of silence or
        // fails, or when either side closes. Client bytes are read first whenever the client
        // socket has an event.
        while (server >= 0 && ::poll(fds, 2, 30000) > 0) {
            const bool fromClient = fds[0].revents != 0;
            const ssize_t n = ::recv(fromClient ? client : server, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            if (fromClient)
                fromClient_.insert(fromClient_.end(), buffer, buffer + n);
            ::send(fromClient ? server : client, buffer, std::size_t(n), MSG_NOSIGNAL);
        }
        ::close(client);
        if (server >= 0)
            ::close(server);
    }

    int listener_;
    std::uint16_t port_ = 0;
    std::thread thread_;
    tds::Bytes fromClient_;
};

// Shares one engine, certificate and two listeners across every test in the suite. plain_ has no
// TLS and encrypting_ offers TLS. There is one FreeTDS configuration file for each encryption
// level.
class EncryptedClients : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = makeTempDir();
        const std::string data = dir_ + "/data";
        makeAccountSet(data, kPassword);
        // backend_ must exist before startListener, which dereferences it.
        backend_ = new tds::EngineBackend(data);
        tds::makeSelfSignedCertificate(dir_ + "/tds.crt", dir_ + "/tds.key", "localhost");
        plain_ = startListener(nullptr);
        encrypting_ = startListener(tds::TlsContext::load(dir_ + "/tds.crt", dir_ + "/tds.key"));
        // Writes request.conf, require.conf and off.conf. Each one fixes TDS 7.4 and UTF-8, and
        // only the encryption line differs.
        for (const char* level : {"request", "require", "off"})
            std::ofstream(conf(level))
                << "[global]\n\ttds version = 7.4\n\tclient charset = UTF-8\n"
                << "\tencryption = " << level << "\n";
        // Child processes started through run inherit this variable.
        setenv("TDS_TEST_PASSWORD", kPassword, 1);
    }

    static void TearDownTestSuite()
    {
        // The listeners are deleted before the backend because each one was built on a reference
        // to *backend_.
        delete encrypting_;
        delete plain_;
        delete backend_;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    static tds::Listener* startListener(std::shared_ptr<tds::TlsContext> tls)
    {
        tds::ListenerSettings settings;
        settings.address = "127.0.0.1";
        // Port 0 lets the system pick a free port, which listener->port() reports later.
        settings.port = 0;
        settings.tls = std::move(tls);
        auto* listener = new tds::Listener(*backend_, settings);
        // EXPECT rather than ASSERT, since a fatal assertion cannot return from a function that
        // returns a value. A failed start still gives back the listener.
        EXPECT_TRUE(listener->start()) << listener->error();
        return listener;
    }

    static std::string conf(const std::string& level) { return dir_ + "/" + level + ".conf"; }

    // FreeTDS's settings come from the test's folder, never from /etc.
    static Outcome tsql(const std::string& level, std::uint16_t port, const std::string& input)
    {
        const std::string file = dir_ + "/input.sql";
        // tsql reads the query from standard input, then runs it on "go" and quits on "exit".
        std::ofstream(file) << input << "\ngo\nexit\n";
        return run("FREETDSCONF=" + conf(level) + " tsql -H 127.0.0.1 -p " + std::to_string(port)
                   + " -U sa -P '" + kPassword + "' -D acct < " + file);
    }

    static Outcome python(const std::string& level, const std::string& testCase)
    {
        // The same level reaches both drivers: FREETDSCONF for pymssql, and the Encryption option
        // for ODBC. The client connects straight to encrypting_, with no relay.
        return run("FREETDSCONF=" + conf(level) + " TDS_TEST_ODBC_OPTIONS='Encryption=" + level
                   + "' " + "/usr/bin/python3 -B " QMX_SOURCE_DIR "/tests/tdsserver/clients.py "
                   + testCase + " " + std::to_string(encrypting_->port()));
    }

    // The password as LOGIN7 carries it, scrambled but not encrypted.
    static bool carriesPassword(const tds::Bytes& bytes)
    {
        // Builds the LOGIN7 form of the password (UCS-2, then scrambled) and searches for it as a
        // contiguous run in the captured bytes.
        const tds::Bytes password = tds::obfuscatePassword(tds::ucs2FromUtf8(kPassword));
        return std::search(bytes.begin(), bytes.end(), password.begin(), password.end())
               != bytes.end();
    }

    static std::string dir_;
    static tds::EngineBackend* backend_;
    static tds::Listener* plain_;
    static tds::Listener* encrypting_;
};

std::string EncryptedClients::dir_;
tds::EngineBackend* EncryptedClients::backend_ = nullptr;
tds::Listener* EncryptedClients::plain_ = nullptr;
tds::Listener* EncryptedClients::encrypting_ = nullptr;

const char* const kQuery = "select name, wide from kemu where code = '1001'";

}  // namespace

TEST_F(EncryptedClients, TsqlHidesItsPasswordWhateverItAsks)
{
    struct Case {
        const char* level;
        bool passwordInClear;
    };
    // "request" leaves encryption off after the login, "require" keeps it on throughout.
    for (const Case& c : {Case {"request", false}, Case {"require", false}, Case {"off", true}}) {
        // A fresh relay per case, since each one passes a single connection.
        Relay relay(encrypting_->port());
        const Outcome r = tsql(c.level, relay.port(), kQuery);
        // The row's values must come back at every level, which shows the session worked before
        // the wire is checked.
        EXPECT_NE(r.output.find("库存现金\t現金𠀀"), std::string::npos) << c.level << "\n"
                                                                        << r.output;
        const tds::Bytes& sent = relay.fromClient();
        EXPECT_EQ(carriesPassword(sent), c.passwordInClear) << c.level;
        const std::string text(sent.begin(), sent.end());
        // The query travels as UCS-2, so its bytes are searched for inside the raw capture held as
        // a std::string.
        const std::string query = [] {
            const tds::Bytes q = tds::ucs2FromUtf8("kemu where code");
            return std::string(q.begin(), q.end());
        }();
        // With "request" only the login is encrypted, so the query text shows in the clear. The
        // same holds for "off". Only with "require" is the query hidden.
        EXPECT_EQ(text.find(query) != std::string::npos, std::string(c.level) != "require")
            << c.level;
    }
}

TEST_F(EncryptedClients, AClientThatRequiresEncryptionRefusesAServerWithoutIt)
{
    // plain_ cannot offer TLS. A client at "require" must get no rows, while "request" falls back
    // to a clear session and gets the row.
    const Outcome refused = tsql("require", plain_->port(), kQuery);
    EXPECT_EQ(refused.output.find("库存现金"), std::string::npos) << refused.output;
    const Outcome clear = tsql("request", plain_->port(), kQuery);
    EXPECT_NE(clear.output.find("库存现金\t現金𠀀"), std::string::npos) << clear.output;
}

TEST_F(EncryptedClients, PythonDriversOverTls)
{
    // Three levels times four cases make twelve runs, and each must exit with status 0.
    for (const char* level : {"require", "request", "off"}) {
        for (const char* testCase :
             {"pymssql:chinese", "odbc:chinese", "pymssql:params", "odbc:params"}) {
            const Outcome r = python(level, testCase);
            EXPECT_EQ(r.status, 0) << level << " " << testCase << "\n" << r.output;
        }
    }
}

TEST_F(EncryptedClients, TediousOverTls)
{
    if (!tediousInstalled())
        GTEST_SKIP() << "tedious is not installed: node and npm ci in tests/tdsserver/tedious "
                        "(tools/install-deps.sh)";
    // One connection through the relay: neither the password nor a query in the clear.
    Relay relay(encrypting_->port());
    // The relay passes one connection only, so only this run is checked on the wire. The "params"
    // run below connects to the endpoint directly.
    Outcome r = tedious("chinese", relay.port(), "TDS_TEST_ENCRYPT=1");
    EXPECT_EQ(r.status, 0) << r.output;
    const tds::Bytes& sent = relay.fromClient();
    EXPECT_FALSE(carriesPassword(sent));
    const tds::Bytes query = tds::ucs2FromUtf8("from kemu");
    EXPECT_EQ(std::search(sent.begin(), sent.end(), query.begin(), query.end()), sent.end());
    r = tedious("params", encrypting_->port(), "TDS_TEST_ENCRYPT=1");
    EXPECT_EQ(r.status, 0) << r.output;
}
