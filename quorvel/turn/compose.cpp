#include "quorvel/turn/compose.h"

#include <algorithm>
#include <array>
#include <span>

namespace quorvel {

namespace {

// Ids that share a fact label ("Secondary forces:", "State at room
// temperature:"). A drawn id takes its partners out of the pool, so no label
// is shown twice in a turn, or asked about once shown.
constexpr std::array<unsigned, 2> kSecondaryForces = {1, 2};
constexpr std::array<unsigned, 3> kState = {5, 6, 7};
constexpr std::span<const unsigned> kExclusionGroups[] = {kSecondaryForces,
                                                          kState};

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
