#pragma once
// The endpoint's TLS identity: an OpenSSL server context over a certificate and its key. TDS
// 7.x clients meet it inside PRELOGIN, where SQL Server speaks TLS 1.2 at most.
#include <memory>
#include <stdexcept>
#include <string>

struct ssl_ctx_st;

namespace tds {

// A certificate or key that cannot be made or loaded; the text carries OpenSSL's reason.
class TlsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TlsContext {
public:
    // TlsError when a file cannot be read, is not PEM, or the key does not match.
    static std::shared_ptr<TlsContext> load(const std::string& certificateFile,
                                            const std::string& keyFile);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    ssl_ctx_st* native() const { return context_; }

private:
    explicit TlsContext(ssl_ctx_st* context) : context_(context) {}
    ssl_ctx_st* context_;
};

// OpenSSL's queued errors as one line, the queue emptied.
std::string takeTlsErrors();

}  // namespace tds
