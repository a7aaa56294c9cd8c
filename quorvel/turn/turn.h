// One whole turn on a bank: the kind draw and the composition of the turn on
// a copy of the drawn kind's profile. The quiz loop and the maintainers'
// tools both compose their turns here, in either of two modes: the default
// one, whose questions pass their eligibility rules (the built-in content's
// alone), and the strict one, whose questions are settled by the shown facts.

#ifndef QUORVEL_TURN_TURN_H_
#define QUORVEL_TURN_TURN_H_

#include <vector>

#include "quorvel/knowledge/answer.h"
#include "quorvel/knowledge/bank.h"
#include "quorvel/knowledge/bonding.h"
#include "quorvel/knowledge/content.h"
#include "quorvel/turn/compose.h"
#include "quorvel/turn/draws.h"

namespace quorvel {

struct turn {
  const bank* content = nullptr;  // the bank played; set by the kind draw
  unsigned profileDraw = 0;       // the outcome of the kind draw
  unsigned kind = 0;              // the kind drawn: an index into its kinds
  bonding profile;                // copy of the drawn kind's profile
  question asked;                 // the asked question, a copy of its entry
  unsigned askedId = 0;           // its id
  factList facts;                 // the shown facts, in display order

  // The kind that was drawn. REQUIRES: a kind was drawn.
  const bankKind& drawn() const { return content->kinds.at(kind); }
};

// Takes one draw over the number of kinds of `content` from `source` into
// t.profileDraw, and copies the kind it picks into t.kind and t.profile.
void drawProfile(turn& t, const bank& content, const drawSource& source);

// Draws candidates from `pool`, one draw each, into t.askedId and t.asked,
// until `accept(id)` is true for one. Returns false when the pool runs out
// with none accepted; t then holds the last one drawn, if any was.
// REQUIRES: a kind was drawn into t.
template <typename Accept>
bool drawCandidate(turn& t, idList& pool, const drawSource& source,
                   Accept accept) {
  bool drawn = false, accepted = false;
  while (!accepted && !pool.empty()) {
    t.askedId = pullRandom(pool, source);
    drawn = true;
    accepted = accept(t.askedId);
  }
  if (drawn) t.asked = t.content->questions.at(t.askedId);
  return accepted;
}

// Composes the facts and the question of a default turn on t.profile: selects
// the facts into t.facts, then draws candidates until one passes its rule.
// When none passes, the last one drawn is asked anyway. Returns false, with
// t.asked and t.askedId untouched, when fact selection left no candidate to
// draw. REQUIRES: a kind of a bank with rules (the built-in content) was
// drawn into t.
bool grab(turn& t, const drawSource& source);

// Draws a kind of `content` and composes a new default turn in t on a copy
// of it, drawing the facts again for as long as grab finds no candidate;
// nothing of t's previous turn remains. Takes one draw for the kind, one for
// the number of facts, one per shown fact and one per candidate.
// REQUIRES: content has rules (the built-in content).
void composeTurn(turn& t, const bank& content, const drawSource& source);

// Whether t's shown facts settle the candidate `id` (settled, in
// quorvel/turn/eligibility.h): the judge of strict turns.
bool settlesCandidate(const turn& t, unsigned id);

// The candidate loop of a strict attempt: draws candidates from `pool`
// until `isSettled(t, id)` holds for one; false when the pool runs out first.
// The quiz judges as settlesCandidate does; the audit passes a judge that
// remembers settlesCandidate's answers, since it meets the same facts on
// many paths.
template <typename Settled>
bool drawSettledCandidate(turn& t, idList& pool, const drawSource& source,
                          Settled isSettled) {
  return drawCandidate(t, pool, source,
                       [&](unsigned id) { return isSettled(t, id); });
}

// One strict attempt on t.profile: selects the facts into t.facts as a
// default turn does, then runs drawSettledCandidate on the pool, judging as
// settlesCandidate does. No rule is consulted. Returns false when no candidate
// is settled. REQUIRES: a kind was drawn into t.
bool attemptSettled(turn& t, const drawSource& source);

// Draws a kind of `content`, then makes strict attempts on it until one
// succeeds; the kind is not drawn again. REQUIRES: every kind has facts that
// settle some candidate (every built-in one does, and loading a bank from a
// file proves it of each of its kinds).
void composeStrictTurn(turn& t, const bank& content, const drawSource& source);

// The kind that one scaled draw over the number of `kinds` picks among
// them, the top outcome falling to the last: an index into the bank's
// kinds. REQUIRES: kinds is not empty.
unsigned drawKindAmong(const std::vector<unsigned>& kinds,
                       const drawSource& source);

// composeStrictTurn with the kind drawn among `kinds` alone (indexes into
// content.kinds, in the order given): one scaled draw over their number,
// whose top outcome, as for a bank's own draw, falls to the last kind.
// REQUIRES: kinds is not empty; as composeStrictTurn.
void composeStrictTurnAmong(turn& t, const bank& content,
                            const std::vector<unsigned>& kinds,
                            const drawSource& source);

}  // namespace quorvel

#endif  // QUORVEL_TURN_TURN_H_
