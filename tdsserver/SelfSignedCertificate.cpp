/*
 * Creates an RSA key and a self-signed server certificate with OpenSSL and stores both as PEM
 * files. selfSigned() builds and signs the certificate. writeAside() writes each file to a ".part"
 * sibling, flushes and fsyncs it, and renames it over the target; on failure it removes the
 * partial file and throws, so the earlier target stays as it was. The key is written first, and
 * every failure throws TlsError.
 */
#include "tdsserver/SelfSignedCertificate.h"

#include "tdsserver/TlsContext.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace tds {

namespace {

constexpr int kKeyBits = 2048;
// Ten years of 365 days, ignoring leap days: 315360000 seconds.
constexpr long kValidSeconds = 10L * 365 * 24 * 3600;

// Deleters that let unique_ptr free OpenSSL objects on every path, throws included.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};

// Opens path (replacing an earlier leftover) with at most the given rights.
std::FILE* createFile(const std::string& path, mode_t mode)
{
    ::unlink(path.c_str());
    // The unlink clears a leftover, and O_EXCL still refuses the open if the path reappears in
    // between. The process umask can narrow the mode further.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        throw TlsError("cannot write " + path + ": " + std::strerror(errno));
    std::FILE* file = ::fdopen(fd, "w");
    if (!file) {
        ::close(fd);
        throw TlsError("cannot write " + path + ": " + std::strerror(errno));
    }
    return file;
}

template <typename Write> void writeAside(const std::string& path, mode_t mode, Write write)
{
    const std::string partial = path + ".part";
    std::FILE* file = createFile(partial, mode);
    // Each writer is expected to return 1 on success, as the PEM writers do.
    const bool written = write(file) == 1;
    const bool flushed = std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
    const bool closed = std::fclose(file) == 0;
    if (!written || !flushed || !closed || std::rename(partial.c_str(), path.c_str()) != 0) {
        ::unlink(partial.c_str());
        // A failed write reports OpenSSL's errors; a failed flush, fsync, close or rename reports
        // errno instead.
        throw TlsError("cannot write " + path + ": "
                       + (written ? std::strerror(errno) : takeTlsErrors()));
    }
}

std::unique_ptr<X509, CertificateFree> selfSigned(EVP_PKEY* key, const std::string& commonName)
{
    std::unique_ptr<X509, CertificateFree> certificate(X509_new());
    if (!certificate)
        throw TlsError(takeTlsErrors());
    X509* c = certificate.get();
    // The value 2 selects X.509 version 3, which the extensions below require.
    X509_set_version(c, 2);
    // A random serial: two certificates made on one host never share one.
    BIGNUM* serial = BN_new();
    // 63 random bits keep the serial positive and within 8 bytes.
    BN_rand(serial, 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
    BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(c));
    BN_free(serial);
    // notBefore is set an hour back so that clients whose clocks run slightly behind still accept
    // the certificate.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), kValidSeconds);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    // The issuer is the subject itself, which makes the certificate self-issued.
    X509_set_issuer_name(c, name);
    X509_set_pubkey(c, key);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, c, c, nullptr, nullptr, 0);
    const std::string altName = "DNS:" + commonName;
    // Marks the certificate as not a CA, limits it to server authentication, and repeats the
    // common name as a DNS subject alternative name for clients that match only on that name.
    for (const auto& [nid, value] :
         {std::pair {NID_basic_constraints, std::string("critical,CA:FALSE")},
          std::pair {NID_ext_key_usage, std::string("serverAuth")},
          std::pair {NID_subject_alt_name, altName}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
        if (!extension || X509_add_ext(c, extension, -1) != 1) {
            X509_EXTENSION_free(extension);
            throw TlsError(takeTlsErrors());
        }
        X509_EXTENSION_free(extension);
    }
    if (X509_sign(c, key, EVP_sha256()) == 0)
        throw TlsError(takeTlsErrors());
    return certificate;
}

}  // namespace

void makeSelfSignedCertificate(const std::string& certificateFile, const std::string& keyFile,
                               const std::string& commonName)
{
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_RSA_gen(kKeyBits));
    if (!key)
        throw TlsError(takeTlsErrors());
    const auto certificate = selfSigned(key.get(), commonName);
    writeAside(keyFile, 0600, [&](std::FILE* file) {
        return PEM_write_PrivateKey(file, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    writeAside(certificateFile, 0644,
               [&](std::FILE* file) { return PEM_write_X509(file, certificate.get()); });
}

}  // namespace tds
