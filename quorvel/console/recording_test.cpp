#include "quorvel/console/recording.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "quorvel/knowledge/content.h"
#include "testutil/scripted_draws.h"
#include "testutil/testutil.h"

namespace quorvel {
namespace {

// What the record keeps of a turn is what the student saw.
TEST(RecordingTest, AnAttemptHoldsTheTurnAsShown) {
  InitQuestions();
  const bank& classic = builtInBank();
  // Covalent_Network showing its primary bonding and melting point, asked
  // its state: the molecular substances answer that otherwise, but they
  // are not high-melting, so the two facts settle it.
  scriptedSource script{{rawFor(2, 6), 13107, 0, rawFor(2, 8), rawFor(2, 7)}};
  turn t;
  composeTurn(t, classic, std::ref(script));
  ASSERT_EQ((factList{0, 4}), t.facts);
  ASSERT_EQ(5u, t.askedId);

  const attempt a = attemptOf({t, 7, 2, false}, 1765882800);
  EXPECT_EQ(7u, a.turn);
  EXPECT_EQ(1765882800, a.answeredAt);
  EXPECT_EQ("Covalent_Network", a.substance);
  EXPECT_EQ("Primary bonding type: covalent\nMelting/boiling point: high",
            a.facts);
  EXPECT_EQ(5u, a.questionId);
  EXPECT_EQ("Which state is it most likely to be at room temperature?",
            a.question);
  EXPECT_EQ("solid / liquid", a.options);
  EXPECT_EQ(2, a.entry);
  EXPECT_EQ("solid", a.answer);
  EXPECT_FALSE(a.correct);
  EXPECT_TRUE(a.settled);

  // The primary bonding alone does not settle it.
  scriptedSource alone{{rawFor(2, 6), 0, 0, rawFor(3, 8)}};
  composeTurn(t, classic, std::ref(alone));
  ASSERT_EQ((factList{0}), t.facts);
  ASSERT_EQ(5u, t.askedId);
  const attempt unsettled = attemptOf({t, 1, 1, true}, 0);
  EXPECT_EQ("Primary bonding type: covalent", unsettled.facts);
  EXPECT_TRUE(unsettled.correct);
  EXPECT_FALSE(unsettled.settled);
}

// A record keeps times from 1970 to 9999 only, which the report can read.
TEST(RecordingTest, TheClockFitsARecordFrom1970To9999) {
  const struct {
    std::time_t now;
    bool fits;
  } kCases[] = {
      {0, true},              // 1970-01-01T00:00:00Z
      {-1, false},            // 1969-12-31T23:59:59Z
      {1773050400, true},     // 2026-03-09T10:00:00Z
      {253402300799, true},   // 9999-12-31T23:59:59Z
      {253402300800, false},  // 10000-01-01T00:00:00Z
  };
  for (const auto& row : kCases) {
    EXPECT_EQ(row.fits, clockFitsRecord(row.now)) << row.now;
  }
}

// A run opens its record before the banner and adds each answered turn
// through the sink; a refused record writes why and the run goes no further.
TEST(RecordingTest, ARunRecordsItsSessionAndEachAnsweredTurn) {
  InitQuestions();
  temporaryFolder folder;
  quizCommand command;
  command.options.strict = true;
  command.recordPath = folder.file("class.db");
  command.student = "ann";
  std::ostringstream err;
  runRecord record;
  ASSERT_TRUE(openRunRecord(command, 42, err, record)) << err.str();
  EXPECT_EQ("", err.str());
  const answerSink sink = sinkInto(record);
  ASSERT_TRUE(sink);
  scriptedSource script{{rawFor(2, 6), 13107, 0, rawFor(2, 8), rawFor(2, 7)}};
  turn t;
  composeTurn(t, builtInBank(), std::ref(script));
  EXPECT_EQ(std::nullopt, sink({t, 1, 1, true}));
  EXPECT_EQ((std::vector<std::vector<std::string>>{
                {"ann", "42", "strict", "1", "Covalent_Network", "1", "1"}}),
            querySql(command.recordPath.value(),
                     "SELECT student, seed, mode, turn, substance, entry, "
                     "correct FROM attempts"));

  // No record named: nothing opened, no sink.
  runRecord none;
  ASSERT_TRUE(openRunRecord(quizCommand{}, 1, err, none));
  EXPECT_EQ(nullptr, none.writer);
  EXPECT_FALSE(sinkInto(none));

  // A refused file, named as messages name it.
  const std::string text = folder.file("notes\x1b[2J.txt");
  writeFile(text, "not a record\n");
  command.recordPath = text;
  runRecord refused;
  EXPECT_FALSE(openRunRecord(command, 1, err, refused));
  EXPECT_EQ("quorvel: '" + folder.path() +
                "/notes'$'\\033''[2J.txt': not a quorvel record\n",
            err.str());
}

}  // namespace
}  // namespace quorvel
