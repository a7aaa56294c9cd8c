// The audit of the question space: every turn the quiz can compose, each with
// its exact probability, and whether its shown facts settle its question.

#ifndef QUORVEL_TOOLS_AUDIT_AUDIT_H_
#define QUORVEL_TOOLS_AUDIT_AUDIT_H_

#include <functional>
#include <iosfwd>
#include <vector>

#include "quorvel/turn/turn.h"

namespace quorvel {

// The probability that a scaled draw over n gives `outcome`: the share of the
// 32768 raw values that scaledDraw maps to it.
double outcomeProbability(unsigned outcome, unsigned n);

// Runs `step` once for every sequence of draw outcomes it can meet, depth
// first, with a draw source that replays a prefix of outcomes and branches on
// the first new draw into every outcome 0..n. After each run, calls `visit`
// with the probability of that run's outcomes. REQUIRES: step draws only
// through the draw source, and a run depends on nothing but its outcomes.
void walkOutcomes(const std::function<void()>& step,
                  const std::function<void(double)>& visit);

// A turn is forced when no candidate was accepted, so the asked question is
// the last one rejected. REQUIRES: alist still holds t's answers.
bool isForced(const turn& t);

// A turn is ambiguous when the built-in profiles that list every shown fact
// with the drawn profile's answer, and that list the asked question, do not
// all give the same answer to it.
bool isAmbiguous(const turn& t);

struct auditedTurn {
  unsigned profile = 0;   // index into kProfiles
  idList facts;           // in display order
  unsigned question = 0;  // the asked question's id
  bool forced = false;
  bool ambiguous = false;
  double probability = 0;  // summed over every draw path that reaches it
};

// Every distinct turn the quiz can compose, ordered by profile, facts and
// question. REQUIRES: InitQuestions has run.
std::vector<auditedTurn> auditTurns();

// One row per turn under the header
// "profile,facts,question,forced,ambiguous,probability".
void writeCsv(const std::vector<auditedTurn>& turns, std::ostream& out);

// The readable report: totals, the breakdowns by profile and by question,
// and the most likely ambiguous turns in the quiz's own words.
void writeReport(const std::vector<auditedTurn>& turns, std::ostream& out);

}  // namespace quorvel

#endif  // QUORVEL_TOOLS_AUDIT_AUDIT_H_
