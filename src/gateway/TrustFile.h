#pragma once

#include <openssl/ssl.h>

#include <filesystem>
#include <string>

namespace gateway {

// Adds the PEM certificates (and revocation lists) of path to the trusted store of context,
// as SSL_CTX_load_verify_locations does with a file, but reads only a regular file and
// never waits to open it, so that a pipe put in its place cannot hold the program up.
// False, with why in error, when the file cannot be read or holds no certificate.
bool LoadTrustFile(SSL_CTX* context, const std::filesystem::path& path, std::string& error);

} // namespace gateway
