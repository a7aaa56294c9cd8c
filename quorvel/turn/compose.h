// Fact selection: the first half of bonding::grab. Draws which of a profile's
// facts a turn shows, keeps facts that share a label apart, and records their
// answers in `alist` for the eligibility rules.

#ifndef QUORVEL_TURN_COMPOSE_H_
#define QUORVEL_TURN_COMPOSE_H_

#include "quorvel/knowledge/bonding.h"

namespace quorvel {

// Draws the number of facts (one draw over 5: outcomes 2 and 3 show two
// facts, 4 shows three, the rest one), then that many ids from a copy of
// b.questions (one draw each). A drawn id takes its exclusion-group partners
// ({1, 2} and {5, 6, 7}) out of the copy. Returns the shown ids in draw order,
// leaves what remains of the copy in `pool` and refills `alist` (declared
// with the eligibility rules, its reader).
// REQUIRES: b holds enough ids for the draws (every built-in profile does).
factList selectFacts(const bonding& b, idList& pool);

}  // namespace quorvel

#endif  // QUORVEL_TURN_COMPOSE_H_
