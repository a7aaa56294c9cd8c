// Question eligibility: whether a candidate question may be asked, given the
// facts a turn shows. Each question carries one rule, named by its flag.

#ifndef QUORVEL_TURN_ELIGIBILITY_H_
#define QUORVEL_TURN_ELIGIBILITY_H_

#include <vector>

#include "quorvel/knowledge/answer.h"
#include "quorvel/knowledge/bonding.h"

namespace quorvel {

// True when some entry of `alist` lies outside `ans`; true for an empty ans.
// REQUIRES: alist is not empty (asserted as "alist.size() > 0").
bool notJust(answerList ans);
bool notJust(answer a1);
bool notJust(answer a1, answer a2);
bool notJust(answer a1, answer a2, answer a3);
bool notJust(answer a1, answer a2, answer a3, answer a4);
bool notJust(answer a1, answer a2, answer a3, answer a4, answer a5);

// Whether a candidate carrying `rule` may be asked on profile b, when `shown`
// are the shown facts and `alist` holds their answers. Rules above 8 never
// accept. REQUIRES: shown is not empty, and alist belongs to it.
bool eligible(const bonding& b, const idList& shown, flag rule);

}  // namespace quorvel

#endif  // QUORVEL_TURN_ELIGIBILITY_H_
