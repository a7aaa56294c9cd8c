// Practice aimed at one student: each turn draws the kind of substance the
// student is weakest at most often, shows facts as a bank's turn does, and
// asks, of the questions those facts settle, the one whose predicted
// success is nearest a target, so that the student succeeds about as often
// as practice works best. The Elo model (elo.h) predicts, starts from the
// student's own settled attempts and the class's counts, and learns from
// every settled answer.

#ifndef QUORVEL_ADAPTIVE_PRACTICE_H_
#define QUORVEL_ADAPTIVE_PRACTICE_H_

#include <ctime>
#include <string>
#include <vector>

#include "quorvel/adaptive/elo.h"
#include "quorvel/knowledge/bank.h"
#include "quorvel/record/record.h"
#include "quorvel/turn/turn.h"

namespace quorvel {

// The success that practice aims at unless told otherwise, and the bounds
// of --target.
constexpr double kDefaultTarget = 0.75;
constexpr double kLowestTarget = 0.5;
constexpr double kHighestTarget = 0.9;

// The softmax temperature of the kind draw: at 0.1, a kind predicted 10
// points weaker is drawn e times as often.
constexpr double kKindTemperature = 0.1;

// One settled attempt of the student's own, before this session.
struct practiceAttempt {
  std::string kind;  // the kind's id
  unsigned question = 0;
  bool correct = false;
  std::time_t answeredAt = 0;
};

// What practice knows before the session, all of one bank.
struct practiceHistory {
  std::vector<practiceAttempt> own;  // in time order
  // The other students' settled attempts per item: the difficulties start
  // from their facility.
  std::vector<itemCount> others;
};

class practicePlan {
 public:
  // A plan for one student on `content`, drawing among `kinds` (indexes
  // into content.kinds; every kind when empty), aiming at `target`. The
  // model starts from `history`, the student's on that bank: each item's
  // difficulty from its facility among the others (difficultyFromCounts),
  // then the student's own attempts, in order, as updates. REQUIRES: `content`
  // is proven (every kind has facts that settle some question) and outlives the
  // plan.
  practicePlan(const bank& content, const practiceHistory& history,
               double target, std::vector<unsigned> kinds = {});

  // Composes the next turn into t: one draw for the kind, then strict
  // attempts as composeStrictTurn's (selectFacts), each taking the settled
  // candidate whose predicted success is nearest the target, the first in
  // pool order on a tie, instead of drawing one.
  void compose(turn& t, const drawSource& source) const;

  // The kind of the next turn, as compose draws it: an index into the
  // bank's kinds.
  unsigned drawKind(const drawSource& source) const {
    return kinds_[drawPosition(source)];
  }

  // Of `questions`, which kind `kind` may be asked on the facts shown, the
  // one whose predicted success is nearest the target, the first on a tie.
  // REQUIRES: questions is not empty.
  unsigned nearestTarget(unsigned kind,
                         const std::vector<unsigned>& questions) const;

  // Learns from an answered turn of this plan: its attempt is settled.
  void learn(const turn& t, bool correct);

  // The chance of each kind of `kinds` being drawn, in their order: the
  // softmax of minus each kind's predicted success (its mean over the
  // questions it lists) over kKindTemperature.
  std::vector<double> kindWeights() const;

  // The predicted success of question `question` on kind `kind`.
  double predicted(unsigned kind, unsigned question) const;

  const std::vector<unsigned>& kinds() const { return kinds_; }

 private:
  // The Elo model of this student and bank (elo.h), indexed by the bank's
  // kinds and questions so that a turn's predictions look nothing up.
  eloLevel& item(unsigned kind, unsigned question);
  const eloLevel& item(unsigned kind, unsigned question) const;
  // The position in kinds_ of the next turn's kind: one raw draw, as a
  // share of the whole range, among kindWeights().
  std::size_t drawPosition(const drawSource& source) const;
  // A kind's predicted success: its mean over the questions it lists.
  double meanSuccess(unsigned kind) const;

  const bank& content_;
  double target_;
  std::vector<unsigned> kinds_;
  std::vector<eloLevel> abilities_;  // one per kind of the bank
  std::vector<eloLevel> items_;      // kind * questions + question
  // meanSuccess of each kind of the bank, kept as each answer moves it.
  std::vector<double> kindSuccess_;
};

}  // namespace quorvel

#endif  // QUORVEL_ADAPTIVE_PRACTICE_H_
