// The quiz loop: the banner, then turn after turn of facts, a question, the
// student's entry and a verdict, until an entry of 0 or less.

#ifndef QUORVEL_CONSOLE_QUIZ_H_
#define QUORVEL_CONSOLE_QUIZ_H_

#include <iostream>
#include <string>

#include "quorvel/turn/turn.h"

namespace quorvel {

// Reads one entry with formatted integer input (operator>>): white space
// skipped, what follows the number left unread. A number outside the signed
// 32-bit range, text that is not a number, the end of input and a failing
// read all count as 0; in.bad() then tells a failing read from the rest.
// That needs a stream buffer that reports a failed read as a failure: on
// std::cin, libstdc++'s file buffer does, which main() gets by leaving stdio
// (std::ios::sync_with_stdio(false)); the stdio-synchronised buffer turns a
// read error into the end of input.
int readEntry(std::istream& in);

// The errno of a stream operation that just failed, with errno cleared
// before it; EIO when the failure set none, as a string stream's does.
int streamError();

// The option index an entry names: the entry minus one, as an unsigned value.
// Entries of 0 or less give indexes beyond every option list.
unsigned optionIndex(int entry);

// Appends one line per shown fact: the bank entry's label, a space and the
// profile's answer.
void writeFacts(const bonding& B, const factList& info, std::string& out);

// Appends a turn: two empty lines, the heading, one line per shown fact, an
// empty line, then the question and its numbered options.
void writeTurn(const turn& t, std::string& out);

// Appends the verdict line for `entry` on turn t; true when it was
// "Correct.".
bool writeVerdict(const turn& t, int entry, std::string& out);

// What a session may change. The defaults play the quiz as it always plays.
struct quizOptions {
  bool strict = false;  // ask only questions the shown facts settle
  bool score = false;   // end with "Score: C of A correct."
};

// How a session ended.
struct quizResult {
  enum ending { finished, readFailed, writeFailed };
  ending end = finished;
  int error = 0;  // the errno of the failed read or write (streamError)
};

// Fills the knowledge base, writes the banner and plays turns, drawing from
// the current draw source, until an entry of 0 or less. Each turn is flushed
// once, before its entry is read. Stops at once when `out` fails to take
// output (writeFailed). A failing read ends the quiz as an entry of 0 does,
// verdict and score included, and then reports readFailed.
quizResult runQuiz(std::istream& in, std::ostream& out,
                   const quizOptions& options = {});

}  // namespace quorvel

#endif  // QUORVEL_CONSOLE_QUIZ_H_
