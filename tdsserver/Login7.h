#pragma once
// LOGIN7: the client's login record. Every offset and length is checked against the record
// before it is read.
#include "tdsserver/Bytes.h"

#include <cstdint>
#include <string>

namespace tds {

// TDS versions as LOGIN7 and LOGINACK carry them.
constexpr std::uint32_t kTds71 = 0x71000001;
constexpr std::uint32_t kTds72 = 0x72090002;
constexpr std::uint32_t kTds73 = 0x730B0003;
constexpr std::uint32_t kTds74 = 0x74000004;

struct Login7 {
    std::uint32_t tdsVersion = 0;
    std::uint32_t packetSize = 0;
    std::uint32_t clientPid = 0;
    std::string hostName, userName, password, appName, serverName, libraryName, language, database;
    bool integratedSecurity = false;
};

// WireError when the record is malformed.
Login7 parseLogin7(const Bytes& payload);

// The version both sides speak, never above 7.4; 0 for a client older than 7.1.
std::uint32_t negotiatedVersion(std::uint32_t clientVersion);

// The obfuscation LOGIN7 applies to passwords, both ways (for tests and clients).
Bytes obfuscatePassword(const Bytes& ucs2);
Bytes deobfuscatePassword(const Bytes& wire);

}  // namespace tds
