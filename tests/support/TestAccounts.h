#pragma once

#include <filesystem>

namespace testsupport {

// The accounts that the window's and vornctl's tests log on with, as gatewayd's accounts
// file holds them. Accounts with a connection limit of 1 serve the tests of the limit;
// grace's password holds spaces.
inline constexpr const char* kTestAccounts = R"([alice]
password = Secret-99
balance = 36.80
package = 包月20元
time-used = 31小时
paid-addresses = yes
connection-limit = 1

[bob]
password = Bob-pass-1
balance = 1.00
paid-addresses = no
connection-limit = 3

[carol]
password = Carol-pw-7
connection-limit = 50

[dave]
password = Dave-pass-4
paid-addresses = yes
connection-limit = 50

[erin]
password = Erin-pass-5
connection-limit = 1

[frank]
password = Frank-pass-6
connection-limit = 1

[grace]
password = Grace pw 7
connection-limit = 50

[heidi]
password = Heidi-pass-8
connection-limit = 50

[weak]
password = abc
connection-limit = 3
)";

// Writes kTestAccounts as folder/"accounts.ini" for gatewayd's --accounts, and answers that
// path.
std::filesystem::path WriteTestAccounts(const std::filesystem::path& folder);

} // namespace testsupport
