/*
 * Gives tests a TCP socket on a free loopback port and a listener that can take connections
 * without answering them. BindLoopback lets the kernel pick the port and reads it back.
 * CSilentListener listens on such a socket and keeps at most one accepted connection in
 * m_connection, which ReadOneRequest, Send, WaitForClientClose and Hangup all share, each wait
 * bounded by a deadline through WaitReadable.
 */
#include "tests/support/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

namespace testsupport {
namespace {

// Waits for fd to become readable until deadline; false when it does not.
bool WaitReadable(int fd, std::chrono::steady_clock::time_point deadline) {
    // Rounded down to whole milliseconds, so under 1 ms left counts as passed: 0.6 ms left gives 0
    // and answers false.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        return false;
    }
    pollfd entry{fd, POLLIN, 0};
    // poll also answers 1 for a hangup or an error on the socket, which the caller's recv then
    // sees as 0 or less.
    return poll(&entry, 1, static_cast<int>(left.count())) == 1;
}

} // namespace

std::pair<int, std::uint16_t> BindLoopback() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return {-1, 0};
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname reads back the port the kernel chose for port 0.
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return {-1, 0};
    }
    return {fd, ntohs(address.sin_port)};
}

CSilentListener::CSilentListener() {
    const auto [fd, port] = BindLoopback();
    if (fd < 0 || listen(fd, 16) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    m_fd = fd;
    m_port = port;
}

CSilentListener::~CSilentListener() {
    Hangup();
    close(m_fd);
}

void CSilentListener::Hangup() {
    if (m_connection >= 0) {
        close(m_connection);
        m_connection = -1;
    }
}

std::string CSilentListener::ReadOneRequest(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    if (!WaitReadable(m_fd, deadline)) {
        return {};
    }
    // Any earlier connection is closed first, so only the newest is kept.
    Hangup();
    const int connection = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) {
        return {};
    }
    m_connection = connection;
    std::string received;
    // Stops at the blank line that ends a request head; bytes past it are kept only as far as they
    // came in the same chunks.
    while (received.find("\r\n\r\n") == std::string::npos && WaitReadable(connection, deadline)) {
        std::array<char, 1024> chunk{};
        const ssize_t got = recv(connection, chunk.data(), chunk.size(), 0);
        if (got <= 0) {
            break;
        }
        received.append(chunk.data(), static_cast<std::size_t>(got));
    }
    return received;
}

bool CSilentListener::Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (m_connection >= 0 && sent < bytes.size()) {
        const ssize_t wrote =
            send(m_connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(wrote);
    }
    return m_connection >= 0;
}

bool CSilentListener::WaitForClientClose(std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (m_connection >= 0 && WaitReadable(m_connection, deadline)) {
        std::array<char, 1024> chunk{};
        if (recv(m_connection, chunk.data(), chunk.size(), 0) <= 0) {
            return true;
        }
    }
    return false;
}

} // namespace testsupport
