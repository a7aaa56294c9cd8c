#include "quorvel/record/postgresql_module.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {
namespace {

// A row of COPY's text format comes apart at its tabs, with "\N" a null and
// COPY's escapes undone, wherever they stand in the field; a line COPY does
// not write is refused.
TEST(CopyFieldsTest, SplitsARowAndUndoesItsEscapes) {
  using field = std::optional<std::string>;
  const struct {
    std::string_view line;
    bool read;
    std::vector<field> fields;
  } kCases[] = {
      {"1\tab\t\\N\n", true, {"1", "ab", std::nullopt}},
      {"\n", true, {""}},
      {"\t\n", true, {"", ""}},
      {"State: liquid\\nConducts: no\t7\n",
       true,
       {"State: liquid\nConducts: no", "7"}},
      {"a\\tb\\\\c\\rd\t\\b\\f\\v\n", true, {"a\tb\\c\rd", "\b\f\v"}},
      // "\\N" is a backslash and an N, not a null.
      {"\\\\N\n", true, {"\\N"}},
      {"1\t2", false, {}},
      {"ends in a backslash\\\n", false, {}},
      {"octal \\101\n", false, {}},
      {"", false, {}},
  };
  for (const auto& row : kCases) {
    std::vector<std::string> spare;
    serverFields fields;
    ASSERT_EQ(row.read, copyFields(row.line, spare, fields)) << row.line;
    if (!row.read) continue;
    std::vector<field> got;
    for (const auto& f : fields)
      got.push_back(f ? field(std::string(*f)) : std::nullopt);
    EXPECT_EQ(row.fields, got) << row.line;
  }
}

// The fields of a row stay valid while later fields of it are undone: the
// spare strings are sized before the first is written.
TEST(CopyFieldsTest, KeepsEarlierFieldsWhileLaterOnesAreUndone) {
  std::vector<std::string> spare;
  serverFields fields;
  ASSERT_TRUE(copyFields("x\\n\t\\ty\ta\\\\b\\nc\n", spare, fields));
  ASSERT_EQ(3U, fields.size());
  EXPECT_EQ("x\n", *fields[0]);
  EXPECT_EQ("\ty", *fields[1]);
  EXPECT_EQ("a\\b\nc", *fields[2]);
  // A wider row later reuses and grows the spares.
  ASSERT_TRUE(copyFields("\\n\t\\n\t\\n\t\\n\n", spare, fields));
  EXPECT_EQ(4U, fields.size());
  for (const auto& f : fields) EXPECT_EQ("\n", *f);
}

}  // namespace
}  // namespace quorvel
