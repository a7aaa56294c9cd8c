// Random draws. Every random choice of a turn is one scaled draw over n, and
// every one of them goes through the single process-wide draw source, so that
// tests can script raw values and tools can walk every outcome. The source is
// global state for one thread: nothing here is safe to call concurrently.

#ifndef QUORVEL_TURN_DRAWS_H_
#define QUORVEL_TURN_DRAWS_H_

#include <cstddef>
#include <functional>
#include <vector>

#include "quorvel/knowledge/bonding.h"

namespace quorvel {

// Raw values run from 0 to kRawMax inclusive.
constexpr unsigned kRawMax = 32767;

// The scaled draw over n of raw value `raw`: raw * n / 32767, rounded down.
// A value from 0 to n; n itself only for raw == 32767.
// REQUIRES: raw <= kRawMax.
unsigned scaledDraw(unsigned raw, unsigned n);

// Brings a value of rand() into 0..32767 by keeping its top 15 bits, which
// are stronger than the low ones.
unsigned rawFromRand(int r);

// A draw source gives the outcome of a scaled draw over n, for any n >= 1.
using drawSource = std::function<unsigned(unsigned n)>;

// The production source: scales one raw value of rand() for each draw.
unsigned randDraw(unsigned n);

// The outcome of a scaled draw over n from the current source.
unsigned draw(unsigned n);

// Makes `source` the current draw source for the guard's lifetime, and puts
// the previous one back when it ends. Guards nest.
class sourceGuard {
 public:
  explicit sourceGuard(drawSource source);
  ~sourceGuard();
  sourceGuard(const sourceGuard&) = delete;
  sourceGuard& operator=(const sourceGuard&) = delete;

 private:
  drawSource previous_;
};

// A source that plays back a fixed list of raw values, one per draw, through
// scaledDraw. Throws std::out_of_range when a draw finds the list used up.
// Install it with sourceGuard guard(std::ref(script)) to read `used` after.
struct scriptedSource {
  std::vector<unsigned> raws;
  std::size_t used = 0;

  unsigned operator()(unsigned n);
};

// Draws a position of `src` (a scaled draw over its length, with the outcome
// equal to the length folded to 0), removes the first occurrence of the id
// found there and returns it. Takes one draw. REQUIRES: !src.empty().
unsigned pullRandom(idList& src);

// Removes the first occurrence of Q from src, if there is one.
void removeQuestion(idList& src, unsigned Q);

}  // namespace quorvel

#endif  // QUORVEL_TURN_DRAWS_H_
