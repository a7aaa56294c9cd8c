#include "quorvel/turn/compose.h"

#include <algorithm>
#include <span>

#include "quorvel/knowledge/content.h"

namespace quorvel {

namespace {

// A drawn id takes the other ids of its exclusion group out of the pool, so
// no label is shown twice in a turn, or asked about once shown.
void removePartners(idList& pool, unsigned drawn) {
  for (std::span<const unsigned> group : kExclusionGroups) {
    if (std::find(group.begin(), group.end(), drawn) == group.end()) continue;
    for (unsigned partner : group) {
      if (partner != drawn) removeQuestion(pool, partner);
    }
  }
}

}  // namespace

factList selectFacts(const bonding& profile, idList& pool,
                     const drawSource& source) {
  const unsigned factCountDraw = source(5);
  unsigned factCount = 1;
  if (factCountDraw == 2 || factCountDraw == 3) factCount = 2;
  if (factCountDraw == 4) factCount = 3;

  pool = profile.questions;
  factList shown;
  while (shown.size() < factCount) {
    shown.push_back(pullRandom(pool, source));
    removePartners(pool, shown.back());
  }
  return shown;
}

}  // namespace quorvel
