/*
 * Tests of CLocalIPMACCache, which seals its pairs as an IP2MAC document for one machine identity
 * into "imcache" in a folder and reads them back. Each test builds a cache on a temporary folder,
 * adds pairs with AddText or Set, then either saves and unseals the written bytes with
 * UnprotectData, or plants a file and checks that Load leaves zero pairs. Load replaces what the
 * cache held rather than merging, and a file it cannot use loads as empty with status 0. A failed
 * save must leave the earlier file byte for byte and nothing else in the folder, and MergeList
 * only adds pairs the cache lacks, dropping pairs the list no longer carries when the union would
 * not fit.
 */
#include "arpguard/LocalIPMACCache.h"

#include "platform/protect/ProtectData.h"
#include "tests/arpguard/IPMACTestSupport.h"
#include "tests/support/StuckPipe.h"
#include "tests/support/TempFolder.h"
#include "tests/support/fakes/FixedMachineIdentity.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>
#include <string>

namespace {

using arpguard::CLocalIPMACCache;
using arpguardtest::Listing;
using testsupport::CTempFolder;
using testsupport::PermissionBits;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Two identities with different ids: a document sealed for kOtherMachine must not unseal on
// kThisMachine; the tests expect Save with kNoMachine to fail.
const platform::CFixedMachineIdentity kThisMachine("3d1219c7c4c5404aaa1f6d2a48adfda4");
const platform::CFixedMachineIdentity kOtherMachine("0123456789abcdef0123456789abcdef");
const platform::CFixedMachineIdentity kNoMachine("");

// Seals text for machine; a failed seal is recorded as a non-fatal test failure and whatever
// sealed then holds is returned.
std::string SealedOn(const platform::CMachineIdentity& machine, std::string_view text) {
    std::string sealed;
    EXPECT_TRUE(config::ProtectData(machine, text, sealed));
    return sealed;
}

// A fixed seed, so each run and each case gets the same bytes; each byte is the low 8 bits of one
// draw.
std::string RandomBytes(std::size_t count) {
    std::mt19937 generator(20261210);
    std::string bytes(count, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

// Besides the round trip, checks that the saved file is readable by its owner alone and that no
// other file is left in the folder.
TEST(LocalIPMACCache, SavesASealedDocumentThatLoadsBackUnchanged) {
    const CTempFolder folder;
    CLocalIPMACCache cache(folder.Path(), kThisMachine);
    ASSERT_EQ(cache.AddText("0a010203", "001a2b3c4d5e"), 0);
    ASSERT_EQ(cache.AddText("cb007101", "02000000aa01"), 0);
    ASSERT_EQ(cache.Save(), 0);

    std::string text;
    std::string error;
    ASSERT_TRUE(config::UnprotectData(kThisMachine, ReadBytes(folder / "imcache"), text, error));
    // The unsealed text carries a trailing NUL byte, so Save seals the terminator along with the
    // document.
    EXPECT_EQ(text, R"(<IP2MAC><IPMAC ip="0a010203" mac="001a2b3c4d5e"/>)"
                    R"(<IPMAC ip="cb007101" mac="02000000aa01"/></IP2MAC>)" +
                        std::string(1, '\0'));
    EXPECT_EQ(PermissionBits(folder / "imcache"), 0600u);
    EXPECT_EQ(folder.Listing(), "imcache");

    CLocalIPMACCache loaded(folder.Path(), kThisMachine);
    // A pair present before Load that must be gone afterwards, proving Load replaces the cache's
    // contents.
    ASSERT_EQ(loaded.AddText("01010101", "010101010101"), 0);
    EXPECT_EQ(loaded.Load(), 0);
    EXPECT_EQ(Listing(loaded), "0a010203=001a2b3c4d5e cb007101=02000000aa01");
}

// An empty cache seals as the self-closed <IP2MAC/> plus NUL, and loading it clears the pair added
// after the save.
TEST(LocalIPMACCache, AnEmptyCacheRoundTrips) {
    const CTempFolder folder;
    CLocalIPMACCache cache(folder.Path(), kThisMachine);
    ASSERT_EQ(cache.Save(), 0);
    std::string text;
    std::string error;
    ASSERT_TRUE(config::UnprotectData(kThisMachine, ReadBytes(folder / "imcache"), text, error));
    EXPECT_EQ(text, std::string("<IP2MAC/>") + '\0');
    ASSERT_EQ(cache.AddText("0a010203", "001a2b3c4d5e"), 0);
    EXPECT_EQ(cache.Load(), 0);
    EXPECT_EQ(cache.Size(), 0u);
}

struct UnusableFileCase {
    const char* name;
    // Whether the case writes imcache at all; with false the bytes are ignored.
    std::string bytes; // empty with present false: no file at all
    bool present;
};

class UnusableFile : public ::testing::TestWithParam<UnusableFileCase> {};

// The pair added first shows that Load empties the cache even when it cannot use the file, instead
// of leaving old pairs in place.
TEST_P(UnusableFile, LoadsEmptyWithoutFailing) {
    const CTempFolder folder;
    if (GetParam().present) {
        WriteBytes(folder / "imcache", GetParam().bytes);
    }
    CLocalIPMACCache cache(folder.Path(), kThisMachine);
    ASSERT_EQ(cache.AddText("0a010203", "001a2b3c4d5e"), 0);
    EXPECT_EQ(cache.Load(), 0);
    EXPECT_EQ(cache.Size(), 0u);
}

// One pair and no trailing NUL, sealed or written plainly by the cases below.
const std::string kDocument = R"(<IP2MAC><IPMAC ip="0a010203" mac="001a2b3c4d5e"/></IP2MAC>)";

// PlainDocument is unsealed text, FromAnotherMachine is sealed for the wrong identity,
// SealedNonsense unseals correctly but is no complete document, and the random cases are 4096 and
// 70000 bytes; the lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableFile,
    ::testing::Values(UnusableFileCase{"Missing", "", false}, UnusableFileCase{"Empty", "", true},
                      UnusableFileCase{"FromAnotherMachine", SealedOn(kOtherMachine, kDocument),
                                       true},
                      UnusableFileCase{"RandomBytes", RandomBytes(4096), true},
                      UnusableFileCase{"LargerThanASealedBlock", RandomBytes(70000), true},
                      UnusableFileCase{"PlainDocument", kDocument, true},
                      UnusableFileCase{"SealedNonsense", SealedOn(kThisMachine, "<IP2MAC>"), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocalIPMACCache, AFailedSaveLeavesTheFileAsItWas) {
    const CTempFolder folder;
    // Sealed with the trailing NUL, as Save would write it, so the file is a usable one that the
    // failed saves must not touch.
    const std::string old = SealedOn(kThisMachine, kDocument + '\0');
    WriteBytes(folder / "imcache", old);

    CLocalIPMACCache unsealable(folder.Path(), kNoMachine);
    ASSERT_EQ(unsealable.AddText("0a010204", "001a2b3c4d5e"), 0);
    EXPECT_EQ(unsealable.Save(), -1);

    // Some 900 pairs: more text than Load could unseal again.
    CLocalIPMACCache tooMany(folder.Path(), kThisMachine);
    // Addresses 0 to 899, each with a MAC of six bytes of 1.
    for (std::uint32_t i = 0; i < 900; ++i) {
        ASSERT_EQ(tooMany.Set(i, std::vector<std::uint8_t>(6, 1)), 0);
    }
    EXPECT_EQ(tooMany.Save(), -1);

    // The folder "missing" is never created, so the save has nowhere to write.
    CLocalIPMACCache nowhere(folder / "missing", kThisMachine);
    EXPECT_EQ(nowhere.Save(), -1);

    // After all three failures the file still holds the old bytes and no leftover file sits beside
    // it.
    EXPECT_EQ(ReadBytes(folder / "imcache"), old);
    EXPECT_EQ(folder.Listing(), "imcache");
}

// A pipe that no writer opens stands where imcache belongs; Load must return empty without
// blocking on it, and Rescued staying false is what the test takes as Load not having waited.
TEST(LocalIPMACCache, APipeInPlaceOfTheFileLoadsEmptyWithoutWaiting) {
    const CTempFolder folder;
    testsupport::CStuckPipe pipe(folder / "imcache");
    CLocalIPMACCache cache(folder.Path(), kThisMachine);
    ASSERT_EQ(cache.AddText("0a010203", "001a2b3c4d5e"), 0);
    EXPECT_EQ(cache.Load(), 0);
    EXPECT_EQ(cache.Size(), 0u);
    EXPECT_FALSE(pipe.Rescued());
}

// The list authenticates nothing: it adds pairs, and never replaces one on record.
TEST(LocalIPMACCache, MergeListAddsTheListsNewPairsOnly) {
    // An empty path: this test neither loads nor saves, so MergeList works in memory alone.
    CLocalIPMACCache cache(std::filesystem::path(), kThisMachine);
    ASSERT_EQ(cache.AddText("0a010203", "001a2b3c4d5e"), 0);
    ASSERT_EQ(cache.AddText("0a010205", "001a2b3c4d55"), 0);
    arpguardtest::CMemoryCache list;
    ASSERT_EQ(list.AddText("0a010203", "02005e005366"), 0);
    ASSERT_EQ(list.AddText("0a010204", "001a2b3c4d44"), 0);
    EXPECT_EQ(cache.MergeList(list), 0);
    // 0a010203 keeps its local MAC, 0a010204 comes from the list, and 0a010205 stays although the
    // list lacks it.
    EXPECT_EQ(Listing(cache), "0a010203=001a2b3c4d5e 0a010204=001a2b3c4d44 0a010205=001a2b3c4d55");
}

// Together they would not fit the file: the pairs the list no longer carries make room,
// and those both hold keep the local address.
TEST(LocalIPMACCache, MergeListMakesRoomByDroppingWhatTheListNoLongerCarries) {
    // The cache holds 0 to 599 with MACs of 1s, the list 300 to 899 with MACs of 2s; the union of
    // 900 pairs is as many as the failing save above.
    CLocalIPMACCache cache(std::filesystem::path(), kThisMachine);
    arpguardtest::CMemoryCache list;
    for (std::uint32_t i = 0; i < 600; ++i) {
        ASSERT_EQ(cache.Set(i, std::vector<std::uint8_t>(6, 1)), 0);
        ASSERT_EQ(list.Set(i + 300, std::vector<std::uint8_t>(6, 2)), 0);
    }
    ASSERT_TRUE(cache.Fits());
    EXPECT_EQ(cache.MergeList(list), 0);
    EXPECT_TRUE(cache.Fits());
    // 600 = 900 - 300: addresses 0 to 299, which only the cache holds, are dropped, 300 to 599
    // keep the local MAC, and 600 to 899 come from the list.
    EXPECT_EQ(cache.Size(), 600u);
    EXPECT_FALSE(cache.Holds(299));
    std::array<std::uint8_t, arpguard::kMaxMACLength> mac{};
    std::uint32_t length = 0;
    // Lookup fills mac and length and returns 0 when the address is held.
    ASSERT_EQ(cache.Lookup(300, mac, length), 0);
    EXPECT_EQ(mac[0], 1);
    ASSERT_EQ(cache.Lookup(899, mac, length), 0);
    EXPECT_EQ(mac[0], 2);
}

} // namespace
