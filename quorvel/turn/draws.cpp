#include "quorvel/turn/draws.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace quorvel {

namespace {

// Nothing draws before main starts, so its initialisation comes first.
drawSource current = randDraw;

}  // namespace

unsigned scaledDraw(unsigned raw, unsigned n) {
  assert(raw <= kRawMax);
  // Integer arithmetic gives exactly the truncated raw / 32767 * n.
  return static_cast<unsigned>(std::uint64_t{raw} * n / kRawMax);
}

unsigned rawFromRand(int r) {
  return static_cast<unsigned>(r) / ((RAND_MAX + 1u) / (kRawMax + 1u));
}

unsigned randDraw(unsigned n) {
  return scaledDraw(rawFromRand(std::rand()), n);
}

unsigned draw(unsigned n) { return current(n); }

sourceGuard::sourceGuard(drawSource source)
    : previous_(std::exchange(current, std::move(source))) {}

sourceGuard::~sourceGuard() { current = std::move(previous_); }

unsigned scriptedSource::operator()(unsigned n) {
  if (used >= raws.size()) throw std::out_of_range("raw value script used up");
  return scaledDraw(raws[used++], n);
}

unsigned pullRandom(idList& src) {
  assert(!src.empty());
  unsigned p = draw(static_cast<unsigned>(src.size()));
  if (p == src.size()) p = 0;
  const unsigned id = src.at(p);
  removeQuestion(src, id);
  return id;
}

void removeQuestion(idList& src, unsigned Q) {
  const auto it = std::find(src.begin(), src.end(), Q);
  if (it != src.end()) src.erase(it);
}

}  // namespace quorvel
