/*
 * Tests the GBK-aware text helpers. GbkFind walks the text character by character, so no match can
 * start on a trail byte. GbkFitLength gives the longest prefix within a byte limit that does not
 * split a character. CFixedText's Assign refuses text that is too long, while AssignCut and
 * AppendCut cut it at a character boundary.
 */
#include "platform/text/GbkText.h"

#include "platform/text/FixedText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// "口" is BF DA: its trail byte DA followed by "B" would match "\xDA" "B" if the search
// walked bytes instead of characters.
constexpr std::string_view kText = "A\xBF\xDA"
                                   "B=1 ";

TEST(GbkText, FindNeverMatchesOnATrailByte) {
    // Split literal: "\xDA" "B" is the two bytes DA and 'B', which occur at bytes 2 and 3 of kText
    // but are not a match, because DA is the trail byte of the character starting at 1.
    EXPECT_EQ(platform::GbkFind(kText, "\xDA"
                                       "B"),
              std::string_view::npos);
    EXPECT_EQ(platform::GbkFind(kText, "\xBF\xDA"), 1u);
    EXPECT_EQ(platform::GbkFind(kText, "B"), 3u);
    EXPECT_EQ(platform::GbkFind(kText, "="), 4u);
    // With a start position of 4, the search still finds the '=' at 4.
    EXPECT_EQ(platform::GbkFind(kText, "=", 4), 4u);
    EXPECT_EQ(platform::GbkFind(kText, "Z"), std::string_view::npos);
}

TEST(GbkText, FindTreatsALeadByteAtTheEndAsOneCharacter) {
    // A lead byte with nothing after it counts as a whole character, so a search can still find
    // it.
    EXPECT_EQ(platform::GbkFind("ab\xBF", "\xBF"), 2u);
}

TEST(GbkText, ALeadByteWithoutATrailByteIsOneCharacter) {
    // 0x20, 0x3D and 0x7F are no trail bytes; 0x40 and 0xFE are.
    EXPECT_EQ(platform::GbkFind("\xB0 x", " "), 1u);
    EXPECT_EQ(platform::GbkFind("\xB0=x", "="), 1u);
    EXPECT_EQ(platform::GbkFind("\xB0\x7F", "\x7F"), 1u);
    // 0x40 is taken as the trail byte of B0, so the '@' is part of that character and cannot be
    // matched on its own.
    EXPECT_EQ(platform::GbkFind("\xB0@=", "@"), std::string_view::npos);
    EXPECT_EQ(platform::GbkFind("\xB0\xFE=", "\xFE"), std::string_view::npos);
}

struct FitCase {
    std::string_view text;
    std::size_t maxBytes;
    std::size_t expected;
};

// The texts hold raw GBK bytes, so a case is printed by its sizes instead.
void PrintTo(const FitCase& fit, std::ostream* out) {
    *out << fit.text.size() << " bytes into " << fit.maxBytes;
}

class GbkFitLength : public testing::TestWithParam<FitCase> {};

TEST_P(GbkFitLength, CutsOnlyBetweenCharacters) {
    EXPECT_EQ(platform::GbkFitLength(GetParam().text, GetParam().maxBytes), GetParam().expected);
}

// For example, "a\xBF\xDA" into 2 bytes gives 1, because keeping 2 would cut the two-byte
// character in half; four bytes into 3 gives 2, one whole character.
INSTANTIATE_TEST_SUITE_P(Cases, GbkFitLength,
                         testing::Values(FitCase{"abc", 5, 3}, FitCase{"abc", 2, 2},
                                         FitCase{"a\xBF\xDA", 2, 1}, FitCase{"a\xBF\xDA", 3, 3},
                                         FitCase{"\xBF\xDA\xBF\xDA", 3, 2}, FitCase{"", 0, 0},
                                         FitCase{"ab", 0, 0}));

TEST(FixedText, AssignRefusesWhatDoesNotFitAndKeepsTheOldValue) {
    // Here a CFixedText<4> takes "abc" but not "abcd", so it holds at most three bytes of text.
    platform::CFixedText<4> field;
    EXPECT_TRUE(field.Assign("abc"));
    EXPECT_FALSE(field.Assign("abcd"));
    EXPECT_EQ(field, "abc");
}

TEST(FixedText, AssignCutAndAppendCutStopAtACharacterBoundary) {
    platform::CFixedText<5> field;
    // CFixedText<5> holds four bytes: "a" and one two-byte character take three, and the next
    // character would need five, so the cut comes after it.
    field.AssignCut("a\xBF\xDA\xBF\xDA");
    EXPECT_EQ(field, "a\xBF\xDA");
    // Another two-byte character would bring the text to five bytes, more than fits, so nothing is
    // appended.
    field.AppendCut("\xBF\xDA");
    EXPECT_EQ(field, "a\xBF\xDA");
    // Only 'z' fits into the one byte left, so '!' is dropped.
    field.AppendCut("z!");
    EXPECT_EQ(field, "a\xBF\xDAz");
}

} // namespace
