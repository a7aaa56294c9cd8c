/*
 * Maps raw values in 0..32767 to scaled draws over n, adapts rand() to that range, and pulls ids
 * from a list by one draw each, folding the outcome n back to position 0.
 */
#include "quorvel/turn/draws.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>

namespace quorvel {

unsigned scaledDraw(unsigned raw, unsigned n) {
  assert(raw <= kRawMax);
  // Integer arithmetic gives exactly the truncated raw / 32767 * n.
  return static_cast<unsigned>(std::uint64_t{raw} * n / kRawMax);
}

unsigned rawFromRand(int r) {
  // Where RAND_MAX is 2^31-1, the divisor is 65536, so r keeps its top 15 bits.
  return static_cast<unsigned>(r) / ((RAND_MAX + 1u) / (kRawMax + 1u));
}

unsigned randDraw(unsigned n) {
  return scaledDraw(rawFromRand(std::rand()), n);
}

unsigned pullRandom(idList& ids, const drawSource& source) {
  assert(!ids.empty());
  unsigned position = source(static_cast<unsigned>(ids.size()));
  // The outcome equals the length only for raw 32767; folding it keeps the index in range.
  if (position == ids.size()) position = 0;
  const unsigned id = ids[position];
  removeQuestion(ids, id);
  return id;
}

void removeQuestion(idList& ids, unsigned id) {
  const auto found = std::find(ids.begin(), ids.end(), id);
  if (found != ids.end()) ids.erase(found);
}

}  // namespace quorvel
