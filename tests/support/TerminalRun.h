#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A program started in a session of its own whose controlling terminal, standard input and
// output are a new pseudo-terminal; the test plays the user at its other end. Every wait is
// bounded; a program still running when the object goes is killed.
class CTerminalRun {
public:
    CTerminalRun(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    ~CTerminalRun();
    CTerminalRun(const CTerminalRun&) = delete;
    CTerminalRun& operator=(const CTerminalRun&) = delete;

    pid_t Pid() const { return m_pid; }

    // Waits until the program has written text; false when it does not within the bound.
    bool WaitForOutput(std::string_view text);
    // Everything the program has written so far, as far as WaitForOutput and Wait read it.
    const std::string& Output() const { return m_output; }

    // Waits until the terminal's echo is on (or off); false when it is not within the bound.
    bool WaitForEcho(bool on) const;
    bool EchoIsOn() const;

    // Types bytes at the terminal, as the keyboard would ("\x03" is Ctrl-C).
    bool Type(std::string_view bytes) const;

    // Waits, bounded, for the program to end, reads what it wrote last, and answers its wait
    // status.
    std::optional<int> Wait();

private:
    // Reads what the program has written and nobody has read yet.
    void ReadWaiting();

    int m_master = -1;
    int m_slave = -1; // held, so that the terminal's settings outlive the program
    pid_t m_pid = -1;
    std::string m_output;
};

} // namespace testsupport
