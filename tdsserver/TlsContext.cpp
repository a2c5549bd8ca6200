/*
 * Builds the OpenSSL server context for the endpoint and turns OpenSSL's error queue into
 * exception text. TlsContext owns the SSL_CTX and frees it in its destructor.
 */
#include "tdsserver/TlsContext.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace tds {

std::string takeTlsErrors()
{
    std::string text;
    // ERR_get_error returns 0 once the queue is empty, which ends the loop; each code becomes one
    // entry, joined by semicolons.
    while (const unsigned long code = ERR_get_error()) {
        char line[256];
        ERR_error_string_n(code, line, sizeof line);
        if (!text.empty())
            text += "; ";
        text += line;
    }
    return text.empty() ? "unknown TLS error" : text;
}

std::shared_ptr<TlsContext> TlsContext::load(const std::string& certificateFile,
                                             const std::string& keyFile)
{
    // Emptied first so that the text of a later failure holds only this load's errors.
    ERR_clear_error();
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context)
        throw TlsError(takeTlsErrors());
    // Wrapped before any step can throw, so a failed load still frees the context through the
    // destructor.
    std::shared_ptr<TlsContext> out(new TlsContext(context));
    // TDS 7.x carries the handshake inside PRELOGIN, where its clients expect TLS 1.2 at most;
    // without tickets nothing follows the handshake that a login-only client would not read.
    SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(context, SSL_OP_NO_TICKET | SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    if (SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) != 1)
        throw TlsError("certificate " + certificateFile + ": " + takeTlsErrors());
    if (SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        throw TlsError("key " + keyFile + ": " + takeTlsErrors());
    if (SSL_CTX_check_private_key(context) != 1)
        throw TlsError("key " + keyFile + " does not match certificate " + certificateFile);
    return out;
}

TlsContext::~TlsContext()
{
    SSL_CTX_free(context_);
}

}  // namespace tds
