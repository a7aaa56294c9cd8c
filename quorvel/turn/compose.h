// Fact selection: draws which of a profile's facts a turn shows, and keeps
// facts that share a label apart.

#ifndef QUORVEL_TURN_COMPOSE_H_
#define QUORVEL_TURN_COMPOSE_H_

#include "quorvel/knowledge/bank.h"
#include "quorvel/knowledge/bonding.h"
#include "quorvel/turn/draws.h"

namespace quorvel {

// Draws the number of facts (one draw over 5: outcomes 2 and 3 show two
// facts, 4 shows three, the rest one), then that many ids from a copy of
// profile.questions (one draw each), all from `source`. A drawn id takes the
// other ids that share its label in `content`, the profile's bank, out of
// the copy (for the built-in content, its exclusion groups). Returns the
// shown ids in draw order and leaves what remains of the copy, the candidate
// pool, in `pool`. REQUIRES: the profile lists ids under at least four
// labels, so that three facts leave a candidate (every built-in one does,
// and loading a bank proves it of each kind).
factList selectFacts(const bank& content, const bonding& profile, idList& pool,
                     const drawSource& source);

}  // namespace quorvel

#endif  // QUORVEL_TURN_COMPOSE_H_
