#pragma once

#include <cstdio>
#include <span>

namespace cli {

// The command-line front end: reads the command line, runs the chosen subcommand in the
// working directory, and answers its exit status. Output is UTF-8.
class CVornctl {
public:
    CVornctl(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) {}

    // Runs the command line (without the program name) and answers the exit status. A
    // password given on the command line is overwritten in arguments once it is read.
    int Run(std::span<char*> arguments);

private:
    std::FILE* m_out;
    std::FILE* m_err;
};

} // namespace cli
