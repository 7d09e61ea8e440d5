#include "platform/system/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace platform {
namespace {

// The signals that end or stop a process from its terminal or from outside.
constexpr std::array<int, 7> kInterruptions = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT,
                                               SIGTSTP, SIGTTIN, SIGTTOU};

volatile std::sig_atomic_t g_caught = 0;

extern "C" void CatchInterruption(int signal) {
    g_caught = signal;
}

bool IsStop(int signal) {
    return signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU;
}

// While it lives, the interruptions (those not ignored) are caught instead of taking their
// usual action, and held back except inside WaitForInput, so that none can slip in between
// a look at what was caught and the wait. Whatever is still held back when it goes takes its
// usual action then.
class CCaughtInterruptions {
public:
    CCaughtInterruptions() {
        g_caught = 0;
        sigset_t interruptions;
        sigemptyset(&interruptions);
        for (const int signal : kInterruptions) {
            sigaddset(&interruptions, signal);
        }
        pthread_sigmask(SIG_BLOCK, &interruptions, &m_mask);
        struct sigaction catching {};
        catching.sa_handler = CatchInterruption;
        sigemptyset(&catching.sa_mask);
        for (std::size_t i = 0; i < kInterruptions.size(); ++i) {
            m_installed[i] = sigaction(kInterruptions[i], nullptr, &m_previous[i]) == 0 &&
                             m_previous[i].sa_handler != SIG_IGN &&
                             sigaction(kInterruptions[i], &catching, nullptr) == 0;
        }
    }
    ~CCaughtInterruptions() {
        for (std::size_t i = 0; i < kInterruptions.size(); ++i) {
            if (m_installed[i]) {
                sigaction(kInterruptions[i], &m_previous[i], nullptr);
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_mask, nullptr);
    }
    CCaughtInterruptions(const CCaughtInterruptions&) = delete;
    CCaughtInterruptions& operator=(const CCaughtInterruptions&) = delete;

    // Waits until fd has input; false when an interruption came or waiting failed.
    [[nodiscard]] bool WaitForInput(int fd) const {
        pollfd watched{fd, POLLIN, 0};
        while (g_caught == 0) {
            if (ppoll(&watched, 1, nullptr, &m_mask) > 0) {
                return true;
            }
            if (errno != EINTR) {
                return false;
            }
        }
        return false;
    }

    // The interruption that came, 0 when none did.
    static int Caught() { return g_caught; }

private:
    sigset_t m_mask{}; // the caller's own
    std::array<struct sigaction, kInterruptions.size()> m_previous{};
    std::array<bool, kInterruptions.size()> m_installed{};
};

// Restores the terminal's echo however the read ends.
class CEchoOff {
public:
    explicit CEchoOff(int fd) : m_fd(fd) {
        m_active = tcgetattr(fd, &m_saved) == 0;
        if (m_active) {
            termios silent = m_saved;
            silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            m_active = tcsetattr(fd, TCSAFLUSH, &silent) == 0;
        }
    }
    ~CEchoOff() {
        if (m_active) {
            tcsetattr(m_fd, TCSAFLUSH, &m_saved);
        }
    }
    CEchoOff(const CEchoOff&) = delete;
    CEchoOff& operator=(const CEchoOff&) = delete;

    [[nodiscard]] bool Active() const { return m_active; }

private:
    int m_fd;
    termios m_saved{};
    bool m_active = false;
};

// Reads one line from fd, without its line end; wait() comes before each byte and ends the
// read when it answers false.
template <typename Wait>
std::optional<std::string> ReadLine(int fd, Wait wait) {
    std::string line;
    char byte = 0;
    for (;;) {
        if (!wait()) {
            return std::nullopt;
        }
        const ssize_t got = read(fd, &byte, 1);
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return line.empty() ? std::nullopt : std::optional<std::string>(line);
        }
        if (byte == '\n') {
            break;
        }
        line += byte;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

// Asks once; caught tells which interruption ended the question, 0 when none did. The
// terminal echoes again whatever happened.
std::optional<std::string> AskOnce(int fd, std::string_view prompt, int& caught) {
    std::optional<std::string> secret;
    {
        const CCaughtInterruptions interruptions;
        if (write(fd, prompt.data(), prompt.size()) == static_cast<ssize_t>(prompt.size())) {
            const CEchoOff echoOff(fd);
            if (echoOff.Active()) {
                secret = ReadLine(fd, [&] { return interruptions.WaitForInput(fd); });
            }
        }
        if (write(fd, "\n", 1) != 1) {
            secret.reset();
        }
        caught = CCaughtInterruptions::Caught();
    }
    return secret;
}

} // namespace

std::optional<std::string> ReadSecretFromTerminal(std::string_view prompt) {
    const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::string> secret;
    int caught = 0;
    do {
        secret = AskOnce(fd, prompt, caught);
        // Its usual action, now that the terminal echoes again: the end, or a stop after
        // which the question is asked again.
        if (caught != 0) {
            raise(caught);
        }
    } while (IsStop(caught));
    close(fd);
    return caught == 0 ? secret : std::nullopt;
}

std::optional<std::string> ReadLineFromStdin() {
    return ReadLine(STDIN_FILENO, [] { return true; });
}

} // namespace platform
