/*
 * Decides which candidate questions a turn may ask, and what the shown facts tell a student. The
 * rules in eligible read only the drawn profile and the shown ids. Everything else works on fact
 * lines, each a label and an answer, which linesOf builds from a bank and a profile.
 * fittingProfiles keeps the kinds that show every line, answeringOtherwise and settled ask whether
 * any of those kinds answers a candidate differently, and whyNotAnswer groups the other kinds that
 * would give a chosen answer by the first line they miss. Lines also round-trip through text:
 * appendLines writes them, and linesFromText and factsShowing read them back.
 */
#include "quorvel/turn/eligibility.h"

#include <algorithm>
#include <cassert>

#include "quorvel/knowledge/content.h"

namespace quorvel {

// Makes one getAnswer call per shown id, kept in shown's order, so the result has as many entries
// as shown.
shownAnswers answersOf(const bonding& profile, const factList& shown) {
  shownAnswers answers;
  for (unsigned id : shown) answers.push_back(profile.getAnswer(id));
  return answers;
}

// Scans the shown answers for one that is not in set. With an empty set every answer lies outside
// it, hence the early true, which still comes after the assert.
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
  return shown.contains(kPrimaryBonding) &&
         profile.getAnswer(kPrimaryBonding) != covalent;
}

}  // namespace

bool eligible(const bonding& profile, const factList& shown, flag rule) {
  // Builds the answers only when a rule needs them, so the rules that test ids alone never read
  // the shown answers.
  const auto notJustThese = [&](std::initializer_list<answer> set) {
    return notJust(answersOf(profile, shown), set);
  };
  switch (rule) {
    case NOTHING:
      return true;
    case ONLY_IF_STATE_OR_POLARITY_GIVEN:
      return shown.contains(kStateSolidLiquid) ||
             shown.contains(kStateLiquidGas) ||
             shown.contains(kPolarMolecules) ||
             shownNotCovalent(profile, shown);
    case ONLY_IF_POLARITY_GIVEN:
      return shown.contains(kPolarMolecules) ||
             shownNotCovalent(profile, shown);
    case ONLY_IF_SECONDARY_GIVEN:
      return shown.contains(kSecondaryForcesHydrogen) ||
             shown.contains(kSecondaryForcesDipole);
    case NOT_JUST_HIGH_SOLID_BRITTLE_CONTINUOUS_NOTAPPLICABLE:
      return notJustThese({high, solid, brittle, continuous, not_applicable});
    // Rejects only a single shown fact that is the primary bonding answered covalent. When size is
    // 1, back() is that fact, which is why shown must not be empty.
    case NOT_JUST_COVALENT:
      return shown.size() > 1 || shown.back() != kPrimaryBonding ||
             profile.getAnswer(kPrimaryBonding) != covalent;
    case NOT_JUST_COVALENT_HIGH_SOLID_CONTINUOUS_NOTAPPLICABLE:
      return notJustThese({covalent, high, solid, continuous, not_applicable});
    case NOT_JUST_MALLEABLE_BRITTLE:
      return notJustThese({malleable, brittle});
    case NOT_JUST_COVALENT_MALLEABLE:
      return notJustThese({covalent, malleable});
  }
  // Reached for any flag value the switch does not name, such as 9, so unknown rules reject.
  return false;
}

factLines linesOf(const bank& content, const bonding& drawn,
                  const factList& shown) {
  factLines lines;
  // Each label views the bank's question text, while the answer comes from drawn. Lines from two
  // profiles therefore compare by label even when their ids differ.
  for (unsigned id : shown)
    lines.push_back({content.questions.at(id).info, drawn.getAnswer(id)});
  return lines;
}

void appendLines(const bank& content, const factLines& lines,
                 std::string_view separator, std::string& out) {
  for (std::size_t k = 0; k < lines.size(); ++k) {
    // The separator goes before every line but the first, so nothing trails the last line and an
    // empty list appends nothing.
    if (k > 0) out += separator;
    out += lines[k].label;
    out += ' ';
    content.print(lines[k].shown, out);
  }
}

