#include "platform/netio/CurlLibrary.h"

#include <dlfcn.h>

namespace platform {
namespace {

// Sets function to the library's symbol, or says in error that it lacks it.
template <typename Function>
bool Find(void* library, const char* libraryName, const char* symbol, Function& function,
          std::string& error) {
    void* const address = dlsym(library, symbol);
    if (address == nullptr) {
        error = std::string("cannot use ") + libraryName + ": it has no " + symbol;
        return false;
    }
    function = reinterpret_cast<Function>(address);
    return true;
}

bool FindAll(void* library, const char* name, CurlFunctions& f, std::string& error) {
    return Find(library, name, "curl_global_init", f.globalInit, error) &&
           Find(library, name, "curl_easy_init", f.easyInit, error) &&
           Find(library, name, "curl_easy_cleanup", f.easyCleanup, error) &&
           Find(library, name, "curl_easy_setopt", f.easySetopt, error) &&
           Find(library, name, "curl_easy_getinfo", f.easyGetinfo, error) &&
           Find(library, name, "curl_easy_strerror", f.easyStrerror, error) &&
           Find(library, name, "curl_multi_init", f.multiInit, error) &&
           Find(library, name, "curl_multi_cleanup", f.multiCleanup, error) &&
           Find(library, name, "curl_multi_add_handle", f.multiAddHandle, error) &&
           Find(library, name, "curl_multi_remove_handle", f.multiRemoveHandle, error) &&
           Find(library, name, "curl_multi_perform", f.multiPerform, error) &&
           Find(library, name, "curl_multi_poll", f.multiPoll, error) &&
           Find(library, name, "curl_multi_wakeup", f.multiWakeup, error) &&
           Find(library, name, "curl_multi_info_read", f.multiInfoRead, error) &&
           Find(library, name, "curl_multi_strerror", f.multiStrerror, error) &&
           Find(library, name, "curl_slist_append", f.slistAppend, error) &&
           Find(library, name, "curl_slist_free_all", f.slistFreeAll, error);
}

} // namespace

CCurlLibrary::CCurlLibrary(const char* name) {
    // Never closed once in use: libcurl and the TLS library under it keep process-wide
    // state.
    void* const library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // glibc keeps the message of each thread apart.
        const char* const reason = dlerror(); // NOLINT(concurrency-mt-unsafe)
        m_error = std::string("cannot load libcurl: ") + (reason ? reason : name);
        return;
    }
    if (!FindAll(library, name, m_functions, m_error)) {
        m_functions = {};
        dlclose(library);
    }
}

const CCurlLibrary& CCurlLibrary::Shared() {
    static const CCurlLibrary library("libcurl.so.4");
    return library;
}

} // namespace platform
