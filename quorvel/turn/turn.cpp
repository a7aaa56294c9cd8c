/*
 * Composes a turn in two steps: a kind draw that sets t.content and copies the kind's profile,
 * then fact selection and a candidate draw from the pool that selection leaves. Default turns
 * accept a candidate by its eligibility rule, strict ones only a candidate the shown facts settle.
 * Each step after the kind draw reads the bank through t.content, and a retry selects facts anew
 * but keeps the kind.
 */
#include "quorvel/turn/turn.h"

#include <algorithm>

#include "quorvel/turn/eligibility.h"

namespace quorvel {

void drawProfile(turn& t, const bank& content, const drawSource& source) {
  t.content = &content;
  t.profileDraw = source(static_cast<unsigned>(content.kinds.size()));
  t.kind = content.kindForDraw(t.profileDraw);
  t.profile = content.kinds[t.kind].profile;
}

bool grab(turn& t, const drawSource& source) {
  const bank& content = *t.content;
  idList pool;
  t.facts = selectFacts(content, t.profile, pool, source);
  // An empty pool means no candidate draw was taken, so t.asked and t.askedId keep whatever they
  // held before.
  if (pool.empty()) return false;
  // Accepted or not, the candidate drawn last is the one asked.
  drawCandidate(t, pool, source, [&](unsigned id) {
    return eligible(t.profile, t.facts, content.questions.at(id).rule);
  });
  return true;
}

void composeTurn(turn& t, const bank& content, const drawSource& source) {
  drawProfile(t, content, source);
  t.asked = question{};
  t.askedId = 0;
  // Each failed grab has already spent draws on its facts, so the next round selects facts again
  // from later draws.
  while (!grab(t, source)) {
  }
}

bool settlesCandidate(const turn& t, unsigned id) {
  return settled(*t.content, t.profile, t.facts, id);
}

bool attemptSettled(turn& t, const drawSource& source) {
  const bank& content = *t.content;
  idList pool;
  t.facts = selectFacts(content, t.profile, pool, source);
  // The kinds that fit depend on the facts alone: found once, they judge
  // every candidate of the attempt.
  const profileIndexes fitting =
      fittingProfiles(content, linesOf(content, t.profile, t.facts));
  return drawSettledCandidate(t, pool, source, [&](const turn&, unsigned id) {
    return settled(content, t.profile, fitting, id);
  });
}

void composeStrictTurn(turn& t, const bank& content, const drawSource& source) {
  drawProfile(t, content, source);
  while (!attemptSettled(t, source)) {
  }
}

namespace {

// The kind that outcome `outcome` of a scaled draw over kinds.size() picks.
unsigned kindOfOutcome(const std::vector<unsigned>& kinds, unsigned outcome) {
  // Clamps the outcome to the last index: with kinds {4, 7, 2}, outcome 3 gives min(3, 2) = 2 and
  // picks kind 2, just as outcome 2 does.
  return kinds[std::min<std::size_t>(outcome, kinds.size() - 1)];
}

}  // namespace

unsigned drawKindAmong(const std::vector<unsigned>& kinds,
                       const drawSource& source) {
  return kindOfOutcome(kinds, source(static_cast<unsigned>(kinds.size())));
}

void composeStrictTurnAmong(turn& t, const bank& content,
                            const std::vector<unsigned>& kinds,
                            const drawSource& source) {
  t.content = &content;
  // The outcome is over the listed kinds, not the bank's, so t.profileDraw here is not on the same
  // scale as drawProfile's.
  t.profileDraw = source(static_cast<unsigned>(kinds.size()));
  t.kind = kindOfOutcome(kinds, t.profileDraw);
  t.profile = content.kinds[t.kind].profile;
  while (!attemptSettled(t, source)) {
  }
}

}  // namespace quorvel
