#include "quorvel/turn/compose.h"

#include "quorvel/knowledge/content.h"
#include "quorvel/turn/draws.h"
#include "quorvel/turn/eligibility.h"

namespace quorvel {

factList selectFacts(const bonding& b, idList& pool) {
  const unsigned min_cand = draw(5);
  unsigned min_num = 1;
  if (min_cand == 2 || min_cand == 3) min_num = 2;
  if (min_cand == 4) min_num = 3;

  pool = b.questions;
  factList ret;
  while (ret.size() < min_num) {
    ret.push_back(pullRandom(pool));
    // The exclusion groups {1, 2} and {5, 6, 7}: ids that share a fact
    // label. A drawn id takes its partners out of the pool, so no label is
    // shown twice in a turn, or asked about once shown.
    switch (ret.back()) {
      case 1:
        removeQuestion(pool, 2);
        break;
      case 2:
        removeQuestion(pool, 1);
        break;
      case 5:
        removeQuestion(pool, 6);
        removeQuestion(pool, 7);
        break;
      case 6:
        removeQuestion(pool, 5);
        removeQuestion(pool, 7);
        break;
      case 7:
        removeQuestion(pool, 5);
        removeQuestion(pool, 6);
        break;
      default:
        break;
    }
  }

  alist.clear();
  for (unsigned id : ret) alist.push_back(b.getAnswer(id));
  return ret;
}

factList bonding::grab(question& theq, unsigned& qidx) const {
  idList pool;
  factList ret = selectFacts(*this, pool);
  while (!pool.empty()) {
    qidx = pullRandom(pool);
    theq = q.at(qidx);
    if (eligible(*this, ret, theq.flags)) break;
  }
  return ret;
}

}  // namespace quorvel
