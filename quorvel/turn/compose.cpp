#include "quorvel/turn/compose.h"

namespace quorvel {

namespace {

// A drawn id takes the other ids with its label out of the pool, so no label
// is shown twice in a turn, or asked about once shown. The pool keeps its
// order.
void removePartners(const bank& content, idList& pool, unsigned drawn) {
  for (auto at = pool.begin(); at != pool.end();) {
    if (*at != drawn && content.shareLabel(*at, drawn)) {
      pool.erase(at);
    } else {
      ++at;
    }
  }
}

}  // namespace

factList selectFacts(const bank& content, const bonding& profile, idList& pool,
                     const drawSource& source) {
  const unsigned factCountDraw = source(5);
  unsigned factCount = 1;
  if (factCountDraw == 2 || factCountDraw == 3) factCount = 2;
  if (factCountDraw == 4) factCount = 3;

  pool = profile.questions;
  factList shown;
  while (shown.size() < factCount) {
    shown.push_back(pullRandom(pool, source));
    removePartners(content, pool, shown.back());
  }
  return shown;
}

}  // namespace quorvel
