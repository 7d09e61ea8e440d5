/*
 * Runs a program on a new pseudo-terminal so that a test can act as the user at it. The
 * constructor opens the master, keeps the slave open, and spawns the program in a new session with
 * the slave as its streams and controlling terminal. WaitForOutput and ReadWaiting append what the
 * master reads to one buffer; Type writes keystrokes; EchoIsOn reads the settings through the held
 * slave. Wait reaps the program, and the destructor kills one not yet reaped.
 */
#include "tests/support/TerminalRun.h"

#include "platform/system/Launch.h"
#include "tests/support/EmulatedCommand.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/WaitUntil.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

namespace testsupport {
namespace {

// Only a hung program takes this long; a slow machine stays far below it.
constexpr std::chrono::seconds kBound{60};
// The interval at which WaitForEcho polls EchoIsOn.
constexpr std::chrono::milliseconds kPollInterval{5};

using Clock = std::chrono::steady_clock;

} // namespace

CTerminalRun::CTerminalRun(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments) {
    // O_NOCTTY keeps the test process from taking the terminal as its own; O_CLOEXEC keeps master
    // and slave out of the program, which gets only the slave opened by the file actions.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Any failure leaves m_pid at -1, so Wait answers nothing and the destructor kills nothing.
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        return;
    }
    const char* name = ptsname(m_master);
    if (name == nullptr) {
        return;
    }
    const std::string slave = name;
    m_slave = open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    const Command command = HostCommand(program, arguments);
    const platform::CArgumentVector argv(command.program, command.arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The first terminal that a new session's leader opens becomes its controlling terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, slave.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv.Program(), &actions, &attributes, argv.Argv(), environ) == 0) {
        m_pid = pid;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

CTerminalRun::~CTerminalRun() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_slave >= 0) {
        close(m_slave);
    }
    if (m_master >= 0) {
        close(m_master);
    }
}

bool CTerminalRun::WaitForOutput(std::string_view text) {
    const auto deadline = Clock::now() + kBound;
    // The search covers all output gathered so far, so text that was read during an earlier call
    // still counts.
    while (m_output.find(text) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd watched{m_master, POLLIN, 0};
        // The poll timeout is the time left, in milliseconds, so the total wait stays within
        // kBound however many reads it takes.
        if (left.count() <= 0 || poll(&watched, 1, static_cast<int>(left.count())) <= 0) {
            return false;
        }
        char buffer[512];
        const ssize_t got = read(m_master, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        m_output.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

bool CTerminalRun::EchoIsOn() const {
    termios settings{};
    return tcgetattr(m_slave, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
}

bool CTerminalRun::WaitForEcho(bool on) const {
    return WaitUntil([&] { return EchoIsOn() == on; }, kBound, kPollInterval);
}

bool CTerminalRun::Type(std::string_view bytes) const {
    return write(m_master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void CTerminalRun::ReadWaiting() {
    pollfd watched{m_master, POLLIN, 0};
    char buffer[512];
    // A zero timeout takes only what is already buffered and never waits for more.
    while (poll(&watched, 1, 0) > 0) {
        const ssize_t got = read(m_master, buffer, sizeof buffer);
        if (got <= 0) {
            return;
        }
        m_output.append(buffer, static_cast<std::size_t>(got));
    }
}

std::optional<int> CTerminalRun::Wait() {
    if (m_pid <= 0) {
        return std::nullopt;
    }
    const std::optional<int> status = WaitForProgram(m_pid);
    // Clearing m_pid keeps the destructor from killing or reaping a process that WaitForProgram
    // has already reaped.
    m_pid = -1;
    ReadWaiting();
    return status;
}

} // namespace testsupport
