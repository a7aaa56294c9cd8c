// Helpers for tests that script the raw values a turn draws.

#ifndef QUORVEL_TESTUTIL_SCRIPTED_DRAWS_H_
#define QUORVEL_TESTUTIL_SCRIPTED_DRAWS_H_

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "quorvel/turn/draws.h"

namespace quorvel {

// A source that plays back a fixed list of raw values, one per draw, through
// scaledDraw. Throws std::out_of_range when a draw finds the list used up.
// Pass it as std::ref(script) to read `used` after.
struct scriptedSource {
  std::vector<unsigned> raws;
  std::size_t used = 0;

  unsigned operator()(unsigned n) {
    if (used >= raws.size()) {
      throw std::out_of_range("raw value script used up");
    }
    return scaledDraw(raws[used++], n);
  }
};

// The smallest raw value whose scaled draw over n gives `outcome`.
// REQUIRES: outcome <= n.
inline unsigned rawFor(unsigned outcome, unsigned n) {
  return (outcome * kRawMax + n - 1) / n;
}

}  // namespace quorvel

#endif  // QUORVEL_TESTUTIL_SCRIPTED_DRAWS_H_
