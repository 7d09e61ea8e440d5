/*
 * Builds TLS credentials with OpenSSL: IssueCredentials makes two fresh P-256 keys, a self-signed
 * authority certificate and a server certificate the authority signs, then writes both
 * certificates and the server key as PEM text. MakeCertificate does the shared work of serial,
 * validity, key, names, extensions and SHA-256 signature. Each helper reports failure by a null or
 * false result, and any failure makes IssueCredentials answer empty texts.
 */
#include "Certificates.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <memory>

namespace gatewayd {
namespace {

// Ten years of 365 days, leap days ignored: 315,360,000 seconds, which fits in a long.
constexpr long kValiditySeconds = 10L * 365 * 24 * 60 * 60;

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

KeyPtr NewKey() {
    return KeyPtr(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

bool AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    // No configuration database is used, so value must be a complete inline text such as
    // "critical,CA:TRUE".
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (extension == nullptr) {
        return false;
    }
    // Appends at the end (-1); X509_add_ext stores its own copy, so this extension is freed
    // whether or not adding worked.
    const bool added = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

bool SetRandomSerial(X509* certificate) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        return false;
    }
    // The first byte is the most significant of a 128-bit big-endian integer, so clearing its top
    // bit is enough.
    bytes[0] &= 0x7F; // a positive serial number
    BIGNUM* serial = BN_bin2bn(bytes, sizeof bytes, nullptr);
    const bool set =
        serial != nullptr && BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(certificate));
    BN_free(serial);
    return set;
}

bool IsNumericAddress(const std::string& name) {
    std::array<unsigned char, sizeof(in6_addr)> address{};
    return inet_pton(AF_INET, name.c_str(), address.data()) == 1 ||
           inet_pton(AF_INET6, name.c_str(), address.data()) == 1;
}

// The subject alternative names: "DNS:name" or "IP:address", separated by commas.
std::string AlternativeNames(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        // For {"localhost", "::1"} this builds "DNS:localhost,IP:::1"; the comma goes before every
        // name but the first.
        list +=
            (list.empty() ? "" : ",") + std::string(IsNumericAddress(name) ? "IP:" : "DNS:") + name;
    }
    return list;
}

// Makes a certificate for subjectName and key, signed by issuerKey, naming altNames. A
// null issuer makes it self-signed; an authority names nothing else.
CertPtr MakeCertificate(const std::string& subjectName, const std::string& altNames, EVP_PKEY* key,
                        X509* issuer, EVP_PKEY* issuerKey, bool isAuthority) {
    CertPtr certificate(X509_new(), &X509_free);
    X509* cert = certificate.get();
    // notBefore lies a minute in the past, so a client whose clock runs slightly behind still
    // accepts a fresh certificate.
    if (cert == nullptr || X509_set_version(cert, X509_VERSION_3) != 1 || !SetRandomSerial(cert) ||
        X509_gmtime_adj(X509_getm_notBefore(cert), -60) == nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(cert), kValiditySeconds) == nullptr ||
        X509_set_pubkey(cert, key) != 1) {
        return CertPtr(nullptr, &X509_free);
    }
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(subjectName.c_str()), -1, -1,
                               0);
    // A self-signed certificate names itself as issuer and is its own context for the extensions.
    X509* signer = issuer == nullptr ? cert : issuer;
    if (X509_set_issuer_name(cert, X509_get_subject_name(signer)) != 1) {
        return CertPtr(nullptr, &X509_free);
    }
    // The authority may only sign certificates and revocation lists; the server certificate cannot
    // sign others, is limited to server authentication and carries altNames, which an authority
    // ignores.
    const bool extended =
        isAuthority ? AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE") &&
                          AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign")
                    : AddExtension(cert, signer, NID_basic_constraints, "CA:FALSE") &&
                          AddExtension(cert, signer, NID_ext_key_usage, "serverAuth") &&
                          AddExtension(cert, signer, NID_subject_alt_name, altNames.c_str());
    if (!extended || X509_sign(cert, issuerKey, EVP_sha256()) <= 0) {
        return CertPtr(nullptr, &X509_free);
    }
    return certificate;
}

template <typename Writer>
std::string ToPem(Writer write) {
    std::unique_ptr<BIO, decltype(&BIO_free)> memory(BIO_new(BIO_s_mem()), &BIO_free);
    if (memory == nullptr || !write(memory.get())) {
        return {};
    }
    char* data = nullptr;
    // BIO_get_mem_data points into the BIO's own buffer, so the text is copied out before the BIO
    // is freed.
    const long length = BIO_get_mem_data(memory.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

} // namespace

Credentials IssueCredentials(const std::vector<std::string>& serverNames) {
    if (serverNames.empty()) {
        return {};
    }
    KeyPtr caKey = NewKey();
    KeyPtr serverKey = NewKey();
    if (caKey == nullptr || serverKey == nullptr) {
        return {};
    }
    CertPtr ca = MakeCertificate("VORN gatewayd test authority", {}, caKey.get(), nullptr,
                                 caKey.get(), true);
    if (ca == nullptr) {
        return {};
    }
    // The first server name becomes the common name; all of them, the first included, go in the
    // alternative names.
    CertPtr server = MakeCertificate(serverNames.front(), AlternativeNames(serverNames),
                                     serverKey.get(), ca.get(), caKey.get(), false);
    if (server == nullptr) {
        return {};
    }
    return Credentials{
        ToPem([&](BIO* out) { return PEM_write_bio_X509(out, ca.get()) == 1; }),
        ToPem([&](BIO* out) { return PEM_write_bio_X509(out, server.get()) == 1; }),
        ToPem([&](BIO* out) {
            return PEM_write_bio_PrivateKey(out, serverKey.get(), nullptr, nullptr, 0, nullptr,
                                            nullptr) == 1;
        }),
    };
}

std::vector<std::string> ServerNames(const std::string& host, const std::string& bindAddress) {
    std::vector<std::string> names = {"localhost", "127.0.0.1", "::1"};
    for (const std::string& name : {host, bindAddress}) {
        if (!name.empty() && name != "0.0.0.0" && name != "::" &&
            std::find(names.begin(), names.end(), name) == names.end()) {
            names.push_back(name);
        }
    }
    return names;
}

} // namespace gatewayd
