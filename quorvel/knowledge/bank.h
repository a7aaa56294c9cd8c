// A bank: everything one quiz knows. Its questions, its kinds of substance
// (each a bonding profile with an identifier and words for it), the texts of
// its answers and how a draw picks a kind. The built-in content is one bank
// (builtInBank, in quorvel/knowledge/content.h); a teacher's file is another
// (quorvel/bank). The turn composer, the explanation and the audit play any
// bank alike.

#ifndef QUORVEL_KNOWLEDGE_BANK_H_
#define QUORVEL_KNOWLEDGE_BANK_H_

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/knowledge/answer.h"
#include "quorvel/knowledge/bonding.h"
#include "quorvel/knowledge/fixed_list.h"

namespace quorvel {

// A bank's bounds: they keep every list of a turn fixed in size, and the
// exact audit of a bank within seconds.
constexpr std::size_t kMostKinds = 32;
constexpr std::size_t kMostQuestions = 64;

// Kinds of a bank, as indexes into bank::kinds.
using profileIndexes = fixedList<unsigned, kMostKinds>;

// One kind of substance: a profile, the identifier records store and the
// words that complete "It was ...".
struct bankKind {
  std::string_view id;  // "Covalent_Network"
  std::string_view is;  // "a covalent network solid"
  bonding profile;
  // Why the kind gives its answer, by position in profile.questions; an
  // empty text where the bank gives none. Empty for the built-in content.
  std::vector<std::string_view> because;
};

struct bank {
  std::string_view name;   // "classic": what --bank and the record call it
  std::string_view title;  // "Year 11 chemical bonding"
  std::vector<question> questions;  // a question id indexes it
  std::vector<bankKind> kinds;      // in profile order
  // The kind that each outcome 0..kinds.size() of the kind draw (a scaled
  // draw over kinds.size()) picks.
  std::vector<unsigned> drawOrder;
  // The display text of each answer value; a value past its end, noanswer
  // included, displays as "<error>".
  std::vector<std::string_view> answerTexts;
  // Whether the questions' rules hold (the built-in content): only then can
  // the default mode play the bank. Every other bank is played strict.
  bool rules = false;
  // By question id: the first id with the same label. Questions that share
  // a label stand in for one another, since the student sees only the label.
  std::vector<unsigned> labelOf;
  profileIndexes everyKind;  // 0, 1, ... kinds.size() - 1
  // Owns the characters of every view above for a bank read from a file;
  // a deque, so that they stay where they are as it grows and when the bank
  // moves.
  std::deque<std::string> storage;

  bank() = default;
  bank(bank&&) = default;
  bank& operator=(bank&&) = default;
  // Not copyable: the views point into `storage`.
  bank(const bank&) = delete;
  bank& operator=(const bank&) = delete;

  std::string_view answerText(answer a) const;
  void print(answer a, std::string& out) const { out += answerText(a); }

  // The kind picked by outcome `outcome` of the kind draw.
  // REQUIRES: outcome <= kinds.size(), as a scaled draw over it gives.
  unsigned kindForDraw(unsigned outcome) const;

  // Whether questions `a` and `b` show the same label. REQUIRES: both are
  // question ids of the bank, and index() has run.
  bool shareLabel(unsigned a, unsigned b) const {
    return labelOf[a] == labelOf[b];
  }

  // Fills labelOf and everyKind from the questions and kinds. Call once
  // they are complete.
  void index();
};

}  // namespace quorvel

#endif  // QUORVEL_KNOWLEDGE_BANK_H_
