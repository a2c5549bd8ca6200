#pragma once
// Login passwords are kept only as salted argon2id hashes (libsodium's crypto_pwhash_str).
#include <string>

namespace sqlengine {

std::string hashPassword(const std::string& password);
bool verifyPassword(const std::string& hash, const std::string& password);

}  // namespace sqlengine
