// A bonding profile: one kind of substance as a list of facts, each the
// profile's answer to one question of the bank.

#ifndef QUORVEL_KNOWLEDGE_BONDING_H_
#define QUORVEL_KNOWLEDGE_BONDING_H_

#include <cstddef>
#include <string>

#include "quorvel/knowledge/answer.h"

namespace quorvel {

struct bank;

// A profile lists at most 16 ids, a bank's bound; each built-in one lists at
// most a dozen.
constexpr std::size_t kMostListed = 16;
using idList = fixedList<unsigned, kMostListed>;  // question ids
using answerList = fixedList<answer, kMostListed>;
// The shown facts of a turn: one to three question ids.
using factList = fixedList<unsigned, 3>;

// Parallel lists: answers[k] is the profile's answer to the bank question
// whose id is questions[k]. Positions keep the order of the add() calls; the
// turn composer draws positions, so the order is part of the content.
// A plain value: copies share nothing. REQUIRES: every id is a question id of
// the bank the profile belongs to, which the operations below are given.
struct bonding {
  idList questions;
  answerList answers;

  // Appends the pair (id, given). Repeats are appended like any other pair.
  // Throws std::length_error, and changes nothing, when the profile already
  // lists 16 ids.
  void add(unsigned id, answer given);

  // Whether some position lists `id`.
  bool lists(unsigned id) const { return questions.contains(id); }

  // The answer at the last position listing `id`; noanswer if none does.
  answer getAnswer(unsigned id) const;

  // Appends to `out`, back to back, the answer at every position whose entry
  // in `content` equals `asked` in all four fields. Nothing when none does.
  void printCorrect(const bank& content, question asked,
                    std::string& out) const;

  // True when `optionIndex` names an option of `asked` and some position
  // whose entry in `content` equals `asked` gives that option as its answer.
  // False for any index at or beyond the number of options, and for a
  // question that equals no listed entry.
  bool isCorrect(const bank& content, question asked,
                 unsigned optionIndex) const;
};

}  // namespace quorvel

#endif  // QUORVEL_KNOWLEDGE_BONDING_H_