std::optional<factLines> linesFromText(const bank& content,
                                       std::string_view text) {
  factLines lines;
  if (text.empty()) return std::nullopt;
  for (;;) {
    // On the last line find gives npos, which substr clamps, so line is then all of the remaining
    // text.
    const std::string_view line = text.substr(0, text.find('\n'));
    // Checked before any matching, so a fourth line is refused whatever it reads.
    if (lines.size() == 3) return std::nullopt;
    bool found = false;
    for (const question& q : content.questions) {
      // The label must be followed by a space and a non-empty rest, so "State at room
      // temperature:gas" fails the space test.
      if (line.size() <= q.info.size() || !line.starts_with(q.info) ||
          line[q.info.size()] != ' ')
        continue;
      const std::string_view shown = line.substr(q.info.size() + 1);
      // The rest must equal an answer text exactly, and its index in answerTexts becomes the
      // answer. The first question whose label and text both match wins, which is enough because a
      // line keeps only the label.
      for (std::size_t a = 0; a < content.answerTexts.size() && !found; ++a) {
        if (content.answerTexts[a] != shown) continue;
        lines.push_back({q.info, static_cast<answer>(a)});
        found = true;
      }
      if (found) break;
    }
    if (!found) return std::nullopt;
    // The last line ends the text; otherwise the line and its newline are dropped. A trailing
    // newline leaves an empty line for the next pass, which matches nothing and so refuses the
    // text.
    if (line.size() == text.size()) return lines;
    text.remove_prefix(line.size() + 1);
  }
}

std::optional<factList> factsShowing(const bank& content,
                                     const bonding& profile,
                                     const factLines& lines) {
  factList facts;
  for (const factLine& line : lines) {
    bool found = false;
    // Searches the profile's ids in listed order and skips ids already taken, so two identical
    // lines need two distinct ids. The first matching id is the one chosen, as with 6 then 1 for
    // Dispersion in the tests.
    for (std::size_t k = 0; k < profile.questions.size() && !found; ++k) {
      const unsigned id = profile.questions[k];
      if (content.questions.at(id).info != line.label ||
          profile.answers[k] != line.shown || facts.contains(id))
        continue;
      facts.push_back(id);
      found = true;
    }
    if (!found) return std::nullopt;
  }
  return facts;
}

namespace {

// Whether two labels read the same. A line's label views the bank's own
// text, so the same characters usually answer at once.
bool sameLabel(std::string_view a, std::string_view b) {
  // An equal pointer and size settle the comparison without reading characters; otherwise the
  // characters are compared.
  return (a.data() == b.data() && a.size() == b.size()) || a == b;
}

}  // namespace

bool fitsLine(const bank& content, const bonding& profile,
              const factLine& line) {
  // The parallel lists walked together; the answer, the cheaper test,
  // first. Every id a profile lists indexes the bank.
  const answer* given = profile.answers.begin();
  // The k-th answer belongs to the k-th id. given advances on every id, including ids whose answer
  // matched but whose label did not, so the two lists stay in step.
  for (unsigned id : profile.questions) {
    if (*given++ == line.shown &&
        sameLabel(content.questions[id].info, line.label))
      return true;
  }
  return false;
}

const factLine* firstMissed(const bank& content, const bonding& profile,
                            const factLines& lines) {
  // Because fits compares against lines.end(), the returned pointer doubles as the whole-fit test.
  return std::find_if(lines.begin(), lines.end(), [&](const factLine& line) {
    return !fitsLine(content, profile, line);
  });
}

bool fits(const bank& content, const bonding& profile, const factLines& lines) {
  return firstMissed(content, profile, lines) == lines.end();
}

profileIndexes fittingProfiles(const bank& content, const factLines& lines,
                               const profileIndexes& among) {
  profileIndexes fitting;
  for (unsigned p : among) {
    // Results keep among's order, so calls over everyKind follow the bank's order of kinds.
    if (fits(content, content.kinds[p].profile, lines)) fitting.push_back(p);
  }
  return fitting;
}

profileIndexes fittingProfiles(const bank& content, const factLines& lines) {
  return fittingProfiles(content, lines, content.everyKind);
}

namespace {

// Whether `other` lists `id` and answers it otherwise than `expected`. One
// search in the common case: getAnswer finds no answer only where `other`
// does not list the id, or lists it with none.
bool answersOtherwise(const bonding& other, unsigned id, answer expected) {
  const answer given = other.getAnswer(id);
  // A given answer of noanswer counts as different only when other lists the id, so a kind that
  // does not list the candidate never unsettles it.
  return given != expected && (given != noanswer || other.lists(id));
}

}  // namespace

