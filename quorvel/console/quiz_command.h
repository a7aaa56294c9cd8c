// The quorvel command line: the options of a session, the seed, and where
// to record the answers.

#ifndef QUORVEL_CONSOLE_QUIZ_COMMAND_H_
#define QUORVEL_CONSOLE_QUIZ_COMMAND_H_

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/bank/bank_file.h"
#include "quorvel/cli/cli.h"
#include "quorvel/console/quiz.h"
#include "quorvel/record/record.h"

namespace quorvel {

struct quizCommand {
  quizOptions options;              // options.content is set by loadCommandBank
  std::optional<std::string> bank;  // --bank NAME or FILE
  // The bank that --bank loaded, as the record keeps it; set by
  // loadCommandBank.
  std::optional<storedBank> recordedBank;
  bool listBanks = false;        // --list-banks
  std::optional<unsigned> seed;  // seeds the generator; the clock when empty
  std::optional<std::string> recordPath;  // --record FILE
  std::optional<std::string> student;     // --student NAME
  std::optional<std::string> kinds;       // --kinds ID,...
  // The kinds --kinds names, as indexes into the bank's; set by
  // loadCommandBank.
  std::vector<unsigned> kindIndexes;
  bool adaptive = false;         // --adaptive
  std::optional<double> target;  // --target P
  bool progress = false;         // --progress
};

// Parses quorvel's arguments into `command`; --version writes `version`.
// Returns the status to exit with at once (after --help, --version or
// misuse, whose message has been written), or nothing when the quiz is to
// run. --tutor stands for --bank bonding (unless --bank names another)
// --strict --explain --forgiving --score.
std::optional<int> parseQuizCommand(int argc, char** argv,
                                    std::string_view version,
                                    quizCommand& command);

// Finds, reads and proves the bank that --bank names into `loaded`, and
// points command.options.content at it; does nothing without --bank. A
// NAME is looked up in bankFolders() (quorvel/bank/shelf.h), a value with
// a '/' or ending in ".toml" is a path. Returns the status to exit with at
// once, after writing "quorvel: ..." lines to `err`: 2 for a name found
// nowhere, 1 for a bank with faults, each at its line. `loaded` must
// outlive the session.
std::optional<int> loadCommandBank(quizCommand& command, std::ostream& err,
                                   std::optional<loadedBank>& loaded);

// Writes --list-banks' lines to `out`: each bank's name, title and path,
// in columns. Returns the status to exit with.
int listBanks(std::ostream& out, std::ostream& err);

}  // namespace quorvel

#endif  // QUORVEL_CONSOLE_QUIZ_COMMAND_H_
