// The quorvel command line: the options of a session, the seed, and where
// to record the answers.

#ifndef QUORVEL_CONSOLE_QUIZ_COMMAND_H_
#define QUORVEL_CONSOLE_QUIZ_COMMAND_H_

#include <optional>
#include <string>
#include <string_view>

#include "quorvel/cli/cli.h"
#include "quorvel/console/quiz.h"

namespace quorvel {

struct quizCommand {
  quizOptions options;
  std::optional<unsigned> seed;  // seeds the generator; the clock when empty
  std::optional<std::string> recordPath;  // --record FILE
  std::optional<std::string> student;     // --student NAME
};

// Parses quorvel's arguments into `command`; --version writes `version`.
// Returns the status to exit with at once (after --help, --version or
// misuse, whose message has been written), or nothing when the quiz is to
// run. --tutor stands for --strict --explain --forgiving --score.
std::optional<int> parseQuizCommand(int argc, char** argv,
                                    std::string_view version,
                                    quizCommand& command);

}  // namespace quorvel

#endif  // QUORVEL_CONSOLE_QUIZ_COMMAND_H_
