// Real turns of the built-in content for the tests and the benchmarks that
// fill a record: the report marks every attempt against its bank, so a
// made-up turn would be left out of every figure.

#ifndef QUORVEL_TESTS_HONEST_TURN_H_
#define QUORVEL_TESTS_HONEST_TURN_H_

#include <optional>
#include <string_view>

#include "quorvel/record/record.h"

namespace quorvel {

// A turn on kind `substance` asking question `questionId`, answered
// `correct`ly or not, 30 seconds per turn after 2026-03-09T10:00:00Z: its
// facts the first one to three of the kind's other facts, in profile
// order, that settle the question when `settled` asks for it, and leave it
// open otherwise; where the bank has no such facts, the first that do the
// other, with a.settled saying so. The entry is the correct option's
// number or the first other one. nullopt for a kind or question the bank
// does not have, or a question the kind does not list. The texts live as
// long as the program.
std::optional<attempt> honestAttempt(unsigned turn, std::string_view substance,
                                     unsigned questionId, bool correct,
                                     bool settled);

}  // namespace quorvel

#endif  // QUORVEL_TESTS_HONEST_TURN_H_
