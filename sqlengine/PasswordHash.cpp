/*
 * Hashes passwords into libsodium's password-hash strings and verifies passwords against such
 * strings. verifyPassword first looks for the pair in a process-wide cache of keyed digests
 * indexed by the stored hash string, and runs the slow crypto_pwhash_str_verify only on a miss. A
 * successful check is recorded so that later checks of the same hash and password return at once.
 * Both entry points call ensureSodium first, and the cache's map is used only under its mutex.
 */
#include "sqlengine/PasswordHash.h"
#include "sqlengine/Errors.h"

#include "sqlengine/Engine.h"

#include <sodium.h>

#include <array>
#include <map>
#include <mutex>

namespace sqlengine {
namespace {

// Argon2id with 19 MiB and two passes: strong for a login, cheap enough to open many sessions.
constexpr unsigned long long kOpsLimit = 2;
constexpr std::size_t kMemLimit = 19u * 1024u * 1024u;

void ensureSodium()
{
    // The static runs sodium_init once; later calls only reread its result, and a negative code is
    // reported as OutOfMemory.
    static const int rc = sodium_init();
    if (rc < 0)
        throw sqlError(Err::OutOfMemory);
}

using Tag = std::array<unsigned char, crypto_generichash_BYTES>;

// Remembers passwords already proven against a hash in this process, as keyed digests, so
// that every new session does not pay the full argon2 cost again.
class VerifiedCache {
public:
    // The digest key is random for each process, so cached digests carry no meaning outside it.
    VerifiedCache() { randombytes_buf(key_.data(), key_.size()); }

    bool contains(const std::string& hash, const std::string& password)
    {
        const Tag tag = digest(password);
        std::lock_guard lock(mutex_);
        auto it = entries_.find(hash);
        // The digest comparison uses sodium_memcmp, whose running time does not depend on where
        // the bytes differ.
        return it != entries_.end()
               && sodium_memcmp(it->second.data(), tag.data(), tag.size()) == 0;
    }

    void remember(const std::string& hash, const std::string& password)
    {
        const Tag tag = digest(password);
        std::lock_guard lock(mutex_);
        // With more than 64 entries the whole map is emptied before the insert, so it never holds
        // more than 65.
        if (entries_.size() > 64)
            entries_.clear();
        // One digest per stored hash: remembering a new password for the same hash replaces the
        // old digest.
        entries_[hash] = tag;
    }

private:
    Tag digest(const std::string& password) const
    {
        Tag tag {};
        crypto_generichash(tag.data(), tag.size(),
                           reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                           key_.data(), key_.size());
        return tag;
    }

    std::array<unsigned char, crypto_generichash_KEYBYTES> key_ {};
    std::mutex mutex_;
    std::map<std::string, Tag> entries_;
};

VerifiedCache& verifiedCache()
{
    static VerifiedCache cache;
    return cache;
}

}  // namespace

std::string hashPassword(const std::string& password)
{
    ensureSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), kOpsLimit, kMemLimit) != 0)
        throw sqlError(Err::OutOfMemory);
    return out;
}

bool verifyPassword(const std::string& hash, const std::string& password)
{
    ensureSodium();
    // An empty hash, or one too long to fit the library's hash-string buffer, is rejected without
    // hashing.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    if (verifiedCache().contains(hash, password))
        return true;
    // A nonzero result means the password does not match or the hash string cannot be read;
    // neither is cached.
    if (crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) != 0)
        return false;
    verifiedCache().remember(hash, password);
    return true;
}

}  // namespace sqlengine
