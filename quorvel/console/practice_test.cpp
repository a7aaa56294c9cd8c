#include "quorvel/console/practice.h"

#include <gtest/gtest.h>

#include "quorvel/knowledge/content.h"
#include "testutil/testutil.h"

namespace quorvel {
namespace {

// The class record (copyClassRecord): Ada's 16 settled attempts, 3 of them
// right, at Metallic question 8 and Ionic question 9; Ben's 4 right ones at
// Dispersion question 10.
TEST(PracticeHistoryTest, ReadsTheStudentsOwnAndTheOthersCounts) {
  temporaryFolder folder;
  const std::string path = folder.file("class.db");
  copyClassRecord(path);
  practiceHistory history;
  std::string reason;
  ASSERT_TRUE(
      readPracticeHistory(path, "Ada", classicBank().sha256, history, reason))
      << reason;
  ASSERT_EQ(16u, history.own.size());
  long long right = 0;
  for (std::size_t k = 0; k < history.own.size(); ++k) {
    right += history.own[k].correct;
    if (k > 0) {
      EXPECT_LE(history.own[k - 1].answeredAt, history.own[k].answeredAt);
    }
  }
  EXPECT_EQ(3, right);
  EXPECT_EQ((std::vector<itemCount>{{"Dispersion", 10, 4, 4}}), history.others);
  // Another bank's attempts are no history of this one.
  ASSERT_TRUE(
      readPracticeHistory(path, "Ada", std::string(64, '0'), history, reason));
  EXPECT_TRUE(history.own.empty());
  EXPECT_TRUE(history.others.empty());
  // A record not made yet has none; a refused one says why.
  EXPECT_TRUE(readPracticeHistory(folder.file("new.db"), "Ada",
                                  classicBank().sha256, history, reason));
  EXPECT_TRUE(history.own.empty());
  writeFile(folder.file("notes.db"), "Ada,3\n");
  EXPECT_FALSE(readPracticeHistory(folder.file("notes.db"), "Ada",
                                   classicBank().sha256, history, reason));
  EXPECT_EQ("not a quorvel record", reason);
}

}  // namespace
}  // namespace quorvel
