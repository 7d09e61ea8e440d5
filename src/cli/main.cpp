#include "cli/Vornctl.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <span>

int main(int argc, char** argv) {
    // At exit the TLS library would free its tables one by one, about a twentieth of a
    // connect's work; the end of the process frees them all at once. Only the first call
    // into the library can say so.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    return cli::CVornctl(stdout, stderr).Run(std::span<char*>(argv + 1, argv + argc));
}
