/*
 * Tests config::ProtectData and UnprotectData, which seal bytes into a block bound to a machine
 * identity and open it again. Two fixed identities give this machine and another, and Seal always
 * seals on this one. The cases cover round trips and the readable description inside the block.
 * They also cover failure on another machine or without an identity, the sealed and unsealed size
 * limits, and damage to each part of the block.
 */
#include "platform/protect/ProtectData.h"

#include "tests/support/fakes/FixedMachineIdentity.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

const platform::CFixedMachineIdentity kThisMachine("3d1219c7c4c5404aaa1f6d2a48adfda4");
const platform::CFixedMachineIdentity kOtherMachine("0123456789abcdef0123456789abcdef");
const platform::CFixedMachineIdentity kNoIdentity("");

std::string Seal(std::string_view data) {
    std::string sealed;
    std::string error;
    // EXPECT is used rather than ASSERT because ASSERT only works in functions returning void.
    // After a failure the function still returns, giving the empty string.
    EXPECT_TRUE(config::ProtectData(kThisMachine, data, sealed, &error)) << error;
    return sealed;
}

// The bytes a block adds to the data it seals.
std::size_t Overhead() {
    // Sealing nothing gives the bytes every block carries. The limit test below relies on the
    // block growing by one byte for each data byte beyond that.
    return Seal("").size();
}

class ProtectDataRoundTrip : public testing::TestWithParam<std::string> {};

TEST_P(ProtectDataRoundTrip, GivesBackTheSameBytesOnTheSameMachine) {
    const std::string sealed = Seal(GetParam());
    std::string data = "old";
    std::string error;
    ASSERT_TRUE(config::UnprotectData(kThisMachine, sealed, data, error)) << error;
    EXPECT_EQ(data, GetParam());
}

// Cases: empty data, one byte, bytes including a NUL and non-ASCII bytes (the length 6 keeps the
// NUL), and the largest size unsealing accepts, one below kUnprotectedDataLimit.
INSTANTIATE_TEST_SUITE_P(Blocks, ProtectDataRoundTrip,
                         testing::Values(std::string(), std::string("a"),
                                         std::string("\xD5\xC5\0\xC8\xFD\n", 6),
                                         std::string(config::kUnprotectedDataLimit - 1, 'x')));

TEST(ProtectData, BlockCarriesTheDescriptionButNotTheData) {
    const std::string sealed = Seal("secret password");
    EXPECT_NE(sealed.find(config::kProtectedDataDescription), std::string::npos);
    EXPECT_EQ(sealed.find("secret"), std::string::npos);
}

TEST(ProtectData, SealsTheSameDataDifferentlyEachTime) {
    // Both calls seal the same text on the same machine and are still expected to differ.
    EXPECT_NE(Seal("same data"), Seal("same data"));
}

TEST(ProtectData, AnotherMachineCannotUnseal) {
    const std::string sealed = Seal("settings");
    std::string data = "untouched";
    std::string error;
    EXPECT_FALSE(config::UnprotectData(kOtherMachine, sealed, data, error));
    EXPECT_EQ(error, "Protect Data fails");
    EXPECT_EQ(data, "untouched");
}

TEST(ProtectData, AMachineWithoutIdentityCanNeitherSealNorUnseal) {
    std::string sealed = "untouched";
    std::string error;
    EXPECT_FALSE(config::ProtectData(kNoIdentity, "settings", sealed, &error));
    EXPECT_EQ(error, "Protect Data fails");
    EXPECT_EQ(sealed, "untouched");

    std::string data;
    error.clear();
    EXPECT_FALSE(config::UnprotectData(kNoIdentity, Seal("settings"), data, error));
    EXPECT_EQ(error, "Protect Data fails");
}

