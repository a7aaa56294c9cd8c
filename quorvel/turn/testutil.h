// Helpers for tests that script the raw values a turn draws.

#ifndef QUORVEL_TURN_TESTUTIL_H_
#define QUORVEL_TURN_TESTUTIL_H_

#include "quorvel/turn/draws.h"

namespace quorvel {

// The smallest raw value whose scaled draw over n gives `outcome`.
// REQUIRES: outcome <= n.
inline unsigned rawFor(unsigned outcome, unsigned n) {
  return (outcome * kRawMax + n - 1) / n;
}

}  // namespace quorvel

#endif  // QUORVEL_TURN_TESTUTIL_H_
