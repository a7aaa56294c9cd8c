// One whole turn: the profile draw and the composition of the turn on a copy
// of the drawn profile. The quiz loop and the maintainers' tools both compose
// their turns here.

#ifndef QUORVEL_TURN_TURN_H_
#define QUORVEL_TURN_TURN_H_

#include <vector>

#include "quorvel/knowledge/answer.h"
#include "quorvel/knowledge/bonding.h"
#include "quorvel/knowledge/content.h"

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
  idList info;        // the shown facts, in display order
};

// Draws a profile and composes a new turn in t on a copy of it; nothing of
// t's previous turn remains, though its storage is reused. Takes one draw for
// the profile, one for the number of facts, one per shown fact and one per
// candidate. REQUIRES: InitQuestions has run.
void composeTurn(turn& t);

}  // namespace quorvel

#endif  // QUORVEL_TURN_TURN_H_
