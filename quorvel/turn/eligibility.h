// Question eligibility: whether a candidate question may be asked, given the
// facts a turn shows. Each question carries one rule, named by its flag.

#ifndef QUORVEL_TURN_ELIGIBILITY_H_
#define QUORVEL_TURN_ELIGIBILITY_H_

#include <initializer_list>

#include "quorvel/knowledge/answer.h"
#include "quorvel/knowledge/bonding.h"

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

// Whether `other` fits what a student sees of `shown` on profile `drawn`:
// for every shown fact, `other` lists some id with the same label (info) and
// gives it the same answer. Ids 1 and 2, and 5, 6 and 7, share a label, so
// one may stand in for another. REQUIRES: InitQuestions has run.
bool fits(const bonding& other, const bonding& drawn, const factList& shown);

// The built-in profiles that keep the shown facts from settling the
// candidate `id`: those that fit the facts, list the candidate and give it
// another answer than `drawn` does. Indexes into kProfiles, in its order.
// REQUIRES: InitQuestions has run; drawn lists id.
using profileIndexes = fixedList<unsigned, 6>;
profileIndexes unsettlingProfiles(const bonding& drawn, const factList& shown,
                                  unsigned id);

// Whether the shown facts settle the candidate `id`: no built-in profile
// unsettles it. Reads no rule. REQUIRES: as for unsettlingProfiles.
bool settled(const bonding& drawn, const factList& shown, unsigned id);

}  // namespace quorvel

#endif  // QUORVEL_TURN_ELIGIBILITY_H_
