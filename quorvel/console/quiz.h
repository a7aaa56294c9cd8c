// The quiz loop: the banner, then turn after turn of facts, a question, the
// student's entry and a verdict, until an entry of 0 or less.

#ifndef QUORVEL_CONSOLE_QUIZ_H_
#define QUORVEL_CONSOLE_QUIZ_H_

#include <iostream>
#include <string>

#include "quorvel/turn/turn.h"

namespace quorvel {

// Reads one entry as formatted integer input. A number outside the signed
// 32-bit range, text that is not a number, and the end of input all count
// as 0.
int readEntry(std::istream& in);

// The option index an entry names: the entry minus one, as an unsigned value.
// Entries of 0 or less give indexes beyond every option list.
unsigned optionIndex(int entry);

// Appends one line per shown fact: the bank entry's label, a space and the
// profile's answer.
void writeFacts(const bonding& B, const idList& info, std::string& out);

// Appends a turn: two empty lines, the heading, one line per shown fact, an
// empty line, then the question and its numbered options.
void writeTurn(const turn& t, std::string& out);

// Appends the verdict line for `entry` on turn t.
void writeVerdict(const turn& t, int entry, std::string& out);

// Fills the knowledge base, writes the banner and plays turns, drawing from
// the current draw source, until an entry of 0 or less. Each turn is flushed
// once, before its entry is read. Returns false as soon as `out` fails to
// take output, true when the quiz ends normally.
bool runQuiz(std::istream& in, std::ostream& out);

}  // namespace quorvel

#endif  // QUORVEL_CONSOLE_QUIZ_H_
