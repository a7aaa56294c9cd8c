#include "quorvel/record/postgresql_module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {
namespace {

using namespace std::string_literals;

// The big-endian bytes of `value`, `size` of them.
std::string bytes(std::uint64_t value, std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t at = size; at-- > 0; value >>= 8)
    out[at] = static_cast<char>(value & 0xff);
  return out;
}

// A row of the binary format: its field count, then each field's length
// and bytes, a length of -1 for a null.
std::string binaryRow(const std::vector<std::optional<std::string>>& fields) {
  std::string out = bytes(fields.size(), 2);
  for (const auto& field : fields)
    out += field ? bytes(field->size(), 4) + *field : bytes(0xffffffffU, 4);
  return out;
}

const std::string kHeader = "PGCOPY\n\377\r\n\0"s + bytes(0, 4) + bytes(0, 4);

// The first message opens with the header, alone or before the first row;
// every later one is a row or the trailer. Anything else, a critical flag
// or a field longer than its message among them, is refused.
TEST(BinaryCopyFieldsTest, ReadsTheHeaderRowsAndTrailer) {
  using field = std::optional<std::string>;
  const std::string row = binaryRow({"7"s, std::nullopt, ""s, "a\tb\n\\N"s});
  const std::vector<field> fields = {"7", std::nullopt, "", "a\tb\n\\N"};
  const struct {
    const char* name;
    bool headerRead;  // before the message
    std::string message;
    copyMessage read;
    std::vector<field> fields;
  } kCases[] = {
      {"header and row", false, kHeader + row, copyMessage::row, fields},
      {"header alone", false, kHeader, copyMessage::headerAlone, {}},
      {"header with an extension", false,
       "PGCOPY\n\377\r\n\0"s + bytes(0, 4) + bytes(3, 4) + "ext" + row,
       copyMessage::row, fields},
      {"a flag a reader may ignore", false,
       "PGCOPY\n\377\r\n\0"s + bytes(1U << 17, 4) + bytes(0, 4) + row,
       copyMessage::row, fields},
      {"row", true, row, copyMessage::row, fields},
      {"row of no fields", true, bytes(0, 2), copyMessage::row, {}},
      {"trailer", true, bytes(0xffff, 2), copyMessage::end, {}},
      {"row before the header", false, row, copyMessage::unreadable, {}},
      {"header twice", true, kHeader + row, copyMessage::unreadable, {}},
      {"a critical flag",
       false,
       "PGCOPY\n\377\r\n\0"s + bytes(1, 4) + bytes(0, 4) + row,
       copyMessage::unreadable,
       {}},
      {"rows' OIDs",
       false,
       "PGCOPY\n\377\r\n\0"s + bytes(1U << 16, 4) + bytes(0, 4) + row,
       copyMessage::unreadable,
       {}},
      {"an extension past the message",
       false,
       "PGCOPY\n\377\r\n\0"s + bytes(0, 4) + bytes(9, 4) + "ext",
       copyMessage::unreadable,
       {}},
      {"a field past the message",
       true,
       bytes(1, 2) + bytes(5, 4) + "abc",
       copyMessage::unreadable,
       {}},
      {"fewer fields than its count",
       true,
       bytes(2, 2) + bytes(1, 4) + "a",
       copyMessage::unreadable,
       {}},
      {"bytes after the row", true, row + "x", copyMessage::unreadable, {}},
      {"bytes after the trailer",
       true,
       bytes(0xffff, 2) + "x",
       copyMessage::unreadable,
       {}},
      {"empty", true, "", copyMessage::unreadable, {}},
  };
  for (const auto& row : kCases) {
    bool headerRead = row.headerRead;
    serverFields read;
    ASSERT_EQ(row.read, binaryCopyFields(row.message, headerRead, read))
        << row.name;
    if (row.read != copyMessage::row) continue;
    EXPECT_TRUE(headerRead) << row.name;
    std::vector<field> got;
    for (const auto& f : read)
      got.push_back(f ? field(std::string(*f)) : std::nullopt);
    EXPECT_EQ(row.fields, got) << row.name;
  }
}

// Integers come in their type's width and sign; a timestamptz is whole
// seconds since 1970 rounded down, with neither infinity a time.
TEST(BinaryCopyFieldsTest, ReadsIntegersAndTimes) {
  const struct {
    std::string field;
    std::optional<long long> integer;
  } kIntegers[] = {
      {bytes(1, 2), 1},
      {bytes(0xffff, 2), -1},
      {bytes(0x7fff, 2), 32767},
      {bytes(0xfffffffe, 4), -2},
      {bytes(4294967295ULL, 8), 4294967295LL},
      {bytes(0x8000000000000000ULL, 8), -9223372036854775807LL - 1},
      {bytes(1, 1), std::nullopt},
      {bytes(1, 3), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : kIntegers)
    EXPECT_EQ(row.integer, binaryInteger(std::string_view(row.field)))
        << row.field.size();
  EXPECT_EQ(std::nullopt, binaryInteger(std::nullopt));

  constexpr long long kMillennium = 946684800;  // 2000-01-01T00:00:00Z
  const struct {
    long long micros;
    std::optional<long long> seconds;
  } kTimes[] = {
      {0, kMillennium},
      {999999, kMillennium},
      {1000000, kMillennium + 1},
      {-1, kMillennium - 1},
      {-1000000, kMillennium - 1},
      {-1000001, kMillennium - 2},
      {-kMillennium * 1000000, 0},
      {0x7fffffffffffffffLL, std::nullopt},
      {-0x7fffffffffffffffLL - 1, std::nullopt},
  };
  for (const auto& row : kTimes)
    EXPECT_EQ(row.seconds, binarySeconds(std::string_view(bytes(
                               static_cast<std::uint64_t>(row.micros), 8))))
        << row.micros;
  EXPECT_EQ(std::nullopt, binarySeconds(std::string_view(bytes(0, 4))));
  EXPECT_EQ(std::nullopt, binarySeconds(std::nullopt));
}

}  // namespace
}  // namespace quorvel
