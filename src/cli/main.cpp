#include "cli/Vornctl.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <span>

int main(int argc, char** argv) {
    // Only the first call into the TLS library can turn off two costs of every run:
    // - at exit it would free its tables one by one, about a twentieth of a connect's work;
    //   the end of the process frees them all at once;
    // - its table of ciphers by their old names (and its name map filled from it), a tenth
    //   of a connect's work, serves callers that look ciphers up that way; the TLS channel
    //   and the sealed settings fetch theirs from the library's providers.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_NO_ADD_ALL_CIPHERS, nullptr);
    return cli::CVornctl(stdout, stderr).Run(std::span<char*>(argv + 1, argv + argc));
}
