/*
 * Wraps dlopen, dlsym and dlclose, turning each failure into a one-line English message in error;
 * callers test the handle or address for nullptr.
 */
#include "platform/system/SharedLibrary.h"

#include <dlfcn.h>

namespace platform {

void* OpenSharedLibrary(const char* name, const char* what, std::string& error) {
    void* const library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // glibc keeps the message of each thread apart.
        const char* const reason = dlerror(); // NOLINT(concurrency-mt-unsafe)
        // When dlerror gives no text, the library's name stands as the reason.
        error = std::string("cannot load ") + what + ": " + (reason ? reason : name);
    }
    return library;
}

void CloseSharedLibrary(void* library) {
    dlclose(library);
}

void* FindSymbol(void* library, const char* name, const char* symbol, std::string& error) {
    // A symbol whose address is null is treated as missing.
    void* const address = dlsym(library, symbol);
    if (address == nullptr) {
        error = std::string("cannot use ") + name + ": it has no " + symbol;
    }
    return address;
}

} // namespace platform
