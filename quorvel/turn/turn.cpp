#include "quorvel/turn/turn.h"

#include "quorvel/turn/eligibility.h"

namespace quorvel {

const namedProfile& profileForDraw(unsigned outcome) {
  // kProfiles is in declaration order, where Covalent_Network precedes
  // Metallic; the draw takes them the other way round.
  static constexpr unsigned kByDraw[] = {0, 2, 1, 3, 4};
  return kProfiles.at(outcome < std::size(kByDraw) ? kByDraw[outcome] : 5);
}

void drawProfile(turn& t, const drawSource& source) {
  t.profileDraw = source(6);
  t.profile = profileForDraw(t.profileDraw).profile;
}

bool grab(turn& t, const drawSource& source) {
  idList pool;
  t.facts = selectFacts(t.profile, pool, source);
  if (pool.empty()) return false;
  // Accepted or not, the candidate drawn last is the one asked.
  drawCandidate(t, pool, source, [&](unsigned id) {
    return eligible(t.profile, t.facts, questionBank.at(id).rule);
  });
  return true;
}

void composeTurn(turn& t, const drawSource& source) {
  drawProfile(t, source);
  t.asked = question{};
  t.askedId = 0;
  while (!grab(t, source)) {
  }
}

bool settlesCandidate(const turn& t, unsigned id) {
  return settled(t.profile, t.facts, id);
}

bool attemptSettled(turn& t, const drawSource& source) {
  idList pool;
  t.facts = selectFacts(t.profile, pool, source);
  // The profiles that fit depend on the facts alone: found once, they judge
  // every candidate of the attempt.
  const profileIndexes fitting = fittingProfiles(linesOf(t.profile, t.facts));
  return drawSettledCandidate(t, pool, source, [&](const turn&, unsigned id) {
    return settled(t.profile, fitting, id);
  });
}

void composeStrictTurn(turn& t, const drawSource& source) {
  drawProfile(t, source);
  while (!attemptSettled(t, source)) {
  }
}

}  // namespace quorvel
