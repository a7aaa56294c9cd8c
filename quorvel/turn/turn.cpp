#include "quorvel/turn/turn.h"

#include "quorvel/turn/eligibility.h"

namespace quorvel {

const namedProfile& profileForDraw(unsigned outcome) {
  // kProfiles is in declaration order, where Covalent_Network precedes
  // Metallic; the draw takes them the other way round.
  static constexpr unsigned kByDraw[] = {0, 2, 1, 3, 4};
  return kProfiles.at(outcome < std::size(kByDraw) ? kByDraw[outcome] : 5);
}

void drawProfile(turn& t) {
  t.profileDraw = draw(6);
  t.profile = profileForDraw(t.profileDraw).profile;
}

bool grab(turn& t) {
  idList pool;
  t.facts = selectFacts(t.profile, pool);
  if (pool.empty()) return false;
  // Accepted or not, the candidate drawn last is the one asked.
  drawCandidate(t, pool, [&](unsigned id) {
    return eligible(t.profile, t.facts, questionBank.at(id).rule);
  });
  return true;
}

void composeTurn(turn& t) {
  drawProfile(t);
  t.asked = question{};
  t.askedId = 0;
  while (!grab(t)) {
  }
}

bool settlesCandidate(const turn& t, unsigned id) {
  return settled(t.profile, t.facts, id);
}

bool attemptSettled(turn& t) {
  idList pool;
  t.facts = selectFacts(t.profile, pool);
  return drawSettledCandidate(t, pool, settlesCandidate);
}

void composeStrictTurn(turn& t) {
  drawProfile(t);
  while (!attemptSettled(t)) {
  }
}

}  // namespace quorvel