TEST(ProtectData, FailsSilentlyWithoutAnErrorText) {
    std::string sealed;
    EXPECT_FALSE(config::ProtectData(kNoIdentity, "settings", sealed));
    // No error pointer is passed, so the calls only report failure. The second fails on size
    // alone, and sealed stays empty through both.
    EXPECT_FALSE(
        config::ProtectData(kThisMachine, std::string(config::kProtectedDataLimit, 'x'), sealed));
    EXPECT_TRUE(sealed.empty());
}

TEST(ProtectData, RefusesABlockThatWouldReachTheSealedLimit) {
    // The largest data whose block is kProtectedDataLimit - 1 bytes. One byte more would make the
    // block reach the limit.
    const std::size_t largest = config::kProtectedDataLimit - 1 - Overhead();
    std::string sealed;
    std::string error;
    ASSERT_TRUE(config::ProtectData(kThisMachine, std::string(largest, 'x'), sealed, &error));
    EXPECT_EQ(sealed.size(), config::kProtectedDataLimit - 1);

    sealed = "untouched";
    EXPECT_FALSE(config::ProtectData(kThisMachine, std::string(largest + 1, 'x'), sealed, &error));
    EXPECT_EQ(error, "protected data is too large");
    EXPECT_EQ(sealed, "untouched");
}

TEST(ProtectData, UnsealingRefusesDataThatReachesTheUnsealedLimit) {
    // Sealing kUnprotectedDataLimit bytes succeeds, so this size is refused only when unsealing.
    const std::string sealed = Seal(std::string(config::kUnprotectedDataLimit, 'x'));
    std::string data = "untouched";
    std::string error;
    EXPECT_FALSE(config::UnprotectData(kThisMachine, sealed, data, error));
    EXPECT_EQ(error, "unprotected data is too large");
    EXPECT_EQ(data, "untouched");
}

// A change to a block: one byte flipped at an offset, or the block cut to a length. Both
// count from the block's start, or from its end when negative.
struct DamageCase {
    const char* name;
    bool cut;
    long at;
};

void PrintTo(const DamageCase& damage, std::ostream* out) {
    *out << damage.name;
}

class ProtectDataDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(ProtectDataDamage, IsNoticed) {
    std::string sealed = Seal("<VORNClientConfig/>");
    const DamageCase& damage = GetParam();
    // Negative offsets count from the end. With at = -1, a flip changes the last byte and a cut
    // leaves size - 1 bytes.
    const auto offset = static_cast<std::size_t>(
        damage.at >= 0 ? damage.at : static_cast<long>(sealed.size()) + damage.at);
    if (damage.cut) {
        sealed.resize(offset);
    } else {
        // Flipping just the lowest bit is expected to be noticed in every part of the block.
        sealed[offset] ^= 0x01;
    }
    std::string data = "untouched";
    std::string error;
    EXPECT_FALSE(config::UnprotectData(kThisMachine, sealed, data, error));
    EXPECT_EQ(error, "Protect Data fails");
    EXPECT_EQ(data, "untouched");
}

// Offsets inside the header follow the layout: magic 8, version 1, length 2, description.
constexpr long kDescriptionStart = 11;
// 36 = 11 + 25, the first byte after the description. The cases put the salt there, the nonce 16
// bytes later at 52 and the data 12 bytes after that at 64, with the tag at the very end.
constexpr long kHeaderEnd = kDescriptionStart + 25;

INSTANTIATE_TEST_SUITE_P(
    Blocks, ProtectDataDamage,
    testing::Values(DamageCase{"magic", false, 0}, DamageCase{"version", false, 8},
                    DamageCase{"description_length", false, 10},
                    DamageCase{"description", false, kDescriptionStart},
                    DamageCase{"salt", false, kHeaderEnd},
                    DamageCase{"nonce", false, kHeaderEnd + 16},
                    DamageCase{"data", false, kHeaderEnd + 28}, DamageCase{"tag", false, -1},
                    DamageCase{"empty", true, 0}, DamageCase{"header_only", true, kHeaderEnd},
                    DamageCase{"one_byte_short", true, -1}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

} // namespace
