// The command-line manners every program shares: one option parser over
// getopt_long with messages of its own, --help and --version, the one-line
// complaints of misuse, checked writes to standard output, and the end on
// memory exhaustion.

#ifndef QUORVEL_CLI_CLI_H_
#define QUORVEL_CLI_CLI_H_

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Who is talking to the user.
struct programInfo {
  std::string_view name;     // e.g. "quorvel"; every message starts "name: "
  std::string_view help;     // what --help writes
  std::string_view version;  // what --version writes, e.g. "quorvel 1.0.0\n"
};

// Why an option's value or an operand is refused, in one line, and whether
// to point at --help after it.
struct complaint {
  std::string text;
  bool hint = true;
};

// What an option does, called each time it is given, in order, with its
// value (empty for an option given none). A complaint ends the parse as
// misuse.
using optionHandler =
    std::function<std::optional<complaint>(std::string_view value)>;

// Whether an option takes a value.
enum class optionValue {
  none,      // --name alone
  required,  // --name VALUE or --name=VALUE
  optional,  // --name, or --name=VALUE only; without one the handler gets ""
};

// One long option and what it does; the parser adds --help and --version
// itself.
struct longOption {
  const char* name;  // without the leading "--"
  optionValue value;
  optionHandler handler;
};

// The handler of an option that only sets `flag`. REQUIRES: `flag` outlives
// the parse.
optionHandler setsFlag(bool& flag);

// The handler of an option whose value, any text but the empty one, goes to
// `field`; the empty one is refused with `refusal`. REQUIRES: `field`
// outlives the parse.
optionHandler setsText(std::optional<std::string>& field, std::string refusal);

// The handler of --student: a valid student name (student_name.h) goes to
// `field`; another is refused as "invalid student name: <the rule it
// breaks>". REQUIRES: `field` outlives the parse.
optionHandler setsStudentName(std::optional<std::string>& field);

// What is left for the program after the parse.
struct parsedCommand {
  // Set when the program must exit at once with this status: 0 after
  // --help or --version, 1 when writing them failed, 2 after misuse (whose
  // complaint has been written).
  std::optional<int> exitStatus;
  std::vector<std::string_view> operands;  // in order
};

// Parses argv against `options` with getopt_long (long options only, any
// unambiguous abbreviation accepted), calling each given option's handler,
// and handles --help, --version and misuse: an unknown, ambiguous or
// malformed option, a refused value, and an operand where `takesOperands` is
// false. Every echoed argument is quoted (quoted below). Not reentrant:
// getopt's state is global.
parsedCommand parseCommandLine(const programInfo& program, int argc,
                               char** argv, std::span<const longOption> options,
                               bool takesOperands = false);

// `text` in single quotes, as the complaints echo arguments. Whatever
// isSafeText (quorvel/knowledge/text.h) refuses, a control character, a C1
// or bidirectional control or an invalid UTF-8 byte, is written byte by byte
// as a $'...' escape outside the quotes, so that an argument can neither
// break a complaint's line nor drive the terminal: "5\n" gives '5'$'\n', and
// U+009B gives $'\302\233'.
std::string quoted(std::string_view text);

// `text` as it is when isSafeText accepts it, else quoted: the one way any
// text from outside (a file name, a database's message, a name read from a
// record) reaches a terminal.
std::string printable(std::string_view text);

// `field` as RFC 4180 writes it: in double quotes, with each quote doubled,
// when it holds a comma, a quote, a CR or an LF; as it is otherwise.
std::string csvField(std::string_view field);

// A text field of a CSV that a spreadsheet must not run: one that begins
// with '=', '+', '-' or '@' gets a "'" before it, which spreadsheets take as
// "this is text". Numbers are not given to it, since "-0.5" is one.
std::string spreadsheetText(std::string_view text);

// One CSV record: each field as csvField writes it, separated by commas and
// ended by CRLF, as RFC 4180 says. Every CSV the tools write is made of
// these.
std::string csvRecord(std::initializer_list<std::string_view> fields);

// The records of a CSV text, RFC 4180 as spreadsheets write it: fields
// separated by commas, records by CRLF or LF, a field in double quotes
// holding commas, line breaks and doubled quotes. A byte-order mark at the
// start and a line break at the end are dropped. nullopt, with `fault` as
// "line N: ...", for a quote that is never closed or a stray one.
std::optional<std::vector<std::vector<std::string>>> parseCsv(
    std::string_view text, std::string& fault);

// The errno of a stream operation that just failed, with errno cleared
// before it; EIO when the failure set none, as a string stream's does.
int streamError();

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

// Writes "<program>: memory exhausted" to standard error with nothing that
// allocates, and ends the program with status 1 at once.
[[noreturn]] void memoryExhausted(std::string_view program);

// Returns body(argc, argv), except that running out of memory ends the
// program through memoryExhausted. A failed allocation ends it from the
// allocator's new-handler rather than by an exception: when memory is that
// short, even the exception may not be allocatable. `Program` is a constant
// so that the handler, a plain function, can name it without a global.
template <const std::string_view& Program>
int runGuarded(int (*body)(int, char**), int argc, char** argv) {
  std::set_new_handler([] { memoryExhausted(Program); });
  try {
    return body(argc, argv);
  } catch (const std::bad_alloc&) {
    memoryExhausted(Program);  // thrown by something other than operator new
  }
}

}  // namespace quorvel

#endif  // QUORVEL_CLI_CLI_H_
