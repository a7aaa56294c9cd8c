#include "tools/report/report.h"

#include <gtest/gtest.h>

#include <sstream>

#include "quorvel/knowledge/content.h"
#include "quorvel/record/testutil.h"

namespace quorvel {
namespace {

// 3 correct of 10, z = 1.959964, z² = 3.841459:
//   centre = (0.3 + 3.841459 / 20) / (1 + 3.841459 / 10)
//          = 0.492073 / 1.384146 = 0.355506
//   half   = 1.959964 × √(0.3 × 0.7 / 10 + 3.841459 / 400) / 1.384146
//          = 1.959964 × √0.030604 / 1.384146 = 0.247715
//   interval 0.107791 to 0.603222.
// At 0 or at n correct one bound is exactly 0 or 1.
TEST(WilsonIntervalTest, MatchesTheBoundsWorkedByHand) {
  const struct {
    long long correct, attempts;
    double low, high;
  } kCases[] = {
      {3, 10, 0.107791, 0.603222},
      {1, 20, 0.008881, 0.236131},
      {0, 5, 0.0, 0.434482},
      {4, 4, 0.510109, 1.0},
  };
  for (const auto& row : kCases) {
    const shareInterval bounds = wilsonInterval(row.correct, row.attempts);
    EXPECT_NEAR(row.low, bounds.low, 5e-7)
        << row.correct << "/" << row.attempts;
    EXPECT_NEAR(row.high, bounds.high, 5e-7)
        << row.correct << "/" << row.attempts;
    EXPECT_LE(0.0, bounds.low);
    EXPECT_GE(1.0, bounds.high);
  }
}

class ReportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitQuestions(); }

  void SetUp() override {
    copyClassRecord(path);
    std::string reason;
    ASSERT_TRUE(readRecordAt(path, {}, figures, reason)) << reason;
  }

  temporaryFolder folder;
  const std::string path = folder.file("class.db");
  recordFigures figures;
};

TEST_F(ReportTest, WritesOneCsvRowPerItemWithItsShares) {
  std::ostringstream out;
  writeCsv(figures, out);
  EXPECT_EQ(
      "substance,question_id,question,options,attempts,correct,facility,"
      "facility_low,facility_high,chance,unsettled\r\n"
      "Ionic,9,Will it conduct electricity?,"
      "always / never / only when not in solid form,"
      "20,1,0.0500,0.0089,0.2361,0.3333,0.6000\r\n"
      "Metallic,8,Is it more likely to be malleable or brittle?,"
      "malleable / brittle,10,3,0.3000,0.1078,0.6032,0.5000,0.2000\r\n"
      "Dispersion,10,Are its molecules polar?,yes / no,"
      "4,4,1.0000,0.5101,1.0000,0.5000,0.0000\r\n",
      out.str());
}

TEST_F(ReportTest, WritesTotalsStudentsAndItemsHardestFirst) {
  std::ostringstream out;
  writeReport(figures, {1, std::nullopt}, out);
  EXPECT_EQ(
      "Quorvel report: 1 record\n"
      "\n"
      "Totals: 3 students, 4 sessions, 34 attempts, 23.5% correct\n"
      "\n"
      "Students\n"
      "  name  sessions  attempts  correct  last active\n"
      "  Ada          2        30    13.3%  2026-03-09T11:10:00Z\n"
      "  Ben          1         4   100.0%  2026-03-10T10:02:00Z\n"
      "  Cy           1         0        -  2026-03-10T11:00:00Z\n"
      "\n"
      "Items, hardest first: 1 item at or below chance, 1 item mostly "
      "unsettled\n"
      "    facility               95% interval  chance  attempts"
      "  unsettled\n"
      "  an ionic compound \u00b7 Will it conduct electricity? (always / "
      "never / only when not in solid form)\n"
      "        5.0% [#.........]     0.9-23.6%   33.3%        20"
      "      60.0%\n"
      "    ! facility interval at or below chance\n"
      "    ! most attempts unsettled\n"
      "  a metal \u00b7 Is it more likely to be malleable or brittle? "
      "(malleable / brittle)\n"
      "       30.0% [###.......]    10.8-60.3%   50.0%        10"
      "      20.0%\n"
      "  a molecular substance with dispersion forces \u00b7 Are its "
      "molecules polar? (yes / no)\n"
      "      100.0% [##########]   51.0-100.0%   50.0%         4"
      "       0.0%\n",
      out.str());
}

TEST_F(ReportTest, NamesTheStudentAndSaysWhenThereIsNothingToCount) {
  recordFigures none;
  std::string reason;
  ASSERT_TRUE(readRecordAt(path, "Eve", none, reason)) << reason;
  std::ostringstream out;
  writeReport(none, {2, "Eve"}, out);
  EXPECT_EQ(
      "Quorvel report: 2 records, student Eve\n"
      "\n"
      "Totals: 0 students, 0 sessions, 0 attempts, - correct\n"
      "\n"
      "Students\n"
      "  no session\n"
      "\n"
      "Items, hardest first: 0 items at or below chance, 0 items mostly "
      "unsettled\n"
      "  no attempt\n",
      out.str());
}

// Ties in facility go to the item with more attempts, then to profile and
// question order; the flags sit on their thresholds.
TEST(RankItemsTest, PutsTheHardestFirstAndFlagsOnTheThresholds) {
  InitQuestions();
  recordFigures figures;
  // Profiles 0 Ionic, 2 Metallic, 5 Dispersion; question 8 has two options.
  figures.items = {{0, 8, 5, 0, 3},   // 0 of 5: high 0.4345 <= 0.5
                   {2, 8, 4, 2, 2},   // 1/2, half unsettled: not most
                   {2, 10, 8, 4, 5},  // 1/2 with more attempts: harder
                   {5, 10, 10, 3, 0}};
  const std::vector<rankedItem> ranked = rankItems(figures);
  ASSERT_EQ(4u, ranked.size());
  const struct {
    unsigned profile, questionId;
    bool atOrBelowChance, mostlyUnsettled;
  } kExpected[] = {
      {0, 8, true, true},
      {5, 10, false, false},
      {2, 10, false, true},
      {2, 8, false, false},
  };
  for (std::size_t at = 0; at < ranked.size(); ++at) {
    EXPECT_EQ(kExpected[at].profile, ranked[at].figures.profile) << at;
    EXPECT_EQ(kExpected[at].questionId, ranked[at].figures.questionId) << at;
    EXPECT_EQ(kExpected[at].atOrBelowChance, ranked[at].atOrBelowChance) << at;
    EXPECT_EQ(kExpected[at].mostlyUnsettled, ranked[at].mostlyUnsettled) << at;
  }
  EXPECT_DOUBLE_EQ(0.5, ranked[0].chance);
}

TEST_F(ReportTest, GathersAFileNamedTwiceOnceAndStopsAtARefusal) {
  recordFigures gathered;
  std::size_t records = 0, repeated = 0;
  std::string refused, reason;
  ASSERT_TRUE(gatherFigures({path, folder.path() + "/./class.db"}, {}, gathered,
                            records, repeated, refused, reason))
      << reason;
  EXPECT_EQ(1u, records);
  EXPECT_EQ(figures, gathered);

  const std::string missing = folder.file("missing.db");
  EXPECT_FALSE(gatherFigures({path, missing}, {}, gathered, records, repeated,
                             refused, reason));
  EXPECT_EQ(missing, refused);
  EXPECT_EQ("No such file or directory", reason);
  EXPECT_EQ(recordFigures{}, gathered);
  EXPECT_EQ(std::set<std::string>{"class.db"}, folder.names());
}

}  // namespace
}  // namespace quorvel
