#pragma once
// The endpoint as the program starts it: the embedded engine's instance behind a listening
// port. All the rest of the folder stays inside.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tds {

struct EndpointSettings {
    std::string address;  // empty: every address
    std::uint16_t port = 1433;
    // Whether a client address may connect; unset: everyone.
    std::function<bool(const std::string& address)> allows;
    // The TLS identity offered in PRELOGIN (PEM files); empty: none, clients stay clear.
    std::string certificateFile;
    std::string keyFile;
    // Made (self-signed) when the certificate file does not exist.
    bool makeMissingCertificate = false;
};

class Endpoint {
public:
    Endpoint(const std::string& engineDataDir, EndpointSettings settings);
    ~Endpoint();
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    // False with error() saying why (the port in use, ...).
    bool start();
    const std::string& error() const;
    bool listening() const;
    std::uint16_t port() const;
    // Why clients cannot encrypt (the certificate could not be made or loaded); empty when
    // they can or none is configured.
    const std::string& encryptionError() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace tds
