#include "platform/netio/HttpGet.h"

#include "platform/netio/CurlLibrary.h"
#include "platform/netio/HostResolver.h"
#include "platform/system/StopWaker.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <new>
#include <vector>

namespace platform {
namespace {

constexpr const char* kUserAgent = "VORNClient";

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using MultiHandle = std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)>;
using SlistHandle = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
using Deadline = std::chrono::steady_clock::time_point;

// libcurl's functions; only once HttpGet has seen the library loaded.
const CurlFunctions& Curl() {
    return CCurlLibrary::Shared().Functions();
}

// The longest single wait of a transfer; libcurl's own timers usually end it sooner.
constexpr int kPollMs = 1000;

// Where the body goes while it arrives.
struct BodySink {
    CURL* curl = nullptr;
    std::size_t maxBody = 0;
    std::string body;
    bool truncated = false;
};

// What ties libcurl's sockets to an interface, and why it could not.
struct SocketBinding {
    const OutgoingInterface* outgoing = nullptr;
    std::string error;
};

int BindSocket(void* binding, curl_socket_t fd, curlsocktype /*purpose*/) {
    auto* wanted = static_cast<SocketBinding*>(binding);
    return BindToInterface(fd, *wanted->outgoing, wanted->error) ? CURL_SOCKOPT_OK
                                                                 : CURL_SOCKOPT_ERROR;
}

// Whether the server said that its body is exactly length bytes long. Compared in 64 bits:
// where size_t has 32, a length 4 GiB longer would otherwise pass for the same.
bool AnnouncedLength(CURL* curl, std::size_t length) {
    curl_off_t announced = -1;
    return Curl().easyGetinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
           announced >= 0 && static_cast<std::uintmax_t>(announced) == length;
}

// libcurl's write callback. At the bound it keeps what fits and ends the transfer, so a
// huge or endless body costs no more than the bound, and a server that holds the
// connection open after the bytes that count is not waited for.
std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto& sink = *static_cast<BodySink*>(context);
    const std::size_t length = size * count;
    const std::size_t room = sink.maxBody - sink.body.size();
    try {
        sink.body.append(data, std::min(length, room));
    } catch (const std::bad_alloc&) {
        return 0; // an exception must not cross libcurl
    }
    if (length > room ||
        (sink.body.size() == sink.maxBody && !AnnouncedLength(sink.curl, sink.maxBody))) {
        sink.truncated = true;
        return 0;
    }
    return length;
}

// libcurl sets itself up once per process; the first caller does it, later ones wait.
CURLcode InitialiseLibrary() {
    static const CURLcode result = Curl().globalInit(CURL_GLOBAL_DEFAULT);
    return result;
}

// An IPv6 address may come in the brackets of a URL; the brackets are not part of it.
std::string WithoutBrackets(const std::string& host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

bool IsUsableHost(const std::string& host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-' || c == ':';
    });
}

bool IsUsablePath(const std::string& path) {
    return !path.empty() && path.front() == '/' &&
           std::none_of(path.begin(), path.end(),
                        [](unsigned char c) { return c <= ' ' || c == 0x7f || c == '#'; });
}

std::string InBrackets(const std::string& address) {
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

std::string Url(const std::string& host, std::uint16_t port, const std::string& path) {
    return "http://" + InBrackets(host) + ":" + std::to_string(port) + path;
}

std::chrono::milliseconds Remaining(Deadline deadline) {
    return std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                        std::chrono::steady_clock::now());
}

// Looks a host name up with the bounded resolver and answers the addresses for libcurl's
// CURLOPT_RESOLVE ("host:port:address,..."), so that libcurl never starts a lookup of its
// own: it joins its resolver thread when a transfer is cancelled, which would hold a stop
// for as long as the name server takes. A numeric host needs no entry.
bool ResolveForCurl(const std::string& host, std::uint16_t port, const HttpGetOptions& options,
                    Deadline deadline, const CStopWaker& stop, SlistHandle& entries,
                    std::string& error) {
    if (IsNumericAddress(host)) {
        return true;
    }
    std::vector<std::string> addresses;
    const CHostResolver::Result result =
        CHostResolver(options.nameServers, options.outgoing)
            .Resolve(host, std::max(Remaining(deadline), std::chrono::milliseconds(0)), addresses,
                     error, &stop);
    if (result == CHostResolver::Result::Stopped) {
        error = "stopped";
        return false;
    }
    if (result != CHostResolver::Result::Resolved) {
        error = "cannot look up " + host + ": " + error;
        return false;
    }
    std::string entry = host + ":" + std::to_string(port) + ":";
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        entry += (i == 0 ? "" : ",") + InBrackets(addresses[i]);
    }
    entries.reset(Curl().slistAppend(nullptr, entry.c_str()));
    if (entries == nullptr) {
        error = "cannot hand the addresses of " + host + " to libcurl";
        return false;
    }
    return true;
}

