/*
 * Builds the endpoint from its settings: it works out a TLS identity first (making a self-signed
 * certificate when asked and none exists), turns the endpoint settings into listener settings, and
 * keeps the engine backend and the listener together in one Parts object. A certificate that
 * cannot be made or loaded does not stop construction; the listener then gets no TLS context and
 * the reason is kept for encryptionError(). start, error, listening and port all pass straight to
 * the listener.
 */
#include "tdsserver/Endpoint.h"

#include "tdsserver/EngineBackend.h"
#include "tdsserver/Listener.h"
#include "tdsserver/SelfSignedCertificate.h"
#include "tdsserver/TlsContext.h"

#include <filesystem>
#include <unistd.h>

namespace tds {

struct Endpoint::Parts {
    Parts(const std::string& dataDir, ListenerSettings settings, std::string tlsError)
        : backend(dataDir),
          listener(backend, std::move(settings)),
          encryptionError(std::move(tlsError))
    {
    }
    // Declared before the listener, so it is built first and outlives it; the listener is handed
    // this backend in its constructor.
    EngineBackend backend;
    Listener listener;
    std::string encryptionError;
};

namespace {

std::string hostName()
{
    char name[256] = {};
    // One byte is held back and the array starts zeroed, so the name stays terminated even when
    // gethostname truncates it; a failed call or an empty name gives "localhost".
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == 0)
        return "localhost";
    return name;
}

// The TLS identity of the settings, made first when asked; null with why when there is none.
std::shared_ptr<TlsContext> tlsContext(const EndpointSettings& settings, std::string* error)
{
    // Only when both files are empty is there no TLS and no error; a single file given still goes
    // on to load and can fail there.
    if (settings.certificateFile.empty() && settings.keyFile.empty())
        return nullptr;
    try {
        std::error_code ec;
        // With the error_code form, a path that cannot be checked counts as missing, so a
        // certificate is made for it.
        if (settings.makeMissingCertificate
            && !std::filesystem::exists(settings.certificateFile, ec))
            makeSelfSignedCertificate(settings.certificateFile, settings.keyFile, hostName());
        return TlsContext::load(settings.certificateFile, settings.keyFile);
    } catch (const TlsError& e) {
        *error = e.what();
        return nullptr;
    }
}

ListenerSettings listenerSettings(EndpointSettings settings, std::shared_ptr<TlsContext> tls)
{
    ListenerSettings out;
    out.address = std::move(settings.address);
    out.port = settings.port;
    out.allows = std::move(settings.allows);
    out.tls = std::move(tls);
    return out;
}

}  // namespace

Endpoint::Endpoint(const std::string& engineDataDir, EndpointSettings settings)
{
    std::string error;
    std::shared_ptr<TlsContext> tls = tlsContext(settings, &error);
    // The TLS context is worked out before the settings are moved into listenerSettings, which
    // takes them by value.
    parts_ = std::make_unique<Parts>(
        engineDataDir, listenerSettings(std::move(settings), std::move(tls)), std::move(error));
}

Endpoint::~Endpoint() = default;

bool Endpoint::start()
{
    return parts_->listener.start();
}

const std::string& Endpoint::error() const
{
    return parts_->listener.error();
}

bool Endpoint::listening() const
{
    return parts_->listener.listening();
}

std::uint16_t Endpoint::port() const
{
    return parts_->listener.port();
}

const std::string& Endpoint::encryptionError() const
{
    return parts_->encryptionError;
}

}  // namespace tds
