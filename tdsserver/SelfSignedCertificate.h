#pragma once
// The certificate the endpoint makes for itself at first run, as SQL Server does when none is
// configured: self-signed, so a client that checks certificates must be told to trust it.
#include <string>

namespace tds {

// Writes a new RSA 2048 key (owner-only) and a self-signed certificate for commonName, valid
// ten years, each written aside and renamed into place, the key first. TlsError on failure.
void makeSelfSignedCertificate(const std::string& certificateFile, const std::string& keyFile,
                               const std::string& commonName);

}  // namespace tds
