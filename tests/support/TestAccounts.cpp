/*
 * Writes the shared test accounts as accounts.ini in folder and answers that path.
 */
#include "tests/support/TestAccounts.h"

#include "tests/support/TempFolder.h"

namespace testsupport {

std::filesystem::path WriteTestAccounts(const std::filesystem::path& folder) {
    std::filesystem::path accounts = folder / "accounts.ini";
    WriteBytes(accounts, kTestAccounts);
    return accounts;
}

} // namespace testsupport
