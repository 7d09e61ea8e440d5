/*
 * Keeps the server's TLS credentials in a folder across runs: when all three PEM files can be read
 * they are returned as they are, and otherwise a fresh set is issued and written. ReadWholeFile
 * does the reading. The write path removes the CA file first and writes it last, so a write that
 * stops partway leaves a folder that the next start treats as incomplete and issues again.
 */
#include "tools/gatewayd/StateFolder.h"

#include "tools/gatewayd/AtomicFile.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <optional>

namespace gatewayd {
namespace {

// The server key is written readable and writable by the owner only; the two certificates are
// writable by the owner and readable by everyone.
constexpr mode_t kPublicMode = 0644;
constexpr mode_t kPrivateMode = 0600;

// Reads in binary mode and returns nothing when the file cannot be opened or a read error sets
// badbit; an existing empty file gives an empty string, not nothing.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string content{std::istreambuf_iterator<char>(file), {}};
    if (file.bad()) {
        return std::nullopt;
    }
    return content;
}

} // namespace

bool LoadOrIssueCredentials(const std::filesystem::path& dir,
                            const std::vector<std::string>& serverNames, Credentials& credentials,
                            std::string& error) {
    std::error_code failure;
    std::filesystem::create_directories(dir, failure);
    if (failure) {
        error = dir.string() + ": cannot create the folder: " + failure.message();
        return false;
    }
    const std::filesystem::path caPath = dir / kCaCertificateFile;
    const std::filesystem::path certificatePath = dir / kServerCertificateFile;
    const std::filesystem::path keyPath = dir / kServerKeyFile;

    std::optional<std::string> ca = ReadWholeFile(caPath);
    std::optional<std::string> certificate = ReadWholeFile(certificatePath);
    std::optional<std::string> key = ReadWholeFile(keyPath);
    if (ca && certificate && key) {
        credentials = {std::move(*ca), std::move(*certificate), std::move(*key)};
        return true;
    }

    // An empty PEM in any of the three parts counts as a failed issue; the message names only the
    // first server name, or "no name" when there is none.
    Credentials issued = IssueCredentials(serverNames);
    if (issued.caCertificatePem.empty() || issued.serverCertificatePem.empty() ||
        issued.serverKeyPem.empty()) {
        error = "cannot issue the certificates for " +
                (serverNames.empty() ? std::string("no name") : serverNames.front());
        return false;
    }
    // The CA certificate goes first and comes back last: while it is missing, the next
    // start issues afresh instead of pairing an old authority with a new certificate.
    std::filesystem::remove(caPath, failure);
    if (failure) {
        error = caPath.string() + ": cannot replace: " + failure.message();
        return false;
    }
    // Key first, then the server certificate, then the CA. When a write fails, WriteFileAtomically
    // fills error and credentials is left as it was.
    if (!WriteFileAtomically(keyPath, issued.serverKeyPem, kPrivateMode, error) ||
        !WriteFileAtomically(certificatePath, issued.serverCertificatePem, kPublicMode, error) ||
        !WriteFileAtomically(caPath, issued.caCertificatePem, kPublicMode, error)) {
        return false;
    }
    credentials = std::move(issued);
    return true;
}

} // namespace gatewayd
