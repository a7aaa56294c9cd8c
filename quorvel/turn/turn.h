// One whole turn: the profile draw and the composition of the turn on a copy
// of the drawn profile. The quiz loop and the maintainers' tools both compose
// their turns here, in either of two modes: the default one, whose questions
// pass their eligibility rules, and the strict one, whose questions are
// settled by the shown facts.

#ifndef QUORVEL_TURN_TURN_H_
#define QUORVEL_TURN_TURN_H_

#include "quorvel/knowledge/answer.h"
#include "quorvel/knowledge/bonding.h"
#include "quorvel/knowledge/content.h"
#include "quorvel/turn/compose.h"
#include "quorvel/turn/draws.h"

namespace quorvel {

// The profile selected by the outcome of a scaled draw over six: 0 Ionic,
// 1 Metallic, 2 Covalent_Network, 3 Dipole_Dipole, 4 Hydrogen_Bonding, and
// any other value Dispersion.
const namedProfile& profileForDraw(unsigned outcome);

struct turn {
  unsigned profileDraw = 0;  // the outcome of the profile draw
  bonding profile;           // copy of the drawn profile
  question asked;            // the asked question, a copy of a bank entry
  unsigned askedId = 0;      // its id
  factList facts;            // the shown facts, in display order

  // The entry of kProfiles that was drawn, and its index there.
  const namedProfile& drawn() const { return profileForDraw(profileDraw); }
  unsigned drawnIndex() const {
    return static_cast<unsigned>(&drawn() - kProfiles.data());
  }
};

// Takes one draw over six from `source` into t.profileDraw and copies the
// profile it selects into t.profile.
void drawProfile(turn& t, const drawSource& source);

// Draws candidates from `pool`, one draw each, into t.askedId and t.asked,
// until `accept(id)` is true for one. Returns false when the pool runs out
// with none accepted; t then holds the last one drawn, if any was.
template <typename Accept>
bool drawCandidate(turn& t, idList& pool, const drawSource& source,
                   Accept accept) {
  bool drawn = false, accepted = false;
  while (!accepted && !pool.empty()) {
    t.askedId = pullRandom(pool, source);
    drawn = true;
    accepted = accept(t.askedId);
  }
  if (drawn) t.asked = questionBank.at(t.askedId);
  return accepted;
}

// Composes the facts and the question of a default turn on t.profile: selects
// the facts into t.facts, then draws candidates until one passes its rule.
// When none passes, the last one drawn is asked anyway. Returns false, with
// t.asked and t.askedId untouched, when fact selection left no candidate to
// draw. REQUIRES: InitQuestions has run.
bool grab(turn& t, const drawSource& source);

// Draws a profile and composes a new default turn in t on a copy of it,
// drawing the facts again for as long as grab finds no candidate; nothing of
// t's previous turn remains. Takes one draw for the profile, one for the
// number of facts, one per shown fact and one per candidate.
// REQUIRES: InitQuestions has run.
void composeTurn(turn& t, const drawSource& source);

// Whether t's shown facts settle the candidate `id` (settled, in
// quorvel/turn/eligibility.h): the judge of strict turns.
// REQUIRES: InitQuestions has run.
bool settlesCandidate(const turn& t, unsigned id);

// The candidate loop of a strict attempt: draws candidates from `pool`
// until `isSettled(t, id)` holds for one; false when the pool runs out first.
// The quiz judges as settlesCandidate does; the audit passes a judge that
// remembers settlesCandidate's answers, since it meets the same facts on
// many paths.
template <typename Settled>
bool drawSettledCandidate(turn& t, idList& pool, const drawSource& source,
                          Settled isSettled) {
  return drawCandidate(t, pool, source,
                       [&](unsigned id) { return isSettled(t, id); });
}

// One strict attempt on t.profile: selects the facts into t.facts as a
// default turn does, then runs drawSettledCandidate on the pool, judging as
// settlesCandidate does. No rule is consulted. Returns false when no candidate
// is settled. REQUIRES: InitQuestions has run.
bool attemptSettled(turn& t, const drawSource& source);

// Draws a profile, then makes strict attempts on it until one succeeds; the
// profile is not drawn again. REQUIRES: InitQuestions has run, and every
// profile has facts that settle some candidate (every built-in one does).
void composeStrictTurn(turn& t, const drawSource& source);

}  // namespace quorvel

#endif  // QUORVEL_TURN_TURN_H_
