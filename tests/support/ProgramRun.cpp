/*
 * Starts test programs with their standard streams on files and waits for them within a bound.
 * SpawnProgram uses posix_spawn with a new session and the stop signals reset to default.
 * SpawnTiedProgram does the same by hand after fork, so that it can also ask for SIGKILL when the
 * parent ends; off the main thread it falls back to SpawnProgram. WaitForProgram polls for the end
 * and kills a program that runs past the bound. RunProgram chains writing the input, spawning,
 * waiting and reading the output files.
 */
#include "tests/support/ProgramRun.h"

#include "platform/system/Launch.h"
#include "tests/support/EmulatedCommand.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

namespace testsupport {
namespace {

// Only a hung program takes this long; a slow machine stays far below it.
constexpr std::chrono::seconds kBound{60};
// The poll interval of waitpid, so an ending is noticed within about 5 ms; 60 s allows about 12000
// polls.
constexpr std::chrono::milliseconds kPollInterval{5};

// The signals that act as the program sets them, even when the tests were started under
// nohup or with them ignored.
constexpr int kStopSignals[] = {SIGHUP, SIGINT, SIGTERM};

// An empty in path stands for no input: the program reads /dev/null and sees end of file at once
// instead of blocking.
std::string InputOf(const StandardStreams& streams) {
    return streams.in.empty() ? "/dev/null" : streams.in.string();
}

// Opens path onto the descriptor target in a forked child; false when it cannot.
bool OpenOnto(int target, const char* path, int flags) {
    const int fd = open(path, flags, 0644);
    if (fd < 0) {
        return false;
    }
    // open answers the lowest free descriptor, so when target was closed fd already equals target
    // and stays open; otherwise dup2 moves it and the original is closed, leaving only target.
    const bool moved = fd == target || dup2(fd, target) == target;
    if (fd != target) {
        close(fd);
    }
    return moved;
}

// The forked child of SpawnTiedProgram: only calls that are safe after a fork, then exec.
[[noreturn]] void ExecTied(pid_t parent, const platform::CArgumentVector& argv,
                           const std::string& in, const StandardStreams& streams) {
    // A parent that ended before the request leaves the child to init: end at once.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
        // _exit skips the atexit handlers and stdio buffers copied from the parent; 127 is the
        // status a shell gives for a command it cannot run.
        _exit(127);
    }
    // A new session detaches the child from the tests' controlling terminal, as POSIX_SPAWN_SETSID
    // does in SpawnProgram.
    setsid();
    for (const int signal : kStopSignals) {
        std::signal(signal, SIG_DFL);
    }
    // If any of stdin, stdout or stderr cannot be opened, the child ends with 127 before exec, and
    // the waiter sees that as an exit code.
    if (!OpenOnto(STDIN_FILENO, in.c_str(), O_RDONLY) ||
        !OpenOnto(STDOUT_FILENO, streams.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC) ||
        !OpenOnto(STDERR_FILENO, streams.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC)) {
        _exit(127);
    }
    // execve returns only when it fails.
    execve(argv.Program(), argv.Argv(), environ);
    _exit(127);
}

} // namespace

pid_t SpawnProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                   const StandardStreams& streams) {
    // What runs is the command from HostCommand, not program itself; argv holds the C strings that
    // posix_spawn reads, so it lives until the call returns.
    const Command command = HostCommand(program, arguments);
    const platform::CArgumentVector argv(command.program, command.arguments);

    const std::string in = InputOf(streams);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the child in the order added, before exec, so the program starts with
    // descriptors 0, 1 and 2 already on the files.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, streams.out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, streams.err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : kStopSignals) {
        sigaddset(&defaults, signal);
    }
    // Only signals in this set are reset, and only because POSIX_SPAWN_SETSIGDEF is also set;
    // without that flag, ignored dispositions inherited from a nohup start would stay.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, argv.Program(), &actions, &attributes, argv.Argv(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn answers an error number instead of setting errno, so any non-zero result becomes
    // -1, the caller's sign of failure.
    return spawned == 0 ? pid : -1;
}

pid_t SpawnTiedProgram(const std::filesystem::path& program,
                       const std::vector<std::string>& arguments, const StandardStreams& streams) {
    // gettid equals getpid only on the main thread; the death signal follows the thread that
    // forked, so any other thread gets an untied spawn.
    if (gettid() != getpid()) {
        return SpawnProgram(program, arguments, streams);
    }
    // Everything the child uses is built before fork, so between fork and exec the child only
    // reads these objects.
    const Command command = HostCommand(program, arguments);
    const platform::CArgumentVector argv(command.program, command.arguments);
    const std::string in = InputOf(streams);
    // The pid is taken before fork so that the child can tell whether it was already orphaned when
    // it asked for the death signal.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        ExecTied(parent, argv, in, streams);
    }
    // A failed fork answers -1, as SpawnProgram does.
    return pid;
}

std::optional<int> WaitForProgram(pid_t pid) {
    int status = 0;
    pid_t reaped = 0;
    if (!WaitUntil(
            [&] {
                // Any non-zero result ends the wait: the pid when the program ended, or -1 when
                // waitpid fails, for example for a pid that is not a child.
                reaped = waitpid(pid, &status, WNOHANG);
                return reaped != 0;
            },
            kBound, kPollInterval)) {
        // A blocking wait after the kill reaps the program, so no zombie stays behind.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    // reaped is -1 here only when waitpid failed, which gives no status.
    return reaped == pid ? std::optional(status) : std::nullopt;
}

ProgramRun RunProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments, const std::string& input,
                      const std::filesystem::path& scratchDir) {
    const StandardStreams streams{scratchDir / "run.stdin", scratchDir / "run.stdout",
                                  scratchDir / "run.stderr"};
    // The input file is written even when empty; its path is never empty, so it, not /dev/null,
    // becomes stdin.
    WriteBytes(streams.in, input);
    ProgramRun run;
    // exitCode stays -1 when the program cannot start, runs past the bound or is ended by a
    // signal.
    if (const pid_t pid = SpawnProgram(program, arguments, streams); pid > 0) {
        const std::optional<int> status = WaitForProgram(pid);
        if (status && WIFEXITED(*status)) {
            run.exitCode = WEXITSTATUS(*status);
        }
    }
    // The output files are read in every case, so a program that was killed still shows what it
    // wrote before that.
    run.out = ReadFile(streams.out);
    run.err = ReadFile(streams.err);
    return run;
}

} // namespace testsupport
