#include "cli/Vornctl.h"

#include <cstdio>
#include <span>

int main(int argc, char** argv) {
    return cli::CVornctl(stdout, stderr).Run(std::span<char*>(argv + 1, argv + argc));
}
