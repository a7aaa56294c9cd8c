// The quorvel program: the quiz on the real console and the platform's
// generator, seeded from the clock or from --seed.

#include <cstdlib>
#include <ctime>
#include <iostream>

#include "quorvel/console/cli.h"
#include "quorvel/console/quiz.h"

namespace {

int play(int argc, char** argv) {
  using namespace quorvel;
  const quizCommand command = parseQuizCommand(argc, argv);
  switch (command.what) {
    case action::help:
      return writeOut("quorvel", kQuizHelp) ? 0 : 1;
    case action::version:
      return writeOut("quorvel", "quorvel " QUORVEL_VERSION "\n") ? 0 : 1;
    case action::misuse:
      return misuse("quorvel", command.complaint, command.hint);
    case action::run:
      break;
  }
  std::srand(command.seed ? *command.seed
                          : static_cast<unsigned>(std::time(nullptr)));
  // Leaving stdio gives std::cout a buffer of its own, flushed once a turn,
  // and gives std::cin libstdc++'s file buffer, which reports a failed read
  // as one: the stdio-synchronised buffer would turn a read error into the
  // end of input, and the quiz would end as if the student had typed 0.
  std::ios::sync_with_stdio(false);
  const quizResult result = runQuiz(std::cin, std::cout, command.options);
  switch (result.end) {
    case quizResult::finished:
      return 0;
    case quizResult::readFailed:
      reportError("quorvel", "read error", result.error);
      return 1;
    case quizResult::writeFailed:
      reportError("quorvel", "write error", result.error);
      return 1;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  return quorvel::runGuarded("quorvel", play, argc, argv);
}
