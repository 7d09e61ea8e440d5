#pragma once

#include <curl/curl.h>

#include <string>

namespace platform {

// The libcurl functions that the HTTP GET calls, as pointers into the loaded library.
struct CurlFunctions {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_poll) multiPoll = nullptr;
    decltype(&curl_multi_wakeup) multiWakeup = nullptr;
    decltype(&curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&curl_multi_strerror) multiStrerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

// libcurl loaded when it is first needed rather than at start: few runs of the programs
// make an HTTP request, and libcurl with the thirty libraries it brings is most of what
// they would otherwise load and bind before doing anything.
class CCurlLibrary {
public:
    // Loads the shared library called name (a soname such as "libcurl.so.4") and looks up
    // every function of CurlFunctions. Once loaded, the library stays for the rest of the
    // process.
    explicit CCurlLibrary(const char* name);

    // The process's libcurl.so.4, loaded by the first caller while later ones wait; safe
    // from any thread.
    static const CCurlLibrary& Shared();

    // Whether the library and all its functions were found; if not, Error() says why in
    // one English line.
    [[nodiscard]] bool Loaded() const { return m_error.empty(); }
    [[nodiscard]] const std::string& Error() const { return m_error; }

    // Every pointer is set when Loaded(); none may be called otherwise.
    [[nodiscard]] const CurlFunctions& Functions() const { return m_functions; }

private:
    CurlFunctions m_functions;
    std::string m_error;
};

} // namespace platform
