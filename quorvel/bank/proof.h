// Whether a bank read from a file can be played, worked out from its kinds
// and questions before anything is played: what the quiz and the audit
// refuse, and what the audit warns about so that a teacher knows which row
// to add.

#ifndef QUORVEL_BANK_PROOF_H_
#define QUORVEL_BANK_PROOF_H_

#include <vector>

#include "quorvel/bank/bank_file.h"

namespace quorvel {

struct bankProof {
  // Why the bank cannot be played, each at the line of the kind concerned:
  // a kind that answers questions under fewer than four labels (a turn may
  // show three facts and asks about a fourth); a kind that no draw of facts
  // lets the quiz ask a question the facts settle, so that strict play
  // would draw again for ever; two kinds that answer the same questions
  // alike, which no turn can tell apart.
  std::vector<bankFault> refusals;
  // Each (kind, question) that no draw of facts settles, at the line of the
  // question: the kinds that stay in doubt, and where they differ.
  std::vector<bankFault> warnings;
};

// Proves `loaded` by its rules: every set of one to three facts a kind can
// show is tried, rather than every draw.
bankProof proveBank(const loadedBank& loaded);

}  // namespace quorvel

#endif  // QUORVEL_BANK_PROOF_H_
