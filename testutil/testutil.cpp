/*
 * Builds attempts and class records for record tests. scriptedAttempt prefers a real turn of the
 * built-in content and falls back to fixed texts, makeClassRecord writes four scripted sessions
 * with it, and copyClassRecord builds that record once per process and hands out copies.
 */
#include "testutil/testutil.h"

#include "tests/honest_turn.h"

namespace quorvel {

attempt scriptedAttempt(unsigned turn, std::string_view substance,
                        unsigned questionId, bool correct, bool settled) {
  // If honestAttempt had to give the other settledness, the mismatch fails the test but the real
  // turn is still returned.
  if (std::optional<attempt> real =
          honestAttempt(turn, substance, questionId, correct, settled)) {
    EXPECT_EQ(settled, real->settled)
        << substance << " " << questionId << ": no turn of that settledness";
    return *real;
  }
  // Reached when honestAttempt finds no real turn; the fixed texts make option 1 the correct entry
  // and option 2 the wrong one.
  attempt a;
  a.turn = turn;
  a.answeredAt = 1773050400 + 30 * static_cast<std::time_t>(turn);
  a.substance = substance;
  a.questionId = questionId;
  a.correct = correct;
  a.settled = settled;
  a.facts = "Is: malleable\nConducts electricity: always";
  a.question = "Is it more likely to be malleable or brittle?";
  a.options = "malleable / brittle";
  a.entry = correct ? 1 : 2;
  a.answer = "malleable";
  return a;
}

bool readRecordAt(const std::string& path,
                  const std::optional<std::string>& student,
                  recordFigures& figures, std::string& reason) {
  // Cleared first so that a failed open or read leaves empty figures rather than those of an
  // earlier call.
  figures = recordFigures{};
  const std::unique_ptr<recordReader> reader = openRecordReader(path, reason);
  figureBuilder builder({student, {}, {}});
  if (reader == nullptr || !builder.add(*reader, reason)) return false;
  figures = builder.figures();
  return true;
}

void makeClassRecord(const std::string& path) {
  struct sessionScript {
    sessionStart start;
    std::string_view substance;
    unsigned questionId;
    unsigned turns, correctTurns, unsettledFrom, unsettledTo;
  };
  // Turns up to correctTurns are correct, and turns from unsettledFrom to unsettledTo are
  // unsettled: Ada's first session has 3 correct of 10 with turns 9 and 10 unsettled, Ben's range
  // 1..0 is empty, and Cy's session has no attempts.
  const sessionScript kSessions[] = {
      {{"Ada", 11, "default", 1773050400}, "Metallic", 8, 10, 3, 9, 10},
      {{"Ada", 11, "strict", 1773054000}, "Ionic", 9, 20, 1, 1, 12},
      {{"Ben", 5, "default", 1773136800}, "Dispersion", 10, 4, 4, 1, 0},
      {{"Cy", 6, "default", 1773140400}, "Dispersion", 10, 0, 0, 1, 0},
  };
  std::string reason;
  const std::unique_ptr<recordWriter> record = openRecordWriter(path, reason);
  ASSERT_NE(nullptr, record) << reason;
  for (const sessionScript& script : kSessions) {
    ASSERT_TRUE(record->beginSession(script.start, reason)) << reason;
    for (unsigned turn = 1; turn <= script.turns; ++turn) {
      attempt a = scriptedAttempt(
          turn, script.substance, script.questionId,
          turn <= script.correctTurns,
          turn < script.unsettledFrom || turn > script.unsettledTo);
      a.answeredAt =
          script.start.startedAt + 30 * static_cast<std::time_t>(turn);
      ASSERT_TRUE(record->addAttempt(a, reason)) << reason;
    }
  }
}

void copyClassRecord(const std::string& path) {
  // Removed at exit, with the folder.
  static const temporaryFolder folder;
  // makeClassRecord runs only on the first call in a process, and later calls only copy. With
  // default options, copy_file fails when path already exists.
  static const bool made = [] {
    makeClassRecord(folder.file("class.db"));
    return true;
  }();
  ASSERT_TRUE(made);
  std::filesystem::copy_file(folder.file("class.db"), path);
}

}  // namespace quorvel