template <typename Value>
bool SetOption(CURL* curl, CURLoption option, Value value, std::string& error) {
    const CURLcode code = Curl().easySetopt(curl, option, value);
    if (code != CURLE_OK) {
        error = std::string("cannot set up the request: ") + Curl().easyStrerror(code);
        return false;
    }
    return true;
}

bool SetUp(CURL* curl, const std::string& url, long timeoutMs, curl_slist* addresses,
           BodySink& sink, char* errorBuffer, std::string& error) {
    // An empty proxy and "*" for the exceptions: the environment's proxy variables are
    // ignored, the request always goes straight to the server.
    return SetOption(curl, CURLOPT_ERRORBUFFER, errorBuffer, error) &&
           SetOption(curl, CURLOPT_URL, url.c_str(), error) &&
           SetOption(curl, CURLOPT_RESOLVE, addresses, error) &&
           SetOption(curl, CURLOPT_PROTOCOLS_STR, "http", error) &&
           SetOption(curl, CURLOPT_PROXY, "", error) &&
           SetOption(curl, CURLOPT_NOPROXY, "*", error) &&
           SetOption(curl, CURLOPT_USERAGENT, kUserAgent, error) &&
           // No signals: the caller may be any thread of a threaded program.
           SetOption(curl, CURLOPT_NOSIGNAL, 1L, error) &&
           SetOption(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs, error) &&
           SetOption(curl, CURLOPT_TIMEOUT_MS, timeoutMs, error) &&
           SetOption(curl, CURLOPT_WRITEFUNCTION, &KeepBody, error) &&
           SetOption(curl, CURLOPT_WRITEDATA, static_cast<void*>(&sink), error);
}

bool SetUpBinding(CURL* curl, SocketBinding& binding, std::string& error) {
    return binding.outgoing == nullptr ||
           (SetOption(curl, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4, error) &&
            SetOption(curl, CURLOPT_SOCKOPTFUNCTION, &BindSocket, error) &&
            SetOption(curl, CURLOPT_SOCKOPTDATA, static_cast<void*>(&binding), error));
}

// libcurl wants a transfer out of its multi handle before either is cleaned up.
struct CDetachOnExit {
    CURLM* multi;
    CURL* easy;
    ~CDetachOnExit() { Curl().multiRemoveHandle(multi, easy); }
};

std::string MultiError(const char* what, CURLMcode code) {
    return std::string(what) + ": " + Curl().multiStrerror(code);
}

// The transfer of curl, run through a multi handle so that a stop request can wake its
// wait at once. True when the transfer ran to its end, with libcurl's outcome in code;
// false with a reason in error when it was stopped or libcurl itself failed.
bool Perform(CURL* curl, const std::stop_token& stop, CURLcode& code, std::string& error) {
    const MultiHandle multi(Curl().multiInit(), Curl().multiCleanup);
    if (multi == nullptr) {
        error = "cannot create a transfer";
        return false;
    }
    if (const CURLMcode added = Curl().multiAddHandle(multi.get(), curl); added != CURLM_OK) {
        error = MultiError("cannot start the transfer", added);
        return false;
    }
    const CDetachOnExit detach{multi.get(), curl};
    const std::stop_callback wake(stop, [&multi] { Curl().multiWakeup(multi.get()); });
    for (;;) {
        int running = 0;
        if (const CURLMcode performed = Curl().multiPerform(multi.get(), &running);
            performed != CURLM_OK) {
            error = MultiError("transfer failed", performed);
            return false;
        }
        if (running == 0) {
            break;
        }
        if (stop.stop_requested()) {
            error = "stopped";
            return false;
        }
        if (const CURLMcode polled = Curl().multiPoll(multi.get(), nullptr, 0, kPollMs, nullptr);
            polled != CURLM_OK) {
            error = MultiError("waiting for the transfer failed", polled);
            return false;
        }
    }
    int left = 0;
    while (const CURLMsg* message = Curl().multiInfoRead(multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == curl) {
            code = message->data.result;
            return true;
        }
    }
    error = "the transfer ended without an outcome";
    return false;
}

