// Starts gatewayd as a test does, with its files in FOLDER, writes its process id to
// FOLDER/gatewayd.pid once it serves, and waits to be killed: gatewayd_starter FOLDER.
#include "tests/support/GatewaydProcess.h"
#include "tests/support/TempFolder.h"

#include <unistd.h>

#include <filesystem>
#include <string>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    testsupport::CGatewaydProcess gatewayd(folder);
    if (!gatewayd.StartSite(folder, {})) {
        return 1;
    }
    // Renamed into place, so a reader never sees half of it.
    testsupport::WriteBytes(folder / "gatewayd.pid.part", std::to_string(gatewayd.Pid()));
    std::filesystem::rename(folder / "gatewayd.pid.part", folder / "gatewayd.pid");
    for (;;) {
        pause();
    }
}
