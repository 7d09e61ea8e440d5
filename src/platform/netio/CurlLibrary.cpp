/*
 * Finds libcurl's entry points in a shared library opened at run time and keeps them in a
 * CurlFunctions, with a reason in m_error when the library or a symbol is missing. LoadFunctions
 * does the opening and hands the handle to FindAll, which looks each symbol up in turn. The &&
 * chain stops at the first symbol not found, so the pointers after it stay null. Shared builds one
 * instance for libcurl.so.4 on first use.
 */
#include "platform/netio/CurlLibrary.h"

#include "platform/system/SharedLibrary.h"

namespace platform {
namespace {

bool FindAll(void* library, const char* name, CurlFunctions& f, std::string& error) {
    return FindFunction(library, name, "curl_global_init", f.globalInit, error) &&
           FindFunction(library, name, "curl_easy_init", f.easyInit, error) &&
           FindFunction(library, name, "curl_easy_cleanup", f.easyCleanup, error) &&
           FindFunction(library, name, "curl_easy_setopt", f.easySetopt, error) &&
           FindFunction(library, name, "curl_easy_getinfo", f.easyGetinfo, error) &&
           FindFunction(library, name, "curl_easy_strerror", f.easyStrerror, error) &&
           FindFunction(library, name, "curl_multi_init", f.multiInit, error) &&
           FindFunction(library, name, "curl_multi_cleanup", f.multiCleanup, error) &&
           FindFunction(library, name, "curl_multi_add_handle", f.multiAddHandle, error) &&
           FindFunction(library, name, "curl_multi_remove_handle", f.multiRemoveHandle, error) &&
           FindFunction(library, name, "curl_multi_perform", f.multiPerform, error) &&
           FindFunction(library, name, "curl_multi_poll", f.multiPoll, error) &&
           FindFunction(library, name, "curl_multi_wakeup", f.multiWakeup, error) &&
           FindFunction(library, name, "curl_multi_info_read", f.multiInfoRead, error) &&
           FindFunction(library, name, "curl_multi_strerror", f.multiStrerror, error) &&
           FindFunction(library, name, "curl_slist_append", f.slistAppend, error) &&
           FindFunction(library, name, "curl_slist_free_all", f.slistFreeAll, error);
}

} // namespace

CCurlLibrary::CCurlLibrary(const char* name) {
    // Never closed once in use: libcurl and the TLS library under it keep process-wide
    // state.
    LoadFunctions(name, "libcurl", &FindAll, m_functions, m_error);
}

const CCurlLibrary& CCurlLibrary::Shared() {
    // A function-local static, which C++ initialises once even under concurrent first calls. A
    // failed load is kept, not retried.
    static const CCurlLibrary library("libcurl.so.4");
    return library;
}

} // namespace platform
