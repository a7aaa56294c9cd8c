// A bonding profile: one kind of substance as a list of facts, each the
// profile's answer to one question of the bank.

#ifndef QUORVEL_KNOWLEDGE_BONDING_H_
#define QUORVEL_KNOWLEDGE_BONDING_H_

#include <iostream>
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

  // Appends the pair (Q, A). Repeats are appended like any other pair.
  // Throws std::length_error, and changes nothing, when the profile already
  // lists a dozen ids.
  void add(unsigned Q, answer A);

  // Composes one turn from this profile, which it leaves unchanged: draws the
  // shown facts and returns them in display order, fills the global `alist`
  // with their answers, and draws candidates until one passes its rule.
  // On return theq and qidx hold the accepted candidate, or, when none was
  // accepted, the last one drawn. If no candidate could be drawn at all they
  // are left as the caller passed them.
  // Defined by the turn composer, in quorvel/turn/compose.cpp; link
  // quorvel_turn to call it.
  factList grab(question& theq, unsigned& qidx) const;

  // The answer at the last position listing Q; noanswer if none does.
  answer getAnswer(unsigned Q) const;

  // Writes, back to back, the answer at every position whose bank entry
  // equals Q in all four fields. Nothing when none does.
  // The string form appends.
  void printCorrect(question Q, std::string& out) const;
  void printCorrect(question Q, std::ostream& out = std::cout) const;

  // True when src names an option of Q and some position whose bank entry
  // equals Q gives that option as its answer. False for any src at or beyond
  // the number of options, and for a Q that equals no listed entry.
  bool isCorrect(question Q, unsigned src) const;
};

}  // namespace quorvel

#endif  // QUORVEL_KNOWLEDGE_BONDING_H_
