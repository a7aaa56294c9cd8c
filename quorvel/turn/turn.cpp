#include "quorvel/turn/turn.h"

#include "quorvel/turn/draws.h"

namespace quorvel {

const namedProfile& profileForDraw(unsigned sel) {
  // kProfiles is in declaration order, where Covalent_Network precedes
  // Metallic; the draw takes them the other way round.
  static constexpr unsigned kByDraw[] = {0, 2, 1, 3, 4};
  return kProfiles.at(sel < std::size(kByDraw) ? kByDraw[sel] : 5);
}

void composeTurn(turn& t) {
  t.sel = draw(6);
  t.B = profileForDraw(t.sel).profile;
  // The empty sentinel: grab leaves theq alone only when it could draw no
  // candidate at all, and then it is asked again.
  const question fakeq;
  t.theq = fakeq;
  t.qidx = 0;
  // Runs at least once, so info is always this turn's.
  while (t.theq == fakeq) t.info = t.B.grab(t.theq, t.qidx);
}

}  // namespace quorvel
