// The quorvel program: the quiz on the real console and the platform's
// generator, seeded from the clock, the system's random source or --seed.

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <optional>

#include "quorvel/cli/cli.h"
#include "quorvel/console/practice.h"
#include "quorvel/console/progress.h"
#include "quorvel/console/quiz.h"
#include "quorvel/console/quiz_command.h"
#include "quorvel/console/recording.h"
#include "quorvel/figures/figures.h"
#include "quorvel/knowledge/content.h"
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
  if (command.progress) {
    const std::string student =
        command.student ? *command.student : loginName();
    std::string reason, role;
    figureBuilder builder;
    if (!readOwnRecord(*command.recordPath, builder, role, reason)) {
      std::cerr << kProgram << ": "
                << printable(shownLocation(*command.recordPath)) << ": "
                << printable(reason) << '\n';
      return 1;
    }
    InitQuestions();
    // A server's rows are the login role's alone, under its name.
    const std::string& shown =
        isServerLocation(*command.recordPath) ? role : student;
    return writeOut(kProgram, progressText(builder, shown, *command.recordPath))
               ? 0
               : 1;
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
  // What practice knows of the student comes from the record before the
  // session begins in it.
  std::optional<practicePlan> plan;
  if (command.adaptive) {
    practiceHistory history;
    std::string reason;
    const std::string student =
        command.student ? *command.student : loginName();
    if (!readPracticeHistory(*command.recordPath, student,
                             command.recordedBank->sha256, history, reason)) {
      std::cerr << kProgram << ": "
                << printable(shownLocation(*command.recordPath)) << ": "
                << printable(reason) << '\n';
      return 1;
    }
    plan.emplace(*command.options.content, history,
                 command.target.value_or(kDefaultTarget), command.kindIndexes);
    command.options.compose = [&plan](turn& t, const drawSource& source) {
      plan->compose(t, source);
    };
  } else if (!command.kindIndexes.empty()) {
    command.options.compose = [&command](turn& t, const drawSource& source) {
      composeStrictTurnAmong(t, *command.options.content, command.kindIndexes,
                             source);
    };
  }
  runRecord record;
  if (!openRunRecord(command, seed, std::cerr, record,
                     [] { return interrupted != 0; }))
    return 1;
  // A server deals every turn; practice and --kinds name each turn's kind.
  std::optional<turnDealer> dealer;
  if (recordDeals(record)) {
    InitQuestions();
    dealtChoice choice;
    if (plan) {
      choice.kind = [&plan] { return plan->drawKind(randDraw); };
      choice.question = [&plan](unsigned kind,
                                const std::vector<unsigned>& questions) {
        return plan->nearestTarget(kind, questions);
      };
    } else if (!command.kindIndexes.empty()) {
      choice.kind = [&command] {
        return drawKindAmong(command.kindIndexes, randDraw);
      };
    }
    dealer =
        dealerFor(record,
                  command.options.content != nullptr ? *command.options.content
                                                     : builtInBank(),
                  choice);
    command.options.dealer = &*dealer;
  }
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
  answerSink sink = sinkInto(record);
  if (plan) {
    // The model learns from each answer once the record has kept it.
    sink = [&plan, recorded = std::move(sink)](
               const answeredTurn& answered) -> std::optional<sinkFailure> {
      if (recorded) {
        if (std::optional<sinkFailure> failure = recorded(answered))
          return failure;
      }
      plan->learn(answered.asked, answered.correct);
      return std::nullopt;
    };
  }
  const quizResult result =
      runQuiz(in, std::cout, command.options, randDraw, sink);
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
