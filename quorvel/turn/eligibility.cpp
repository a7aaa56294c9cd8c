#include "quorvel/turn/eligibility.h"

#include <algorithm>
#include <cassert>

#include "quorvel/knowledge/content.h"

namespace quorvel {

shownAnswers answersOf(const bonding& profile, const factList& shown) {
  shownAnswers answers;
  for (unsigned id : shown) answers.push_back(profile.getAnswer(id));
  return answers;
}

bool notJust(const shownAnswers& shown, std::initializer_list<answer> set) {
  assert(shown.size() > 0);
  if (set.size() == 0) return true;
  return std::any_of(shown.begin(), shown.end(), [&](answer given) {
    return std::find(set.begin(), set.end(), given) == set.end();
  });
}

namespace {

// Id 0 shown, and the substance's primary bonding is not covalent.
bool shownNotCovalent(const bonding& profile, const factList& shown) {
  return shown.contains(0) && profile.getAnswer(0) != covalent;
}

}  // namespace

bool eligible(const bonding& profile, const factList& shown, flag rule) {
  const auto notJustThese = [&](std::initializer_list<answer> set) {
    return notJust(answersOf(profile, shown), set);
  };
  switch (rule) {
    case NOTHING:
      return true;
    case ONLY_IF_STATE_OR_POLARITY_GIVEN:
      return shown.contains(5) || shown.contains(6) || shown.contains(10) ||
             shownNotCovalent(profile, shown);
    case ONLY_IF_POLARITY_GIVEN:
      return shown.contains(10) || shownNotCovalent(profile, shown);
    case ONLY_IF_SECONDARY_GIVEN:
      return shown.contains(1) || shown.contains(2);
    case NOT_JUST_HIGH_SOLID_BRITTLE_CONTINUOUS_NOTAPPLICABLE:
      return notJustThese({high, solid, brittle, continuous, not_applicable});
    case NOT_JUST_COVALENT:
      return shown.size() > 1 || shown.back() != 0 ||
             profile.getAnswer(0) != covalent;
    case NOT_JUST_COVALENT_HIGH_SOLID_CONTINUOUS_NOTAPPLICABLE:
      return notJustThese({covalent, high, solid, continuous, not_applicable});
    case NOT_JUST_MALLEABLE_BRITTLE:
      return notJustThese({malleable, brittle});
    case NOT_JUST_COVALENT_MALLEABLE:
      return notJustThese({covalent, malleable});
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
    lines.push_back({questionBank.at(id).info, drawn.getAnswer(id)});
  return lines;
}

bool fitsLines(const bonding& other, const factLines& lines) {
  return std::all_of(lines.begin(), lines.end(), [&](const factLine& line) {
    for (std::size_t k = 0; k < other.questions.size(); ++k) {
      if (other.answers[k] == line.seen &&
          questionBank.at(other.questions[k]).info == line.label)
        return true;
    }
    return false;
  });
}

}  // namespace

bool fits(const bonding& other, const bonding& drawn, const factList& shown) {
  return fitsLines(other, linesOf(drawn, shown));
}

namespace {

// Whether `other` keeps the facts seen as `lines` from settling candidate
// `id`, which the drawn profile answers `expected`. Only a profile that
// lists the candidate and answers it otherwise can; whether it fits is the
// dearer test, so it comes last.
bool unsettles(const bonding& other, const factLines& lines, unsigned id,
               answer expected) {
  return other.lists(id) && other.getAnswer(id) != expected &&
         fitsLines(other, lines);
}

}  // namespace

profileIndexes unsettlingProfiles(const bonding& drawn, const factList& shown,
                                  unsigned id) {
  const answer expected = drawn.getAnswer(id);
  const factLines lines = linesOf(drawn, shown);
  profileIndexes found;
  for (unsigned p = 0; p < kProfiles.size(); ++p) {
    if (unsettles(kProfiles[p].profile, lines, id, expected))
      found.push_back(p);
  }
  return found;
}

bool settled(const bonding& drawn, const factList& shown, unsigned id) {
  // The same test as unsettlingProfiles, stopping at the first profile
  // found: strict turns ask it of every candidate they draw.
  const answer expected = drawn.getAnswer(id);
  const factLines lines = linesOf(drawn, shown);
  return std::none_of(kProfiles.begin(), kProfiles.end(),
                      [&](const namedProfile& named) {
                        return unsettles(named.profile, lines, id, expected);
                      });
}

}  // namespace quorvel
