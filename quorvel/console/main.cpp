// The quorvel program: the quiz on the real console and the platform's
// generator, seeded from the clock, the system's random source or --seed.

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>

#include "quorvel/cli/cli.h"
#include "quorvel/console/quiz.h"
#include "quorvel/console/quiz_command.h"
#include "quorvel/console/recording.h"
#include "quorvel/record/record.h"

namespace {

constexpr std::string_view kProgram = "quorvel";

int play(int argc, char** argv) {
  using namespace quorvel;
  quizCommand command;
  if (const std::optional<int> status = parseQuizCommand(
          argc, argv, "quorvel " QUORVEL_VERSION "\n", command))
    return *status;
  // A recorded run without --seed draws its seed from the system's random
  // source, so that a class starting together gets different quizzes; every
  // other run keeps the clock's.
  const unsigned seed = command.seed ? *command.seed
                        : command.recordPath
                            ? randomSeed()
                            : static_cast<unsigned>(std::time(nullptr));
  std::srand(seed);
  if (command.recordPath && !clockFitsRecord(std::time(nullptr))) {
    std::cerr << kProgram
              << ": the system clock is outside the years 1970 to 9999\n";
    return 1;
  }

  // The record is opened before the banner: a file it refuses costs the
  // student nothing. With standard input or output closed, the run ends as
  // it would without a record, at its first read or write.
  std::unique_ptr<recordWriter> record;
  answerSink onAnswered;
  std::string shownPath;
  if (command.recordPath && standardStreamsOpen()) {
    shownPath = printable(shownLocation(*command.recordPath));
    std::string reason;
    const std::string student =
        command.student ? *command.student : loginName();
    record = openRecordWriter(*command.recordPath, reason, [&] {
      std::cerr << kProgram << ": " << shownPath
                << ": busy, waiting for another program to finish with it\n";
    });
    if (record == nullptr ||
        !record->beginSession(
            {student, seed, command.options.strict ? "strict" : "default",
             std::time(nullptr)},
            reason)) {
      std::cerr << kProgram << ": " << shownPath << ": " << reason << '\n';
      return 1;
    }
    onAnswered =
        [&](const answeredTurn& answered) -> std::optional<std::string> {
      std::string failure;
      if (record->addAttempt(attemptOf(answered, std::time(nullptr)), failure))
        return std::nullopt;
      return shownPath + ": " + failure;
    };
  }
  // Leaving stdio gives std::cout a buffer of its own, flushed once a turn,
  // and gives std::cin libstdc++'s file buffer, which reports a failed read
  // as one: the stdio-synchronised buffer would turn a read error into the
  // end of input, and the quiz would end as if the student had typed 0.
  std::ios::sync_with_stdio(false);
  const quizResult result =
      runQuiz(std::cin, std::cout, command.options, randDraw, onAnswered);
  switch (result.end) {
    case quizResult::finished:
      return 0;
    case quizResult::readFailed:
      reportError(kProgram, "read error", result.error);
      return 1;
    case quizResult::writeFailed:
      reportError(kProgram, "write error", result.error);
      return 1;
    case quizResult::sinkFailed:
      std::cerr << kProgram << ": " << result.reason << '\n';
      return 1;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  return quorvel::runGuarded<kProgram>(play, argc, argv);
}
