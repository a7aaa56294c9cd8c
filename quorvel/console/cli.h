// The command-line manners both programs share: option parsing with
// getopt_long and messages of their own, checked writes to standard output,
// and the one-line complaints of misuse.

#ifndef QUORVEL_CONSOLE_CLI_H_
#define QUORVEL_CONSOLE_CLI_H_

#include <optional>
#include <string>
#include <string_view>

#include "quorvel/console/quiz.h"

namespace quorvel {

// What a command line asks a program to do.
enum class action { run, help, version, misuse };

// The quorvel command line: [--strict] [--score] [--seed N], --help,
// --version.
struct quizCommand {
  action what = action::run;
  quizOptions options;
  std::optional<unsigned> seed;  // seeds the generator; the clock when empty
  std::string complaint;         // for misuse: what was wrong, in one line
  bool hint = true;              // for misuse: whether to point at --help
};

// Parses quorvel's arguments with getopt_long, which prints nothing of its
// own. A --help or --version ends the parse. Not reentrant: getopt's state
// is global.
quizCommand parseQuizCommand(int argc, char** argv);

// The seed N of --seed N: decimal digits only, from 0 to 4294967295.
std::optional<unsigned> parseSeed(std::string_view text);

// The complaint for an option that getopt_long rejected: `code` is what it
// returned ('?' or ':'), read with its optind and optopt. Long options must
// use values of 256 and above, so that an unwanted argument can be told from
// an unknown short option.
std::string optionComplaint(int code, char** argv);

// Writes "<program>: <complaint>" to standard error, then, if `hint`, a line
// that points at --help, and returns 2, the status of misuse.
int misuse(std::string_view program, std::string_view complaint,
           bool hint = true);

// Writes `text` to standard output and flushes it. On failure writes
// "<program>: write error: <strerror text>" to standard error and returns
// false.
bool writeOut(std::string_view program, std::string_view text);

// Writes "<program>: <what>: <strerror text of error>" to standard error.
void reportError(std::string_view program, std::string_view what, int error);

// Returns body(argc, argv), except that running out of memory ends it with
// "<program>: memory exhausted" on standard error and status 1.
int runGuarded(std::string_view program, int (*body)(int, char**), int argc,
               char** argv);

// quorvel --help.
extern const char kQuizHelp[];

}  // namespace quorvel

#endif  // QUORVEL_CONSOLE_CLI_H_
