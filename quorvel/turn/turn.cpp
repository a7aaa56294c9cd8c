#include "quorvel/turn/turn.h"

#include "quorvel/turn/compose.h"
#include "quorvel/turn/eligibility.h"

namespace quorvel {

const namedProfile& profileForDraw(unsigned sel) {
  // kProfiles is in declaration order, where Covalent_Network precedes
  // Metallic; the draw takes them the other way round.
  static constexpr unsigned kByDraw[] = {0, 2, 1, 3, 4};
  return kProfiles.at(sel < std::size(kByDraw) ? kByDraw[sel] : 5);
}

void drawProfile(turn& t) {
  t.sel = draw(6);
  t.B = profileForDraw(t.sel).profile;
}

void composeTurn(turn& t) {
  drawProfile(t);
  // The empty sentinel: grab leaves theq alone only when it could draw no
  // candidate at all, and then it is asked again.
  const question fakeq;
  t.theq = fakeq;
  t.qidx = 0;
  // Runs at least once, so info is always this turn's.
  while (t.theq == fakeq) t.info = t.B.grab(t.theq, t.qidx);
}

bool attemptSettled(turn& t) {
  idList pool;
  t.info = selectFacts(t.B, pool);
  return drawCandidate(t, pool,
                       [&](unsigned c) { return settled(t.B, t.info, c); });
}

void composeStrictTurn(turn& t) {
  drawProfile(t);
  while (!attemptSettled(t)) {
  }
}

}  // namespace quorvel
