#pragma once
// One client connection as a conversation over bytes, with no socket: bytes in, replies out
// through the transport. Prelogin, login, then batches until the client leaves.
#include "tdsserver/Backend.h"
#include "tdsserver/Packet.h"
#include "tdsserver/Prelogin.h"
#include "tdsserver/Cursors.h"
#include "tdsserver/Prepared.h"
#include "tdsserver/SessionOptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tds {

class Transport {
public:
    virtual ~Transport() = default;
    // The PRELOGIN answer to the client's encryption option; a transport without TLS has none.
    virtual Encryption negotiateEncryption(std::optional<Encryption> requested)
    {
        (void)requested;
        return Encryption::NotSupported;
    }
    // The PRELOGIN answer has been sent: a TLS handshake agreed on follows.
    virtual void preloginAnswered() {}
    // False when the peer is gone.
    virtual bool send(const Bytes& bytes) = 0;
    // Moves whatever input has arrived, without waiting, into the assembler (to see a cancel
    // while a batch runs).
    virtual void poll(MessageAssembler& input) = 0;
    // The peer closed the connection or it broke, as poll found.
    virtual bool closed() const { return false; }
};

struct ConnectionSettings {
    std::string serverName = "QMXCWSRV";
    std::size_t maxMessage = 16u << 20;
};

class Connection {
public:
    Connection(Backend& backend, Transport& transport, ConnectionSettings settings = {});
    ~Connection();

    // Takes received bytes and answers every whole message among them. False: close the
    // connection (a broken stream, a failed login, the peer gone).
    bool receive(const std::uint8_t* data, std::size_t n);
    bool loggedIn() const { return session_ != nullptr; }
    // Why the connection ended, for the log; empty while it goes on.
    const std::string& endReason() const { return endReason_; }

private:
    class Reply;
    enum class Phase { Prelogin, Login, Ready, Closed };

    bool handle(Message& message);
    bool prelogin(const Message& message);
    bool login(const Message& message);
    bool batch(const Message& message);
    bool transactionManager(const Message& message);
    bool rpc(const Message& message);
    bool sendReply(const std::function<void(TokenWriter&)>& write);
    bool attention();
    // Keeps the open transaction's descriptor and announces the change when tokens are given.
    void noteTransaction(TokenWriter* tokens, TransactionEvent event);
    bool end(const std::string& reason);

    Backend& backend_;
    Transport& transport_;
    ConnectionSettings settings_;
    MessageAssembler input_;
    PacketWriter output_;
    Phase phase_ = Phase::Prelogin;
    std::uint32_t version_ = 0x74000004;
    std::unique_ptr<BackendSession> session_;
    SessionOptions options_;
    PreparedStatements prepared_;
    ServerCursors cursors_;  // closed with the connection
    std::string endReason_;
    int attentionsAnswered_ = 0;         // attentions seen while a batch ran, answered by its reply
    std::uint64_t transaction_ = 0;      // descriptor of the open transaction, 0 when none
    std::uint64_t lastTransaction_ = 0;  // the last descriptor handed out
};

}  // namespace tds
