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

}  // namespace quorvel

#endif  // QUORVEL_CONSOLE_RECORDING_H_
