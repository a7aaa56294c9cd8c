// Question eligibility: whether a candidate question may be asked, given the
// facts a turn shows. Each built-in question carries one rule, named by its
// flag. Beside the rules, what the student sees decides, on any bank: the
// fact lines, which of the bank's kinds fit them, whether they settle a
// question, and what rules out the kinds that would have given a wrong
// answer.

#ifndef QUORVEL_TURN_ELIGIBILITY_H_
#define QUORVEL_TURN_ELIGIBILITY_H_

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "quorvel/knowledge/answer.h"
#include "quorvel/knowledge/bank.h"
#include "quorvel/knowledge/bonding.h"
#include "quorvel/knowledge/content.h"

namespace quorvel {

// A profile's answers to a turn's shown facts, in display order.
using shownAnswers = fixedList<answer, 3>;
shownAnswers answersOf(const bonding& profile, const factList& shown);

// True when some entry of `shown` lies outside `set`; true for an empty set.
// REQUIRES: shown is not empty (asserted as "shown.size() > 0").
bool notJust(const shownAnswers& shown, std::initializer_list<answer> set);

// Whether a candidate carrying `rule` may be asked on `profile` when `shown`
// are the shown facts. Rules above 8 never accept.
// REQUIRES: shown is not empty.
bool eligible(const bonding& profile, const factList& shown, flag rule);

// What the student sees of one shown fact: the question's label and the
// drawn profile's answer to it.
struct factLine {
  std::string_view label;  // with its colon: "Made of:"
  answer shown;
};
using factLines = fixedList<factLine, 3>;

// Every function below reads the bank `content` that the profiles, the
// kinds and the question ids it is given belong to.

// The lines of the facts `shown` on profile `drawn`, in display order: what
// the quiz shows, the record keeps and the audit lists.
factLines linesOf(const bank& content, const bonding& drawn,
                  const factList& shown);

// Appends each line as the quiz shows it, "<label> <answer text>", with
// `separator` between two lines and nothing after the last.
void appendLines(const bank& content, const factLines& lines,
                 std::string_view separator, std::string& out);

// The lines that `text` shows, as appendLines writes them with "\n"
// between two lines: each line a question's label of `content`, a space,
// and an answer's text. nullopt for text that no turn of the bank shows
// (an unknown label or answer, more than three lines, none).
std::optional<factLines> linesFromText(const bank& content,
                                       std::string_view text);

// The ids of `profile` that show `lines`, in their order: for each line,
// the first id it lists with the line's label and answer. nullopt when the
// profile misses a line, or two lines take the same id.
std::optional<factList> factsShowing(const bank& content,
                                     const bonding& profile,
                                     const factLines& lines);

// Whether `profile` shows `line`: some id it lists has the line's label and
// gets the line's answer. Ids that share a label stand in for one another,
// since the student sees only the label.
bool fitsLine(const bank& content, const bonding& profile,
              const factLine& line);

// The first of `lines`, in display order, that `profile` does not show;
// lines.end() when it shows them all.
const factLine* firstMissed(const bank& content, const bonding& profile,
                            const factLines& lines);

// Whether `profile` shows every one of `lines`: it misses none.
bool fits(const bank& content, const bonding& profile, const factLines& lines);

// Those of the kinds `among` that fit `lines`, in the order of `among`: the
// one answer to which kinds a student could be looking at. Settledness and
// the kinds that unsettle a question filter its result, or hand it the
// kinds still in question, so as to test only those; the Why-not reasoning
// asks the same test, firstMissed, of each kind it names, since the line a
// kind misses first is what rules it out.
profileIndexes fittingProfiles(const bank& content, const factLines& lines,
                               const profileIndexes& among);
profileIndexes fittingProfiles(const bank& content,
                               const factLines& lines);  // among all

// Those of the kinds `among` that list candidate `id` and answer it
// otherwise than `drawn` does, in the order of `among`.
profileIndexes answeringOtherwise(const bank& content, const bonding& drawn,
                                  unsigned id, const profileIndexes& among);

// The kinds that keep `lines` from settling candidate `id`: they fit them,
// list it and answer it otherwise than `drawn` does. In the bank's order.
// REQUIRES: drawn lists id.
profileIndexes unsettlingProfiles(const bank& content, const bonding& drawn,
                                  const factLines& lines, unsigned id);
// The same for the lines of the facts `shown` on `drawn`.
profileIndexes unsettlingProfiles(const bank& content, const bonding& drawn,
                                  const factList& shown, unsigned id);

// Whether the kinds `fitting`, those that fit the shown facts, settle
// candidate `id`: none of them answers it otherwise. Reads no rule.
// REQUIRES: drawn lists id.
bool settled(const bank& content, const bonding& drawn,
             const profileIndexes& fitting, unsigned id);

// Whether the facts `shown` on `drawn` settle candidate `id`: no kind of the
// bank unsettles it. REQUIRES: drawn lists id.
bool settled(const bank& content, const bonding& drawn, const factList& shown,
             unsigned id);

// A profile's answers under one label, in question-id order, without
// repeats: "liquid" then "gas" for Dipole_Dipole's state at room
// temperature.
using labelAnswers = fixedList<answer, kMostListed>;
labelAnswers answersUnder(const bank& content, const bonding& profile,
                          std::string_view label);

// Kinds of substance ruled out by the same thing: the first shown line they
// do not fit, and what they would show under its label instead.
struct ruledOut {
  profileIndexes kinds;    // indexes into the bank's kinds, in its order
  std::string_view label;  // the label of that line
  labelAnswers instead;    // answersUnder it; empty when they have none
};

// Why the answer `chosen` to the asked question `askedId` is not the drawn
// substance's, given the facts `shown` on kind `drawn`. The kinds that
// would give it are the bank's kinds other than the drawn one with `chosen`
// among their answers under the question's label; each is ruled out by the
// first line, in display order, that it does not fit, and kinds ruled out
// alike form one group.
struct whyNot {
  bool anyKind = false;  // some kind would give `chosen`
  // By their first kind. A kind that fits every line is in none; so no
  // group at all means that every kind that would give `chosen` fits.
  fixedList<ruledOut, kMostKinds - 1> groups;
};
// REQUIRES: drawn is a kind of `content`; askedId one of its question ids.
whyNot whyNotAnswer(const bank& content, unsigned drawn, const factList& shown,
                    unsigned askedId, answer chosen);
// The same, from the lines of those facts. REQUIRES: as above.
whyNot whyNotAnswer(const bank& content, unsigned drawn, const factLines& lines,
                    unsigned askedId, answer chosen);

}  // namespace quorvel

#endif  // QUORVEL_TURN_ELIGIBILITY_H_
