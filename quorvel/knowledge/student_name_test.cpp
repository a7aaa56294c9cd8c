#include "quorvel/knowledge/student_name.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

// What a record may keep as a student's name: text that shows as it is on
// a teacher's terminal, and reads the same there as it was typed.
TEST(StudentNameTest, TakesSafeUtf8OfOneTo64CodePointsWithoutOuterSpace) {
  const std::string a64(64, 'A');
  std::string e64;
  for (int n = 0; n < 64; ++n) e64 += "\u00e9";
  const struct {
    std::string name;
    bool valid;
  } kCases[] = {
      {"Ada", true},
      {"Ada Lovelace", true},
      {"\u674e\u96f7", true},
      {e64, true},
      {a64, true},
      {a64 + "A", false},
      {a64 + std::string(300, '\x80'), false},
      {"", false},
      {"tab\there", false},
      {"Ben\x7f", false},
      {"Ben\xc2\x9b"
       "2J",
       false},
      {"Ben\u202eniB", false},
      {"Ben\u2066", false},
      {"line\u2028break", false},
      {"\xff\xfe", false},
      {"\xc0\x9b", false},
      {" Ada", false},
      {"Ada ", false},
      {"\u00a0Ada", false},
      {"Ada\u3000", false},
      {"Ada\u200bLovelace", false},
      {"\u061cAda", false},
  };
  for (const auto& row : kCases) {
    EXPECT_EQ(row.valid, validStudentName(row.name)) << row.name;
    EXPECT_EQ(row.valid, !studentNameFault(row.name)) << row.name;
  }
  // Each refusal says which rule the name breaks.
  EXPECT_EQ("it is empty", studentNameFault(""));
  EXPECT_EQ("it is longer than 64 characters", studentNameFault(a64 + "A"));
  EXPECT_EQ("it holds a control character or an invisible one",
            studentNameFault("Ada\u200bLovelace"));
  EXPECT_EQ("it begins or ends with white space", studentNameFault("Ada "));
  EXPECT_EQ("it is not valid UTF-8", studentNameFault("\xff"));
}

}  // namespace
}  // namespace quorvel
