/*
 * Tests the mapping from a raw value in 0..kRawMax to an outcome 0..n, its inverse rawFor, the
 * reduction of rand() output to a raw value, and the sources built on these. Scripted sources feed
 * chosen raw values through std::ref, so each test can read how many values were used. pullRandom
 * is checked to take and remove the list position that a raw value names, with the top raw value
 * wrapping to position 0.
 */
#include "quorvel/turn/draws.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

#include "testutil/scripted_draws.h"

namespace quorvel {
namespace {

// Each outcome is floor(raw * n / 32767), so n itself comes only from the top raw value. For
// example, 5461 * 6 = 32766 stays below 32767 and gives 0, while 5462 * 6 = 32772 gives 1.
TEST(ScaledDrawTest, Boundaries) {
  const struct {
    unsigned raw, n, outcome;
  } cases[] = {
      {0, 6, 0},     {5461, 6, 0},  {5462, 6, 1},    {32766, 6, 5},
      {32767, 6, 6}, {6553, 5, 0},  {6554, 5, 1},    {26213, 5, 3},
      {26214, 5, 4}, {32766, 5, 4}, {32767, 5, 5},   {0, 1, 0},
      {32766, 1, 0}, {32767, 1, 1}, {32767, 12, 12},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.outcome, scaledDraw(c.raw, c.n)) << c.raw << " over " << c.n;
  }
}

// Integer arithmetic must agree with the quotient taken in floating point,
// in every precision, for every raw value and every n the quiz uses.
TEST(ScaledDrawTest, MatchesFloatingPointQuotient) {
  // Every raw value is tried for every n in all three precisions, so the integer formula cannot
  // part from the quotient at any boundary.
  for (unsigned n = 1; n <= 12; ++n) {
    for (unsigned k = 0; k <= kRawMax; ++k) {
      const unsigned got = scaledDraw(k, n);
      ASSERT_EQ(static_cast<unsigned>(k / 32767.0f * n), got) << k << " " << n;
      ASSERT_EQ(static_cast<unsigned>(k / 32767.0 * n), got) << k << " " << n;
      ASSERT_EQ(static_cast<unsigned>(k / 32767.0L * n), got) << k << " " << n;
    }
  }
}

TEST(ScaledDrawTest, RawForGivesTheFirstRawOfEachOutcome) {
  for (unsigned n = 1; n <= 12; ++n) {
    for (unsigned j = 0; j <= n; ++j) {
      // rawFor(j, n) must be the smallest raw value that gives j: it gives j, and the value just
      // before it gives j - 1.
      const unsigned k = rawFor(j, n);
      EXPECT_EQ(j, scaledDraw(k, n));
      if (k > 0) {
        EXPECT_EQ(j - 1, scaledDraw(k - 1, n));
      }
    }
  }
}

TEST(RawFromRandTest, KeepsTheTopBits) {
  EXPECT_EQ(0u, rawFromRand(0));
  EXPECT_EQ(kRawMax, rawFromRand(RAND_MAX));
  // With a 31-bit RAND_MAX, the expected values show a right shift by 16 that keeps the top 15
  // bits: 65536 becomes 1 and 1 << 30 becomes 16384.
  if (RAND_MAX == INT_MAX) {
    EXPECT_EQ(0u, rawFromRand(65535));
    EXPECT_EQ(1u, rawFromRand(65536));
    EXPECT_EQ(16384u, rawFromRand(1 << 30));
  }
}

// The production source takes exactly one rand() value per draw and scales
// it like any other raw value.
TEST(RandDrawTest, ScalesOneRandValuePerDraw) {
  // Reseeding replays the same rand() sequence, so the two vectors match only if randDraw takes
  // exactly one value per call.
  std::srand(12345);
  std::vector<unsigned> expected;
  for (unsigned n = 1; n <= 12; ++n) {
    expected.push_back(scaledDraw(rawFromRand(std::rand()), n));
  }
  std::srand(12345);
  std::vector<unsigned> drawn;
  for (unsigned n = 1; n <= 12; ++n) drawn.push_back(randDraw(n));
  EXPECT_EQ(expected, drawn);
}

TEST(ScriptedSourceTest, ScalesEachRawValueOnceAndRefusesMore) {
  scriptedSource script{{32767, 16384}};
  // std::ref makes the source share the script's state, so script.used counts the draws made
  // through it. 16384 over 2 gives 32768 / 32767, which is outcome 1.
  const drawSource source = std::ref(script);
  EXPECT_EQ(6u, source(6));
  EXPECT_EQ(1u, source(2));
  EXPECT_EQ(2u, script.used);
  EXPECT_THROW(source(2), std::out_of_range);
}

class PullRandomTest : public ::testing::Test {
 protected:
  // Pulls from `list` with one scripted raw value.
  static unsigned pull(idList& list, unsigned raw) {
    scriptedSource script{{raw}};
    const unsigned id = pullRandom(list, std::ref(script));
    EXPECT_EQ(1u, script.used);
    return id;
  }
};

TEST_F(PullRandomTest, TakesThePositionTheRawValueNames) {
  const idList ionicIds = {0, 2, 3, 4, 5, 7, 8, 9, 11};
  // Over nine ids, 3640 * 9 = 32760 stays at position 0, while 3641 * 9 = 32769 reaches position 1
  // (id 2). 32767 scales to 9, one past the last position, and is expected to take position 0.
  const struct {
    unsigned raw, id;
  } cases[] = {
      {0, 0}, {3640, 0}, {3641, 2}, {16384, 5}, {32766, 11}, {32767, 0},
  };
  for (const auto& c : cases) {
    idList list = ionicIds;
    EXPECT_EQ(c.id, pull(list, c.raw)) << c.raw;
    idList rest = ionicIds;
    // The list must lose exactly the pulled id and keep the others in order.
    rest.erase(std::find(rest.begin(), rest.end(), c.id));
    EXPECT_EQ(rest, list) << c.raw;
  }
}

TEST_F(PullRandomTest, PositionZeroAlsoTakesTheLargestRawValue) {
  // Over nine ids position 0 has 3642 raw values, positions 4 and 8 have
  // 3640 each, the others 3641.
  unsigned counts[9] = {};
  for (unsigned k = 0; k <= kRawMax; ++k) {
    idList list = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    ++counts[pull(list, k)];
  }
  const unsigned expected[9] = {3642, 3641, 3641, 3641, 3640,
                                3641, 3641, 3641, 3640};
  for (unsigned p = 0; p < 9; ++p) EXPECT_EQ(expected[p], counts[p]) << p;
}

TEST_F(PullRandomTest, SingleIdListEmpties) {
  for (unsigned raw : {0u, 16384u, 32766u, 32767u}) {
    idList list = {9};
    EXPECT_EQ(9u, pull(list, raw));
    EXPECT_TRUE(list.empty());
  }
}

TEST_F(PullRandomTest, RepeatedIdRemovesTheFirstOccurrence) {
  // Both 21845 * 3 and 32766 * 3 scale to position 2, yet it is the first 4, at position 0, that
  // is removed.
  for (unsigned raw : {21845u, 32766u}) {
    idList list = {4, 7, 4};
    EXPECT_EQ(4u, pull(list, raw));
    EXPECT_EQ((idList{7, 4}), list);
  }
}

TEST(RemoveQuestionTest, RemovesOnlyTheFirstOccurrence) {
  idList list = {1, 2, 1};
  removeQuestion(list, 1);
  EXPECT_EQ((idList{2, 1}), list);
  idList absent = {0, 2, 3};
  removeQuestion(absent, 6);
  EXPECT_EQ((idList{0, 2, 3}), absent);
  idList empty;
  removeQuestion(empty, 0);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace quorvel
