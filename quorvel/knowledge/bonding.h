// A bonding profile: one kind of substance as a list of facts, each the
// profile's answer to one question of the bank.

#ifndef QUORVEL_KNOWLEDGE_BONDING_H_
#define QUORVEL_KNOWLEDGE_BONDING_H_

#include <string>

#include "quorvel/knowledge/answer.h"

namespace quorvel {

// A profile lists at most a dozen ids, one per bank question.
using idList = fixedList<unsigned, 12>;  // question ids
using answerList = fixedList<answer, 12>;
// The shown facts of a turn: one to three question ids.
using factList = fixedList<unsigned, 3>;

// Parallel lists: answers[k] is the profile's answer to the bank question
// whose id is questions[k]. Positions keep the order of the add() calls; the
// turn composer draws positions, so the order is part of the content.
// A plain value: copies share nothing. REQUIRES: every id is below 12.
struct bonding {
  idList questions;
  answerList answers;

  // Appends the pair (id, given). Repeats are appended like any other pair.
  // Throws std::length_error, and changes nothing, when the profile already
  // lists a dozen ids.
  void add(unsigned id, answer given);

  // Whether some position lists `id`.
  bool lists(unsigned id) const { return questions.contains(id); }

  // The answer at the last position listing `id`; noanswer if none does.
  answer getAnswer(unsigned id) const;

  // Appends to `out`, back to back, the answer at every position whose bank
  // entry equals `asked` in all four fields. Nothing when none does.
  void printCorrect(question asked, std::string& out) const;

  // True when `optionIndex` names an option of `asked` and some position
  // whose bank entry equals `asked` gives that option as its answer. False
  // for any index at or beyond the number of options, and for a question
  // that equals no listed entry.
  bool isCorrect(question asked, unsigned optionIndex) const;
};

}  // namespace quorvel

#endif  // QUORVEL_KNOWLEDGE_BONDING_H_
