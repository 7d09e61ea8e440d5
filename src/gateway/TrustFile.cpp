/*
 * Loads PEM trust material into an OpenSSL context's certificate store from a file read whole into
 * memory, up to a size cap. ReadTrustFile turns each read status into an error text. LoadTrustFile
 * then parses the bytes through a memory BIO into a stack of X509_INFO entries, which AddToStore
 * passes certificate by certificate and list by list to the store. The parsed stack is owned
 * through InfoStackFree and released when LoadTrustFile returns.
 */
#include "gateway/TrustFile.h"

#include "platform/system/BinaryFile.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace gateway {
namespace {

// Far more than any set of trusted certificates.
constexpr std::size_t kMaxTrustFileBytes = std::size_t{1} << 20;

// Frees the stack together with each X509_INFO in it, and the certificates and lists those hold,
// so one unique_ptr owns the whole parse result.
struct InfoStackFree {
    void operator()(STACK_OF(X509_INFO) * infos) const {
        sk_X509_INFO_pop_free(infos, X509_INFO_free);
    }
};

bool ReadTrustFile(const std::filesystem::path& path, std::string& pem, std::string& error) {
    const platform::ReadFileStatus status = platform::ReadFileUpTo(path, kMaxTrustFileBytes, pem);
    switch (status) {
    case platform::ReadFileStatus::Ok:
        return true;
    case platform::ReadFileStatus::NotRegular:
        error = path.string() + " is not a regular file";
        return false;
    case platform::ReadFileStatus::TooLarge:
        error = path.string() + " is larger than " + std::to_string(kMaxTrustFileBytes) + " bytes";
        return false;
    default:
        error = path.string() + ": " + std::error_code(errno, std::generic_category()).message();
        return false;
    }
}

// Adds every certificate and revocation list of infos to store; answers how many.
int AddToStore(X509_STORE* store, STACK_OF(X509_INFO) * infos) {
    int added = 0;
    for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
        const X509_INFO* info = sk_X509_INFO_value(infos, i);
        // A failed add is not counted and does not end the loop; the remaining entries are still
        // tried.
        if (info->x509 != nullptr && X509_STORE_add_cert(store, info->x509) == 1) {
            ++added;
        }
        if (info->crl != nullptr && X509_STORE_add_crl(store, info->crl) == 1) {
            ++added;
        }
    }
    return added;
}

} // namespace

bool LoadTrustFile(SSL_CTX* context, const std::filesystem::path& path, std::string& error) {
    std::string pem;
    if (!ReadTrustFile(path, pem, error)) {
        return false;
    }
    // The BIO reads pem in place without copying, so pem must outlive bio. The size fits in int
    // because the read is capped at 1 MiB.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (bio == nullptr) {
        error = "out of memory";
        return false;
    }
    const std::unique_ptr<STACK_OF(X509_INFO), InfoStackFree> infos(
        PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    // A file whose entries the store takes none of counts the same as an empty one.
    // ERR_clear_error drops the errors that the parse or the adds queued, so they do not show up
    // on a later, unrelated OpenSSL call.
    if (!infos || AddToStore(SSL_CTX_get_cert_store(context), infos.get()) == 0) {
        ERR_clear_error();
        error = path.string() + " holds no certificate";
        return false;
    }
    return true;
}

} // namespace gateway