profileIndexes answeringOtherwise(const bank& content, const bonding& drawn,
                                  unsigned id, const profileIndexes& among) {
  // Read once from drawn and compared against each kind.
  const answer expected = drawn.getAnswer(id);
  profileIndexes found;
  for (unsigned p : among) {
    if (answersOtherwise(content.kinds[p].profile, id, expected))
      found.push_back(p);
  }
  return found;
}

profileIndexes unsettlingProfiles(const bank& content, const bonding& drawn,
                                  const factLines& lines, unsigned id) {
  // Whether a kind answers otherwise is the cheaper test, so the fit is
  // tested only on those that do.
  return fittingProfiles(
      content, lines,
      answeringOtherwise(content, drawn, id, content.everyKind));
}

profileIndexes unsettlingProfiles(const bank& content, const bonding& drawn,
                                  const factList& shown, unsigned id) {
  // The lines are built from drawn's own answers to the shown ids.
  return unsettlingProfiles(content, drawn, linesOf(content, drawn, shown), id);
}

bool settled(const bank& content, const bonding& drawn,
             const profileIndexes& fitting, unsigned id) {
  // answeringOtherwise, stopping at the first kind found: strict turns ask
  // it of every candidate they draw.
  const answer expected = drawn.getAnswer(id);
  // An empty fitting list settles every candidate.
  return std::none_of(fitting.begin(), fitting.end(), [&](unsigned p) {
    return answersOtherwise(content.kinds[p].profile, id, expected);
  });
}

bool settled(const bank& content, const bonding& drawn, const factList& shown,
             unsigned id) {
  // Collects every unsettling kind before testing for none, whereas the overload above stops at
  // the first kind it finds.
  return unsettlingProfiles(content, drawn, shown, id).empty();
}

labelAnswers answersUnder(const bank& content, const bonding& profile,
                          std::string_view label) {
  labelAnswers found;
  // Walks every id of the bank in id order and keeps the first appearance of each answer. A
  // profile that adds 7 as gas and then 5 as solid therefore gives solid, then gas.
  for (unsigned id = 0; id < content.questions.size(); ++id) {
    if (content.questions[id].info != label || !profile.lists(id)) continue;
    const answer given = profile.getAnswer(id);
    if (!found.contains(given)) found.push_back(given);
  }
  return found;
}

whyNot whyNotAnswer(const bank& content, unsigned drawn, const factLines& lines,
                    unsigned askedId, answer chosen) {
  // A kind gives `chosen` under the asked label when it would show it as a
  // line of that label.
  const factLine wouldGive = {content.questions.at(askedId).info, chosen};
  profileIndexes kinds;
  for (unsigned p = 0; p < content.kinds.size(); ++p) {
    // Leaves out the drawn kind, so anyKind reports only other kinds that would give chosen.
    if (p != drawn && fitsLine(content, content.kinds[p].profile, wouldGive))
      kinds.push_back(p);
  }
  whyNot reasons;
  reasons.anyKind = !kinds.empty();
  for (unsigned p : kinds) {
    const bonding& kind = content.kinds[p].profile;
    // The test that fittingProfiles filters with: a kind that misses no
    // line fits, and is left out; the first line it misses rules it out.
    const factLine* missed = firstMissed(content, kind, lines);
    // A kind that fits every line could be the drawn substance as far as the student sees, so it
    // joins no group.
    if (missed == lines.end()) continue;
    const std::string_view label = missed->label;
    const labelAnswers instead = answersUnder(content, kind, label);
    // A kind joins an existing group only when both the missed label and its answers under that
    // label match. Groups therefore keep the order of their first kind.
    auto group = std::find_if(reasons.groups.begin(), reasons.groups.end(),
                              [&](const ruledOut& g) {
                                return g.label == label && g.instead == instead;
                              });
    if (group == reasons.groups.end()) {
      reasons.groups.push_back({{}, label, instead});
      // end() - 1 is the group just added, which this kind then joins.
      group = reasons.groups.end() - 1;
    }
    group->kinds.push_back(p);
  }
  return reasons;
}

whyNot whyNotAnswer(const bank& content, unsigned drawn, const factList& shown,
                    unsigned askedId, answer chosen) {
  // The lines come from the drawn kind's own profile, reached through at().
  return whyNotAnswer(content, drawn,
                      linesOf(content, content.kinds.at(drawn).profile, shown),
                      askedId, chosen);
}

}  // namespace quorvel
