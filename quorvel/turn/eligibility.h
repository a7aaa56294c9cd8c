// Question eligibility: whether a candidate question may be asked, given the
// facts a turn shows. Each question carries one rule, named by its flag.

#ifndef QUORVEL_TURN_ELIGIBILITY_H_
#define QUORVEL_TURN_ELIGIBILITY_H_

#include <vector>

#include "quorvel/knowledge/answer.h"
#include "quorvel/knowledge/bonding.h"

namespace quorvel {

// The profile's answers to the current turn's shown facts, in draw order.
// Rewritten whole by every fact selection (selectFacts), read by notJust.
// Global state of the quiz's one thread.
using shownAnswers = fixedList<answer, 3>;
extern shownAnswers alist;

// True when some entry of `alist` lies outside `ans`; true for an empty ans.
// REQUIRES: alist is not empty (asserted as "alist.size() > 0").
bool notJust(std::vector<answer> ans);
bool notJust(answer a1);
bool notJust(answer a1, answer a2);
bool notJust(answer a1, answer a2, answer a3);
bool notJust(answer a1, answer a2, answer a3, answer a4);
bool notJust(answer a1, answer a2, answer a3, answer a4, answer a5);

// Whether a candidate carrying `rule` may be asked on profile b, when `shown`
// are the shown facts and `alist` holds their answers. Rules above 8 never
// accept. REQUIRES: shown is not empty, and alist belongs to it.
bool eligible(const bonding& b, const factList& shown, flag rule);

// Whether `other` fits what a student sees of `shown` on profile `drawn`:
// for every shown fact, `other` lists some id with the same label (info) and
// gives it the same answer. Ids 1 and 2, and 5, 6 and 7, share a label, so
// one may stand in for another. REQUIRES: InitQuestions has run.
bool fits(const bonding& other, const bonding& drawn, const factList& shown);

// Whether the shown facts settle candidate c: every built-in profile that
// fits them and lists c gives c the answer `drawn` gives it. Reads neither
// `alist` nor any rule. REQUIRES: InitQuestions has run; drawn lists c.
bool settled(const bonding& drawn, const factList& shown, unsigned c);

}  // namespace quorvel

#endif  // QUORVEL_TURN_ELIGIBILITY_H_
