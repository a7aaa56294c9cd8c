#include "quorvel/turn/eligibility.h"

#include <algorithm>
#include <cassert>

#include "quorvel/turn/compose.h"

namespace quorvel {

namespace {

// The list form's test over [first, last). The fixed forms keep their
// answers in an array, which spares them building a list every call.
bool notJustIn(const answer* first, const answer* last) {
  assert(alist.size() > 0);
  if (first == last) return true;
  for (answer shown : alist) {
    if (std::find(first, last, shown) == last) return true;
  }
  return false;
}

template <std::size_t N>
bool notJustOf(const answer (&ans)[N]) {
  return notJustIn(ans, ans + N);
}

}  // namespace

bool notJust(answerList ans) {
  return notJustIn(ans.data(), ans.data() + ans.size());
}

bool notJust(answer a1) { return notJustOf({a1}); }

bool notJust(answer a1, answer a2) { return notJustOf({a1, a2}); }

bool notJust(answer a1, answer a2, answer a3) {
  return notJustOf({a1, a2, a3});
}

bool notJust(answer a1, answer a2, answer a3, answer a4) {
  return notJustOf({a1, a2, a3, a4});
}

bool notJust(answer a1, answer a2, answer a3, answer a4, answer a5) {
  return notJustOf({a1, a2, a3, a4, a5});
}

namespace {

bool isShown(const idList& shown, unsigned id) {
  return std::find(shown.begin(), shown.end(), id) != shown.end();
}

// Id 0 shown, and the substance's primary bonding is not covalent.
bool shownNotCovalent(const bonding& b, const idList& shown) {
  return isShown(shown, 0) && b.getAnswer(0) != covalent;
}

}  // namespace

bool eligible(const bonding& b, const idList& shown, flag rule) {
  switch (rule) {
    case NOTHING:
      return true;
    case ONLY_IF_STATE_OR_POLARITY_GIVEN:
      return isShown(shown, 5) || isShown(shown, 6) || isShown(shown, 10) ||
             shownNotCovalent(b, shown);
    case ONLY_IF_POLARITY_GIVEN:
      return isShown(shown, 10) || shownNotCovalent(b, shown);
    case ONLY_IF_SECONDARY_GIVEN:
      return isShown(shown, 1) || isShown(shown, 2);
    case NOT_JUST_HIGH_SOLID_BRITTLE_CONTINUOUS_NOTAPPLICABLE:
      return notJust(high, solid, brittle, continuous, not_applicable);
    case NOT_JUST_COVALENT:
      return shown.size() > 1 || shown.back() != 0 ||
             b.getAnswer(0) != covalent;
    case NOT_JUST_COVALENT_HIGH_SOLID_CONTINUOUS_NOTAPPLICABLE:
      return notJust(covalent, high, solid, continuous, not_applicable);
    case NOT_JUST_MALLEABLE_BRITTLE:
      return notJust(malleable, brittle);
    case NOT_JUST_COVALENT_MALLEABLE:
      return notJust(covalent, malleable);
  }
  return false;
}

}  // namespace quorvel
