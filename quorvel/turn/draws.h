// Random draws. Every random choice of a turn is one scaled draw over n,
// asked of a draw source that the caller passes in: the platform's generator
// in the quiz, scripted raw values in tests, and every outcome in turn in
// the audit.

#ifndef QUORVEL_TURN_DRAWS_H_
#define QUORVEL_TURN_DRAWS_H_

#include <functional>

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
// rand()'s state is the process's, so it serves one thread.
unsigned randDraw(unsigned n);

// Draws a position of `ids` (a scaled draw over its length, with the outcome
// equal to the length folded to 0), removes the first occurrence of the id
// found there and returns it. Takes one draw from `source`.
// REQUIRES: !ids.empty().
unsigned pullRandom(idList& ids, const drawSource& source);

// Removes the first occurrence of `id` from `ids`, if there is one.
void removeQuestion(idList& ids, unsigned id);

}  // namespace quorvel

#endif  // QUORVEL_TURN_DRAWS_H_
