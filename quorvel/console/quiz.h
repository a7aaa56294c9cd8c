// The quiz loop: the banner, then turn after turn of facts, a question, the
// student's entry and a verdict, until an entry of 0 or less. Options add an
// explanation after each verdict, forgiving line-by-line entries, a fixed
// number of turns, a closing score, and a record of every answer.

#ifndef QUORVEL_CONSOLE_QUIZ_H_
#define QUORVEL_CONSOLE_QUIZ_H_

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "quorvel/turn/draws.h"
#include "quorvel/turn/eligibility.h"
#include "quorvel/turn/turn.h"

namespace quorvel {

// Reads one entry with formatted integer input (operator>>): white space
// skipped, what follows the number left unread. A number outside the signed
// 32-bit range, text that is not a number, the end of input and a failing
// read all count as 0; in.bad() then tells a failing read from the rest.
// That needs a stream buffer that reports a failed read as a failure, as
// consoleInput does (the stdio-synchronised buffer of std::cin turns a read
// error into the end of input).
int readEntry(std::istream& in);

// The quiz's standard input: read(2) on `fd`, into a buffer of its own. A
// read that fails throws, which an istream turns into badbit with errno
// kept, as libstdc++'s file buffer does. A read that a signal interrupts is
// tried again, as there, unless `interrupt` is set: then it fails with
// EINTR, and so does every read after it. A signal handler sets `interrupt`;
// the buffer only reads it. Not copyable; `interrupt` must outlive it.
class consoleInput : public std::streambuf {
 public:
  consoleInput(int fd, const volatile std::sig_atomic_t& interrupt)
      : fd_(fd), interrupt_(interrupt) {}
  consoleInput(const consoleInput&) = delete;
  consoleInput& operator=(const consoleInput&) = delete;

 protected:
  int_type underflow() override;