// What the transfer left: a response, or why there is none. The body bytes held when the
// time ran out are a response too.
bool TakeResponse(CURL* curl, CURLcode code, BodySink& sink, const char* errorText,
                  HttpResponse& response, std::string& error) {
    const bool cutHere = (code == CURLE_WRITE_ERROR && sink.truncated) ||
                         (code == CURLE_OPERATION_TIMEDOUT && !sink.body.empty());
    if (code != CURLE_OK && !cutHere) {
        error = errorText[0] != '\0' ? errorText : Curl().easyStrerror(code);
        return false;
    }
    long status = 0;
    if (const CURLcode info = Curl().easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        info != CURLE_OK) {
        error = std::string("no status code: ") + Curl().easyStrerror(info);
        return false;
    }
    response.status = status;
    response.body = std::move(sink.body);
    response.truncated = sink.truncated || code == CURLE_OPERATION_TIMEDOUT;
    return true;
}

} // namespace

bool HttpGet(const std::string& host, std::uint16_t port, const std::string& path,
             std::size_t maxBody, HttpResponse& response, std::string& error,
             std::chrono::milliseconds timeout) {
    HttpGetOptions options;
    options.timeout = timeout;
    return HttpGet(host, port, path, maxBody, response, error, options);
}

bool HttpGet(const std::string& host, std::uint16_t port, const std::string& path,
             std::size_t maxBody, HttpResponse& response, std::string& error,
             std::chrono::milliseconds timeout, const std::stop_token& stop) {
    HttpGetOptions options;
    options.timeout = timeout;
    options.stop = stop;
    return HttpGet(host, port, path, maxBody, response, error, options);
}

bool HttpGet(const std::string& host, std::uint16_t port, const std::string& path,
             std::size_t maxBody, HttpResponse& response, std::string& error,
             const HttpGetOptions& options) {
    const Deadline deadline = std::chrono::steady_clock::now() + options.timeout;
    const std::string bareHost = WithoutBrackets(host);
    if (!IsUsableHost(bareHost) || !IsUsablePath(path)) {
        error = "not a usable host and path for an HTTP request";
        return false;
    }
    if (const CCurlLibrary& library = CCurlLibrary::Shared(); !library.Loaded()) {
        error = library.Error();
        return false;
    }
    if (const CURLcode code = InitialiseLibrary(); code != CURLE_OK) {
        error = std::string("cannot initialise libcurl: ") + Curl().easyStrerror(code);
        return false;
    }
    const std::string url = Url(bareHost, port, path);
    const CStopWaker stop(options.stop);
    SlistHandle addresses(nullptr, Curl().slistFreeAll);
    if (!ResolveForCurl(bareHost, port, options, deadline, stop, addresses, error)) {
        error = "GET " + url + ": " + error;
        return false;
    }
    const EasyHandle curl(Curl().easyInit(), Curl().easyCleanup);
    if (curl == nullptr) {
        error = "cannot create an HTTP request";
        return false;
    }
    // libcurl takes 0 for no limit at all; the shortest bound it knows is 1 ms.
    const long timeoutMs = std::max<long>(1, static_cast<long>(Remaining(deadline).count()));
    BodySink sink;
    sink.curl = curl.get();
    sink.maxBody = maxBody;
    std::array<char, CURL_ERROR_SIZE> errorBuffer{};
    SocketBinding binding{options.outgoing ? &*options.outgoing : nullptr, {}};
    if (!SetUp(curl.get(), url, timeoutMs, addresses.get(), sink, errorBuffer.data(), error) ||
        !SetUpBinding(curl.get(), binding, error)) {
        return false;
    }
    CURLcode code = CURLE_OK;
    if (!Perform(curl.get(), options.stop, code, error) ||
        !TakeResponse(curl.get(), code, sink, errorBuffer.data(), response, error)) {
        error = "GET " + url + ": " + (binding.error.empty() ? error : binding.error);
        return false;
    }
    return true;
}

} // namespace platform
