#include "quorvel/knowledge/text.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(TextTest, DecodesUtf8OneStepAtATime) {
  const struct {
    std::string_view text;
    char32_t codePoint;
    std::size_t length;
    bool valid;
  } kCases[] = {
      {"A", U'A', 1, true},
      {"\xc3\xab", 0xeb, 2, true},
      {"\xe2\x80\xae", 0x202e, 3, true},
      {"\xf0\x9f\x98\x80", 0x1f600, 4, true},
      {"\xf4\x8f\xbf\xbf", 0x10ffff, 4, true},
      {"\x80", 0, 1, false},              // a stray continuation byte
      {"\xc0\x9b", 0, 1, false},          // overlong ESC
      {"\xe0\x80\xaf", 0, 1, false},      // overlong '/'
      {"\xf0\x8f\xbf\xbf", 0, 1, false},  // overlong U+FFFF
      {"\xed\xa0\x80", 0, 1, false},      // a surrogate
      {"\xf4\x90\x80\x80", 0, 1, false},  // above U+10FFFF
      {"\xe2\x80", 0, 1, false},          // cut short
      {"\xe2"
       "A\x80",
       0, 1, false},  // interrupted
      {"\xff", 0, 1, false},
  };
  for (const auto& row : kCases) {
    const utf8Step step = decodeUtf8(row.text, 0);
    EXPECT_EQ(row.valid, step.valid) << row.text;
    EXPECT_EQ(row.length, step.length) << row.text;
    if (row.valid) {
      EXPECT_EQ(row.codePoint, step.codePoint) << row.text;
    }
  }
}

TEST(TextTest, CountsCharactersWithEachInvalidByteAsOne) {
  EXPECT_EQ(0u, characterCount(""));
  EXPECT_EQ(3u, characterCount("Zo\xc3\xab"));
  EXPECT_EQ(2u, characterCount("\xc3\xab\xf0\x9f\x98\x80"));
  // 'A' and 300 continuation bytes are 301 characters, not one.
  EXPECT_EQ(301u, characterCount("A" + std::string(300, '\x80')));
}

TEST(TextTest, SafeTextIsValidUtf8WithoutControls) {
  const struct {
    std::string_view text;
    bool safe;
  } kCases[] = {
      {"", true},
      {"student 1", true},
      {"Zo\xc3\xab", true},
      {"\xc2\xa0", true},       // U+00A0
      {"\xe2\x80\x8d", false},  // U+200D ZERO WIDTH JOINER, a format character
      {"\xe2\x80\x8b", false},  // U+200B ZERO WIDTH SPACE
      {"\xd8\x9c", false},      // U+061C ARABIC LETTER MARK
      {"\xd8\x9b", true},       // U+061B, before it
      {"\xc2\xad", false},      // U+00AD SOFT HYPHEN
      {"\xef\xbb\xbf", false},  // U+FEFF, the byte order mark
      {"\xf3\xa0\x81\x81", false},  // U+E0041, a tag character
      {"\xe2\x81\xa4", false},      // U+2064, the last invisible operator
      {"\xe2\x80\x8a", true},       // U+200A HAIR SPACE, before them
      {"\xe2\x80\xa7", true},       // U+2027, before the separators
      {"\xe2\x80\xaa", false},      // U+202A
      {"\xe2\x81\xa5", true},       // U+2065
      {"\xe2\x81\xa9", false},      // U+2069
      {"\xe2\x81\xaa", false},      // U+206A, a deprecated format character
      {"\xe2\x81\xb0", true},       // U+2070, after them
      {"tab\t", false},
      {"\x1f", false},
      {" ", true},
      {"~", true},
      {"\x7f", false},
      {"\xc2\x80", false},
      {"\xc2\x9f", false},
      {"\xe2\x80\x8f", false},  // U+200F
      {"\xe2\x80\xa9", false},  // U+2029
      {"\xff\xfe", false},
      {"ok\xc0\x9b", false},
  };
  for (const auto& row : kCases) {
    EXPECT_EQ(row.safe, isSafeText(row.text)) << row.text;
  }
}

TEST(TextTest, CountsTerminalColumns) {
  const struct {
    std::string_view text;
    std::size_t columns;
  } kCases[] = {
      {"", 0},
      {"Ada", 3},
      {"Zo\xc3\xab", 3},                // U+00EB, one column
      {"\xe6\x9d\x8e\xe9\x9b\xb7", 4},  // two CJK ideographs, two each
      {"\xef\xbc\xa1", 2},              // U+FF21 FULLWIDTH LATIN CAPITAL A
      {"e\xcc\x81", 1},                 // e and U+0301, a combining acute
      {"\xf0\x9f\x98\x80", 2},          // U+1F600, an emoji
      {"\xe1\x84\x80", 2},              // U+1100, the first wide one
      {"\xe1\x85\xa0", 1},              // U+1160, after the wide range
      {"\xff", 1},                      // an invalid byte
  };
  for (const auto& row : kCases) {
    EXPECT_EQ(row.columns, terminalColumns(row.text)) << row.text;
  }
}

TEST(TextTest, ParsesUnsignedDecimalsOnly) {
  const struct {
    std::string_view text;
    std::optional<unsigned> value;
  } kCases[] = {
      {"0", 0u},
      {"42", 42u},
      {"007", 7u},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"0x10", std::nullopt},
      {"12x", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& row : kCases) {
    EXPECT_EQ(row.value, parseUnsigned(row.text)) << row.text;
  }
}

}  // namespace
}  // namespace quorvel
