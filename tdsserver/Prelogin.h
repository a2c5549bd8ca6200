#pragma once
// PRELOGIN: the client's options (version, encryption, instance, thread id, MARS) and the
// server's answer.
#include "tdsserver/Bytes.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tds {

enum class Encryption : std::uint8_t { Off = 0, On = 1, NotSupported = 2, Required = 3 };

struct PreloginRequest {
    std::optional<Encryption> encryption;
    std::string instance;
    bool mars = false;
};

// WireError on a malformed option table (offsets and lengths outside the payload).
PreloginRequest parsePrelogin(const Bytes& payload);

struct PreloginReply {
    Encryption encryption = Encryption::NotSupported;
    bool instanceMatches = true;
};

Bytes writePrelogin(const PreloginReply& reply);

}  // namespace tds
