// Fact selection: draws which of a profile's facts a turn shows, and keeps
// facts that share a label apart.

#ifndef QUORVEL_TURN_COMPOSE_H_
#define QUORVEL_TURN_COMPOSE_H_

#include "quorvel/knowledge/bonding.h"
#include "quorvel/turn/draws.h"

namespace quorvel {

// Draws the number of facts (one draw over 5: outcomes 2 and 3 show two
// facts, 4 shows three, the rest one), then that many ids from a copy of
// profile.questions (one draw each), all from `source`. A drawn id takes its
// exclusion-group partners (kExclusionGroups in quorvel/knowledge/content.h:
// the ids that share a fact label) out of the copy. Returns the shown ids in
// draw order and leaves what remains of the copy, the candidate pool, in
// `pool`. REQUIRES: the profile holds enough ids for the draws (every built-in
// one does).
factList selectFacts(const bonding& profile, idList& pool,
                     const drawSource& source);

}  // namespace quorvel

#endif  // QUORVEL_TURN_COMPOSE_H_
