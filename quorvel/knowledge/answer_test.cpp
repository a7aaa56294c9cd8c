/*
 * Checks the shared vocabulary against the built-in bank: each answer's display text, the fixed
 * numbers of a few enumerators, the layout printAndOptions writes, and that question equality and
 * copying work on content. The helpers go through the stream form of print and through
 * builtInBank, so the expected texts are the bank's display texts.
 */
#include "quorvel/knowledge/answer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "quorvel/knowledge/content.h"

namespace quorvel {
namespace {

std::string printed(answer a) {
  std::ostringstream out;
  print(a, out);
  return out.str();
}

std::string displayed(const question& question) {
  std::string out;
  question.printAndOptions(builtInBank(), out);
  return out;
}

// The cases cover 0..23, then noanswer (24), one past it, -1 and both int extremes, so values out
// of range on either side are checked.
TEST(PrintTest, WritesEachDisplayTextExactly) {
  const struct {
    int value;
    const char* text;
  } cases[] = {
      {0, "ionic"},
      {1, "covalent"},
      {2, "metallic"},
      {3, "dispersion forces"},
      {4, "dipole-dipole attraction"},
      {5, "hydrogen bonding"},
      {6, "substance has primary bonding only"},
      {7, "only nonmetals"},
      {8, "only metals"},
      {9, "metals and nonmetals"},
      {10, "high"},
      {11, "low"},
      {12, "solid"},
      {13, "liquid"},
      {14, "gas"},
      {15, "malleable"},
      {16, "brittle"},
      {17, "always"},
      {18, "never"},
      {19, "only when not in solid form"},
      {20, "yes"},
      {21, "no"},
      {22, "continuous"},
      {23, "molecular"},
      {24, "<error>"},
      {25, "<error>"},
      {-1, "<error>"},
      {2147483647, "<error>"},
      {-2147483647 - 1, "<error>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, printed(static_cast<answer>(c.value))) << c.value;
  }
}

// Fixes a few enumerators to their numbers, so reordering either enum fails here; the table above
// names each text by its number.
TEST(PrintTest, EnumeratorsHaveTheirFixedNumbers) {
  EXPECT_EQ(0, ionic);
  EXPECT_EQ(6, not_applicable);
  EXPECT_EQ(9, nonmetals_and_metals);
  EXPECT_EQ(19, not_solid);
  EXPECT_EQ(24, noanswer);
  EXPECT_EQ(0u, NOTHING);
  EXPECT_EQ(4u, NOT_JUST_HIGH_SOLID_BRITTLE_CONTINUOUS_NOTAPPLICABLE);
  EXPECT_EQ(8u, NOT_JUST_COVALENT_MALLEABLE);
}

TEST(PrintTest, TwoCallsRunTogether) {
  std::ostringstream out;
  print(yes, out);
  print(no, out);
  EXPECT_EQ("yesno", out.str());
}

// Options appear in the order listed, not sorted: the middle line is metals and nonmetals.
TEST(PrintAndOptionsTest, NumbersOptionsFromOneOnLinesOfTheirOwn) {
  question q3{"Made of:",
              "Which elements is it most likely to be made of?",
              {only_nonmetals, nonmetals_and_metals, only_metals},
              NOT_JUST_HIGH_SOLID_BRITTLE_CONTINUOUS_NOTAPPLICABLE};
  EXPECT_EQ(
      "Which elements is it most likely to be made of?\n"
      "1. only nonmetals\n"
      "2. metals and nonmetals\n"
      "3. only metals\n",
      displayed(q3));
}

// A default question has an empty text, so its whole output is the line break alone.
TEST(PrintAndOptionsTest, WithoutOptionsWritesTheTextLineOnly) {
  EXPECT_EQ("Any options?\n",
            displayed(question{"Label:", "Any options?", {}, NOTHING}));
  EXPECT_EQ("\n", displayed(question{}));
}

// Nine options fill the list, and the refused tenth leaves all nine in place, printed 1 to 9.
TEST(PrintAndOptionsTest, ATenthOptionIsRefused) {
  question full{"",
                "Pick:",
                {low, high, gas, solid, liquid, yes, no, always, never},
                NOTHING};
  EXPECT_THROW(full.options.push_back(molecular), std::length_error);
  EXPECT_EQ(
      "Pick:\n1. low\n2. high\n3. gas\n4. solid\n5. liquid\n6. yes\n"
      "7. no\n8. always\n9. never\n",
      displayed(full));
}

// base matches the built-in question with id 5, field for field.
class QuestionEqualityTest : public ::testing::Test {
 protected:
  const question base{
      "State at room temperature:",
      "Which state is it most likely to be at room temperature?",
      {solid, liquid},
      NOT_JUST_MALLEABLE_BRITTLE};
};

// Each case changes one field by as little as it can (a trailing space, a letter's case, one
// dropped character), so a field missing from the comparison would show up here. Both operand
// orders are checked.
TEST_F(QuestionEqualityTest, EachFieldTakesPart) {
  const struct {
    const char* change;
    void (*apply)(question&);
  } cases[] = {
      {"info", [](question& x) { x.info = "State at room temperature: "; }},
      {"info case", [](question& x) { x.info = "state at room temperature:"; }},
      {"text", [](question& x) { x.text.remove_suffix(1); }},
      {"flags", [](question& x) { x.rule = ONLY_IF_SECONDARY_GIVEN; }},
      {"option order",
       [](question& x) { std::swap(x.options[0], x.options[1]); }},
      {"option value", [](question& x) { x.options[1] = gas; }},
      {"extra option", [](question& x) { x.options.push_back(gas); }},
      {"fewer options", [](question& x) { x.options.pop_back(); }},
  };
  for (const auto& c : cases) {
    question changed = base;
    c.apply(changed);
    EXPECT_FALSE(changed == base) << c.change;
    EXPECT_FALSE(base == changed) << c.change;
  }
}

// The label is built at run time, so its characters sit at another address than base's literal,
// and static keeps them alive as long as rebuilt's view. The test passes because equality compares
// the characters, not the pointers.
TEST_F(QuestionEqualityTest, ComparesContentNotIdentity) {
  // The same bytes at another address.
  static const std::string label =
      std::string("State at room ") + "temperature:";
  const question rebuilt{
      label, base.text, {solid, liquid}, NOT_JUST_MALLEABLE_BRITTLE};
  EXPECT_TRUE(rebuilt == base);
  EXPECT_TRUE(question{} == question{});
  EXPECT_FALSE(question{} == base);
}

// Editing a copy's views and options, or appending to an assigned copy, leaves base unchanged. The
// views are pointed elsewhere, not written through, and the option list is held by value.
TEST_F(QuestionEqualityTest, CopySharesNothing) {
  question copy = base;
  EXPECT_TRUE(copy == base);
  copy.info = "X";
  copy.text = {};
  copy.options[0] = gas;
  EXPECT_EQ("State at room temperature:", base.info);
  EXPECT_EQ(solid, base.options[0]);
  EXPECT_FALSE(copy == base);

  question assigned;
  assigned = base;
  assigned.options.push_back(gas);
  EXPECT_EQ(2u, base.options.size());
}

}  // namespace
}  // namespace quorvel
