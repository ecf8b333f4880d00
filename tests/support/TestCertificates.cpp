/*
 * Generates throwaway EC keys and X.509 certificates with OpenSSL and writes them as PEM files for
 * a test's TLS peers. TestCertificates::create makes a self-signed CA and signs two server
 * certificates with it, then makes a second CA that signs the stranger certificate. Keys and
 * certificates stay in owning pointers while they are used for signing and writing. Neither CA's
 * private key reaches the disk, and the second CA's certificate is not written either.
 */
#include "support/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace erp::test {

namespace {

struct KeyFree
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct CertFree
{
    void operator()(X509 *c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// Throws when `ok` is false, so raw handles such as a FILE must be released before the call.
void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificates: ") + what);
}

Key newKey()
{
    Key key(EVP_EC_gen("prime256v1"));
    check(key != nullptr, "key generation");
    return key;
}

// Values are computed from the two certificates in the context: "hash" digests the public key of
// `cert`, and "keyid:always" copies the subject key identifier of `issuer`. Both must be in place
// before this is called.
void addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    // X509_add_ext appends a copy (-1 means at the end), so `ext` still belongs to this function
    // and is freed here.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

/// A certificate for `key` named `commonName`, signed by `issuerKey` under `issuer` (itself when
/// null: a self-signed CA).
Cert newCert(EVP_PKEY *key,
             const char *commonName,
             X509 *issuer,
             EVP_PKEY *issuerKey,
             const char *subjectAltName,
             long serial)
{
    Cert cert(X509_new());
    check(cert != nullptr, "certificate");
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from an hour ago, which tolerates small clock differences, until 604800 seconds (7
    // days) from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name,
                               "CN",
                               MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>(commonName),
                               -1,
                               -1,
                               0);
    // A CA is its own signer, so its subject name must be filled in before it is copied as the
    // issuer name.
    X509 *signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (issuer) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_subject_alt_name, subjectAltName);
        addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Signing comes last because the signature covers every field and extension set above.
    // X509_sign returns the signature's length, or 0 on failure.
    check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signature");
    return cert;
}

void writeCert(const std::string &path, X509 *cert)
{
    FILE *f = std::fopen(path.c_str(), "w");
    check(f != nullptr, "open certificate file");
    // The result is kept so that the file is closed before check can throw.
    const bool ok = PEM_write_X509(f, cert) == 1;
    std::fclose(f);
    check(ok, "write certificate");
}

void writeKey(const std::string &path, EVP_PKEY *key)
{
    FILE *f = std::fopen(path.c_str(), "w");
    check(f != nullptr, "open key file");
    const bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(f);
    check(ok, "write key");
}

} // namespace

TestCertificates TestCertificates::create(const std::string &folder)
{
    TestCertificates files;
    const std::string base = folder + "/";
    files.caFile = base + "ca.pem";
    files.serverCert = base + "server.pem";
    files.serverKey = base + "server.key";
    files.wrongNameCert = base + "wrong-name.pem";
    files.wrongNameKey = base + "wrong-name.key";
    files.strangerCert = base + "stranger.pem";
    files.strangerKey = base + "stranger.key";

    const Key caKey = newKey();
    const Cert ca = newCert(caKey.get(), "Nuvra Test CA", nullptr, nullptr, nullptr, 1);
    writeCert(files.caFile, ca.get());

    const Key serverKey = newKey();
    // The temporary certificate lives until the end of the full statement, so the pointer from
    // get() stays valid throughout writeCert.
    writeCert(files.serverCert,
              newCert(serverKey.get(),
                      "127.0.0.1",
                      ca.get(),
                      caKey.get(),
                      "IP:127.0.0.1,DNS:localhost",
                      2)
                  .get());
    writeKey(files.serverKey, serverKey.get());

    const Key wrongKey = newKey();
    writeCert(files.wrongNameCert,
              newCert(wrongKey.get(), "outro.exemplo", ca.get(), caKey.get(), "DNS:outro.exemplo", 3)
                  .get());
    writeKey(files.wrongNameKey, wrongKey.get());

    // The stranger certificate carries the same names as the server one, so only its issuer sets
    // it apart. Serial 1 may repeat because serials need to be unique only per issuer.
    const Key strangerCaKey = newKey();
    const Cert strangerCa = newCert(strangerCaKey.get(), "Unknown CA", nullptr, nullptr, nullptr, 1);
    const Key strangerKey = newKey();
    writeCert(files.strangerCert,
              newCert(strangerKey.get(),
                      "127.0.0.1",
                      strangerCa.get(),
                      strangerCaKey.get(),
                      "IP:127.0.0.1,DNS:localhost",
                      4)
                  .get());
    writeKey(files.strangerKey, strangerKey.get());
    return files;
}

} // namespace erp::test
