// The quorvel program: the quiz on the real console and the platform's
// generator, seeded from the clock, the system's random source or --seed.

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "quorvel/cli/cli.h"
#include "quorvel/console/quiz.h"
#include "quorvel/console/quiz_command.h"
#include "quorvel/console/recording.h"
#include "quorvel/knowledge/text.h"

namespace {

constexpr std::string_view kProgram = "quorvel";

// Set by SIGINT under --score, read by the quiz's standard input.
volatile std::sig_atomic_t interrupted = 0;
void noteInterrupt(int) { interrupted = 1; }

// The terminal's width on standard output: TIOCGWINSZ's, else COLUMNS's,
// else 80.
std::size_t terminalWidth() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 2)
    return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const std::optional<unsigned> parsed = quorvel::parseUnsigned(columns);
    if (parsed && *parsed > 2 && *parsed <= 10000) return *parsed;
  }
  return 80;
}

int play(int argc, char** argv) {
  using namespace quorvel;
  quizCommand command;
  if (const std::optional<int> status = parseQuizCommand(
          argc, argv, "quorvel " QUORVEL_VERSION "\n", command))
    return *status;
  if (command.listBanks) {
    const int status = listBanks(std::cout, std::cerr);
    if (status != 0) reportError(kProgram, "write error", streamError());
    return status;
  }
  std::optional<loadedBank> bank;
  if (const std::optional<int> status =
          loadCommandBank(command, std::cerr, bank))
    return *status;
  const unsigned seed = sessionSeed(command);
  std::srand(seed);
  if (command.recordPath && !clockFitsRecord(std::time(nullptr))) {
    std::cerr << kProgram
              << ": the system clock is outside the years 1970 to 9999\n";
    return 1;
  }
  runRecord record;
  if (!openRunRecord(command, seed, std::cerr, record,
                     [] { return interrupted != 0; }))
    return 1;
  // With --score, Ctrl-C ends the quiz with the score, as 0 does: the
  // handler only notes it, and the read it interrupts (no SA_RESTART) fails,
  // as does the record's wait for a lock or a server.
  // An interrupt the caller ignores stays ignored.
  struct sigaction onInterrupt = {};
  if (command.options.score && sigaction(SIGINT, nullptr, &onInterrupt) == 0 &&
      onInterrupt.sa_handler != SIG_IGN) {
    onInterrupt.sa_handler = noteInterrupt;
    onInterrupt.sa_flags = 0;
    sigemptyset(&onInterrupt.sa_mask);
    if (sigaction(SIGINT, &onInterrupt, nullptr) != 0) {
      reportError(kProgram, "cannot catch interrupts", errno);
      return 1;
    }
  }
  // Leaving stdio gives std::cout a buffer of its own, flushed once a turn.
  // Standard input is read through consoleInput, which reports a failed
  // read as one: the stdio-synchronised buffer of std::cin would turn a read
  // error into the end of input, and the quiz would end as if the student
  // had typed 0.
  // A bank's longer lines fit the student's terminal; a pipe gets them as
  // they are, so that transcripts and scripts stay the same.
  if (command.options.content != nullptr && isatty(STDOUT_FILENO))
    command.options.wrapWidth = terminalWidth();
  std::ios::sync_with_stdio(false);
  consoleInput input(STDIN_FILENO, interrupted);
  std::istream in(&input);
  const quizResult result =
      runQuiz(in, std::cout, command.options, randDraw, sinkInto(record));
  switch (result.end) {
    case quizResult::finished:
      return 0;
    case quizResult::interrupted:
      return 128 + SIGINT;  // as a shell reports a program that SIGINT ended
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