 private:
  int fd_;
  const volatile std::sig_atomic_t& interrupt_;
  char buffer_[BUFSIZ] = {};
};

// What one line of a forgiving entry asks for.
struct lineEntry {
  enum kind { answer, stop, again } what = again;
  int option = 0;  // for answer: the option's number, 1 to the option count
};

// Judges one line typed at the forgiving prompt, for a question with
// `optionCount` options: white space around it is ignored; a whole decimal
// number with an optional sign from 1 to optionCount answers, one of 0 or
// less stops, and anything else (a longer line than kLongestLine included)
// asks again.
constexpr std::size_t kLongestLine = 1000;
lineEntry judgeLine(std::string_view line, std::size_t optionCount);

// The option index an entry names: the entry minus one, as an unsigned value.
// Entries of 0 or less give indexes beyond every option list.
unsigned optionIndex(int entry);

// Appends one line per shown fact: the question's label, a space and the
// profile's answer, from `content`, the profile's bank.
void writeFacts(const bank& content, const bonding& profile,
                const factList& facts, std::string& out);

// Appends a turn: two empty lines, the heading, one line per shown fact, an
// empty line, then the question and its numbered options.
void writeTurn(const turn& t, std::string& out);

// Appends the verdict line for `entry` on turn t; true when it was
// "Correct.".
bool writeVerdict(const turn& t, int entry, std::string& out);

// Appends the explanation that follows the verdict on `entry`: what the
// substance was; the bank's reason for its answer, "Why <answer>:
// <because>.", where the bank gives one; after an option that is not the
// substance's answer (an
// incorrect verdict), what rules out the kinds of substance that would have
// given it ("Why not <option>: ...", from whyNotAnswer); and, when the shown
// facts do not settle the asked question, each other kind that fits them
// and answers it otherwise. REQUIRES: the profile lists t.askedId, and
// t.asked is its entry in the bank or has its label.
void writeExplanation(const turn& t, int entry, std::string& out);

// `text` with each line wider than `width` terminal columns broken at its
// spaces into lines of at most `width`, each continuation line indented by
// two spaces. A word is never split: one wider than a line stands alone on
// its line. A last line without a line break stays without one, and keeps
// a space it ends with (the prompt's). REQUIRES: width > 2.
std::string wrappedLines(std::string_view text, std::size_t width);

// Why a sink did not take an answered turn, or a dealer failed.
struct sinkFailure {
  std::string reason;  // what went wrong, as a message says it
  // An interrupt ended the sink's wait (for a busy record, say): the quiz
  // ends as an interrupted read ends it, and `reason` is not shown.
  bool interrupted = false;
};

// Deals each turn from elsewhere (a server) instead of composing it. Each
// call returns why it failed, if it did; the quiz then ends as after a
// failing sink.
struct turnDealer {
  // Fills t.content, t.asked and t.askedId, and the lines to show, with
  // nothing of the kind: the student's entry comes first.
  std::function<std::optional<sinkFailure>(turn& t, factLines& lines)> deal;
  // Gives the entry (below 1 for a stop) to the dealer, which fills in t's
  // kind, profile and facts as it tells them, and `correct` as it marked
  // the entry.
  std::function<std::optional<sinkFailure>(turn& t, const factLines& lines,
                                           int entry, bool& correct)>
      settle;
};

// What a session may change. The defaults play the quiz as it always plays.
struct quizOptions {
  // The bank played; the built-in content when null. A bank without rules
  // is played strict.
  const bank* content = nullptr;
  bool strict = false;      // ask only questions the shown facts settle
  bool explain = false;     // say after each verdict what the substance was
  bool forgiving = false;   // prompt, and ask again after an entry that names
                            // no option; stopping gets no verdict
  bool score = false;       // end with "Score: C of A correct."
  std::uint32_t turns = 0;  // end after this many turns; 0 for no limit
  // Wrap every line written at this many terminal columns (wrappedLines);
  // 0 writes the lines as they are.
  std::size_t wrapWidth = 0;
  // Composes each turn of `content` instead of the default or strict
  // composer: practice aimed at the student, or a draw kept to some kinds.
  std::function<void(turn&, const drawSource&)> compose = {};
  // Deals every turn instead of any composer, when set; it must outlive
  // the session.
  const turnDealer* dealer = nullptr;
};

// One answered turn: a turn whose entry was 1 or more, as --score counts
// them.
struct answeredTurn {
  const turn& asked;     // the turn, as shown
  std::uint64_t number;  // 1, 2, ... within the session
  int entry;             // the number typed
  bool correct;
};

// Called after each answered turn is graded and before the next is shown;
// returns why it failed, if it did. The record of answers is one.
using answerSink =
    std::function<std::optional<sinkFailure>(const answeredTurn&)>;

// How a session ended.
struct quizResult {
  enum ending { finished, readFailed, writeFailed, sinkFailed, interrupted };
  ending end = finished;
  int error = 0;       // the errno of the failed read or write (streamError)
  std::string reason;  // for sinkFailed: what the sink said
};

// Fills the knowledge base, writes the banner and plays turns of
// options.content, or of the built-in content, drawing from
// `source`, until the quiz ends: an entry of 0 or less, the end of input, or
// the last of options.turns. Output is flushed before each entry is read and
// at the end. Stops at once when `out` fails to take output (writeFailed). A
// failing read ends the quiz as the end of input does, score included, and
// then reports readFailed. A read that fails with EINTR, an interrupt (see
// consoleInput), stops the quiz without a verdict for that turn: a line
// break, the score, and interrupted. A failing sink ends it without that
// turn's verdict, which the score does not count (sinkFailed): nothing goes
// on unrecorded, and no verdict is shown of an answer the record lost. One
// that an interrupt ended ends it as an interrupted read does, also
// without the verdict. A dealer's failure ends it so too.
quizResult runQuiz(std::istream& in, std::ostream& out,
                   const quizOptions& options = {},
                   const drawSource& source = randDraw,
                   const answerSink& onAnswered = {});

}  // namespace quorvel

#endif  // QUORVEL_CONSOLE_QUIZ_H_
