#include "quorvel/turn/eligibility.h"

#include <algorithm>
#include <cassert>

#include "quorvel/knowledge/content.h"

namespace quorvel {

shownAnswers alist;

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

// NOLINTNEXTLINE(performance-unnecessary-value-param)
bool notJust(std::vector<answer> ans) {  // cppcheck-suppress passedByValue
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

bool isShown(const factList& shown, unsigned id) {
  return std::find(shown.begin(), shown.end(), id) != shown.end();
}

// Id 0 shown, and the substance's primary bonding is not covalent.
bool shownNotCovalent(const bonding& b, const factList& shown) {
  return isShown(shown, 0) && b.getAnswer(0) != covalent;
}

}  // namespace

bool eligible(const bonding& b, const factList& shown, flag rule) {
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

namespace {

// What the student sees of one shown fact.
struct factLine {
  std::string_view label;
  answer seen;
};
using factLines = fixedList<factLine, 3>;

factLines linesOf(const bonding& drawn, const factList& shown) {
  factLines lines;
  for (unsigned id : shown)
    lines.push_back({q.at(id).info, drawn.getAnswer(id)});
  return lines;
}

bool fitsLines(const bonding& other, const factLines& lines) {
  return std::all_of(lines.begin(), lines.end(), [&](const factLine& line) {
    for (std::size_t k = 0; k < other.questions.size(); ++k) {
      if (other.answers.at(k) == line.seen &&
          q.at(other.questions[k]).info == line.label)
        return true;
    }
    return false;
  });
}

}  // namespace

bool fits(const bonding& other, const bonding& drawn, const factList& shown) {
  return fitsLines(other, linesOf(drawn, shown));
}

bool settled(const bonding& drawn, const factList& shown, unsigned c) {
  const answer expected = drawn.getAnswer(c);
  const factLines lines = linesOf(drawn, shown);
  for (const namedProfile& named : kProfiles) {
    const bonding& other = named.profile;
    // Only a profile that lists c and answers it otherwise can unsettle it;
    // whether it fits is the dearer test, so it comes last.
    const bool listsC =
        std::find(other.questions.begin(), other.questions.end(), c) !=
        other.questions.end();
    if (listsC && other.getAnswer(c) != expected && fitsLines(other, lines))
      return false;
  }
  return true;
}

}  // namespace quorvel
