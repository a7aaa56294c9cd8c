// Recording a session: what the quiz hands the record of answers for each
// answered turn, and who the student is when no name is given.

#ifndef QUORVEL_CONSOLE_RECORDING_H_
#define QUORVEL_CONSOLE_RECORDING_H_

#include <ctime>
#include <string>

#include "quorvel/console/quiz.h"
#include "quorvel/record/record.h"

namespace quorvel {

// The record's attempt for an answered turn, answered at `answeredAt`: the
// substance's identifier, the fact lines as shown, the question and its
// options, the entry, the correct answer's text and whether the shown facts
// settle the question. The texts view the bank's and the profiles' content.
// REQUIRES: InitQuestions has run.
attempt attemptOf(const answeredTurn& answered, std::time_t answeredAt);

// The login name of the effective user, or its number when the user has no
// name.
std::string loginName();

// A seed from the system's random source (getrandom), so that a class whose
// quizzes start in the same second still gets different quizzes; the clock's
// seed when the source fails.
unsigned randomSeed();

// Whether `now` lies in the years 1970 to 9999, the only times a record
// keeps.
bool clockFitsRecord(std::time_t now);

// Whether standard input and output are open descriptors. SQLite puts
// /dev/null on a closed one when it opens a file, which would hide the
// failure of every read or write from the quiz.
bool standardStreamsOpen();

}  // namespace quorvel

#endif  // QUORVEL_CONSOLE_RECORDING_H_
