/*
 * Runs iproute2's ip to make, use and delete named network namespaces for tests. The helpers run
 * ip through RunProgram in a scratch folder. CanCreate tells, probing once per process, whether
 * namespaces work here. CNetworkNamespace adds its namespace when built, prefixes its commands
 * with -n and its name, and deletes the namespace when it goes. Enter and RunInside move a thread
 * into it through the file ip keeps under /run/netns.
 */
#include "tests/support/NetworkNamespace.h"

#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace testsupport {
namespace {

// Looks in fixed places rather than on PATH; the empty path answered when none is executable is
// what WhyNoNamespaces reports as ip missing.
std::filesystem::path IpProgram() {
    constexpr std::array<const char*, 4> kPlaces = {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip",
                                                    "/bin/ip"};
    for (const char* place : kPlaces) {
        if (access(place, X_OK) == 0) {
            return place;
        }
    }
    return {};
}

bool RunIp(const std::vector<std::string>& arguments, std::string* out = nullptr) {
    const CTempFolder scratch;
    const ProgramRun run = RunProgram(IpProgram(), arguments, "", scratch.Path());
    if (run.exitCode != 0) {
        std::string command = "ip";
        for (const std::string& argument : arguments) {
            command += " " + argument;
        }
        ADD_FAILURE() << command << " failed: " << run.err;
        return false;
    }
    if (out != nullptr) {
        *out = run.out;
    }
    return true;
}

// What ip said, without its line end.
std::string Said(const ProgramRun& run) {
    std::string said = run.err;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) {
        said.pop_back();
    }
    return said;
}

// Makes a namespace and runs a command inside it once: as root without the right to make
// namespaces (a container, a chroot whose "/" is no mount point) one of the two fails, and
// what ip said is the reason. Empty when both worked.
std::string ProbeNamespaces() {
    const CTempFolder scratch;
    const std::string name = "vorn-probe-" + std::to_string(getpid());
    const ProgramRun add = RunProgram(IpProgram(), {"netns", "add", name}, "", scratch.Path());
    if (add.exitCode != 0) {
        return "cannot make a network namespace here: " + Said(add);
    }
    const ProgramRun inside =
        RunProgram(IpProgram(), {"-n", name, "link", "set", "lo", "up"}, "", scratch.Path());
    // The probe namespace is deleted before the result inside is judged, so it goes whether that
    // command worked or not.
    RunProgram(IpProgram(), {"netns", "delete", name}, "", scratch.Path());
    if (inside.exitCode != 0) {
        return "cannot work in a network namespace here: " + Said(inside);
    }
    return {};
}

// Why the namespace tests cannot run here; empty when they can.
std::string WhyNoNamespaces() {
    if (geteuid() != 0) {
        return "making a network namespace needs root";
    }
    if (IpProgram().empty()) {
        return "the ip program of iproute2 is not installed";
    }
    // The static runs the probe only once per process; the root and ip checks above still run on
    // each call.
    static const std::string probed = ProbeNamespaces();
    return probed;
}

} // namespace

CNetworkNamespace::CNetworkNamespace(std::string_view purpose) {
    static std::atomic<int> made{0};
    // The process id and a per-process count keep names apart within a run and across parallel
    // runs: purpose "dhcp" in process 4321 gives vorn-dhcp-4321-0, then vorn-dhcp-4321-1.
    m_name = "vorn-" + std::string(purpose) + "-" + std::to_string(getpid()) + "-" +
             std::to_string(made++);
    // When the add fails, m_created stays false: Ip then answers false without running ip, and the
    // destructor deletes nothing.
    m_created = RunIp({"netns", "add", m_name});
}

CNetworkNamespace::~CNetworkNamespace() {
    if (m_created) {
        RunIp({"netns", "delete", m_name});
    }
}

bool CNetworkNamespace::CanCreate(std::string& reason) {
    reason = WhyNoNamespaces();
    if (reason.empty()) {
        return true;
    }
    // Where the namespace tests must run (CI), a skip would hide them: it fails instead.
    const char* required = std::getenv("VORN_REQUIRE_NAMESPACES"); // NOLINT(concurrency-mt-unsafe)
    if (required != nullptr && std::string_view(required) == "1") {
        ADD_FAILURE() << "VORN_REQUIRE_NAMESPACES=1, but " << reason;
    }
    return false;
}

bool CNetworkNamespace::Ip(const std::vector<std::string>& arguments) const {
    std::string ignored;
    return Ip(arguments, ignored);
}

bool CNetworkNamespace::Ip(const std::vector<std::string>& arguments, std::string& out) const {
    std::vector<std::string> words = {"-n", m_name};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return m_created && RunIp(words, &out);
}

std::string CNetworkNamespace::UniqueInterfaceName(std::string_view prefix) {
    static std::atomic<int> made{0};
    // Prefix "vt" in process 4321 gives vt4321x0, then vt4321x1.
    return std::string(prefix) + std::to_string(getpid()) + "x" + std::to_string(made++);
}

bool CNetworkNamespace::Enter() const {
    const std::string path = "/run/netns/" + m_name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // setns moves only this thread.
    const bool entered = setns(fd, CLONE_NEWNET) == 0;
    // Closing the descriptor after setns leaves the thread in the namespace.
    close(fd);
    return entered;
}

bool CNetworkNamespace::RunInside(const std::function<void()>& work) const {
    bool entered = false;
    // A thread of its own takes the move, so the caller's thread stays where it was; entered is
    // read only after join, which orders the read after the write.
    std::thread inside([&] {
        entered = Enter();
        if (entered) {
            work();
        }
    });
    inside.join();
    if (!entered) {
        ADD_FAILURE() << "cannot enter the network namespace " << m_name;
    }
    return entered;
}

} // namespace testsupport
