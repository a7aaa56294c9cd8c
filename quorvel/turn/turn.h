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
#include "quorvel/turn/draws.h"

namespace quorvel {

// The profile selected by the outcome of a scaled draw over six: 0 Ionic,
// 1 Metallic, 2 Covalent_Network, 3 Dipole_Dipole, 4 Hydrogen_Bonding, and
// any other value Dispersion.
const namedProfile& profileForDraw(unsigned sel);

struct turn {
  unsigned sel = 0;   // the profile draw
  bonding B;          // copy of the drawn profile
  question theq;      // the asked question, a copy of a bank entry
  unsigned qidx = 0;  // its id
  factList info;      // the shown facts, in display order
};

// Takes one draw over six into t.sel and copies the profile it selects into
// t.B.
void drawProfile(turn& t);

// Draws a profile and composes a new default turn in t on a copy of it;
// nothing of t's previous turn remains. Takes one draw for the profile, one
// for the number of facts, one per shown fact and one per candidate.
// REQUIRES: InitQuestions has run.
void composeTurn(turn& t);

// The candidate loop of a strict attempt: draws candidates from `pool`, one
// draw each, until `accept(id)` is true for one, which it leaves in t.theq
// and t.qidx. Returns false when the pool runs out with none accepted.
template <typename Accept>
bool drawCandidate(turn& t, idList& pool, Accept accept) {
  while (!pool.empty()) {
    t.qidx = pullRandom(pool);
    if (accept(t.qidx)) {
      t.theq = q.at(t.qidx);
      return true;
    }
  }
  return false;
}

// One strict attempt on t.B: selects the facts into t.info as a default turn
// does, then draws candidates until one is settled by the shown facts
// (settled, in quorvel/turn/eligibility.h). No rule is consulted. Returns
// false when the pool runs out with no settled candidate.
// REQUIRES: InitQuestions has run.
bool attemptSettled(turn& t);

// Draws a profile, then makes strict attempts on it until one succeeds; the
// profile is not drawn again. REQUIRES: InitQuestions has run, and every
// profile has facts that settle some candidate (every built-in one does).
void composeStrictTurn(turn& t);

}  // namespace quorvel

#endif  // QUORVEL_TURN_TURN_H_
