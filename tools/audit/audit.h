// The audit of the question space: every turn the quiz can compose, each with
// its exact probability, and whether its shown facts settle its question.

#ifndef QUORVEL_TOOLS_AUDIT_AUDIT_H_
#define QUORVEL_TOOLS_AUDIT_AUDIT_H_

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/turn/turn.h"

namespace quorvel {

// The probability that a scaled draw over n gives `outcome`: the share of the
// 32768 raw values that scaledDraw maps to it.
double outcomeProbability(unsigned outcome, unsigned n);

// Runs `step` once for every sequence of draw outcomes it can meet, depth
// first, handing it a draw source that replays a prefix of outcomes and
// branches on the first new draw into every outcome 0..n. After each run,
// calls `visit` with the probability of that run's outcomes. REQUIRES: step
// draws only from the source it is given, and a run depends on nothing but
// its outcomes.
void walkOutcomes(const std::function<void(const drawSource&)>& step,
                  const std::function<void(double)>& visit);

// A default turn is forced when no candidate was accepted, so the asked
// question is the last one rejected.
bool isForced(const turn& t);

// A turn is unsettled when its shown facts do not settle its question (see
// settled in quorvel/turn/eligibility.h). The report and the CSV call such a
// turn ambiguous.
bool isUnsettled(const turn& t);

struct auditedTurn {
  unsigned profile = 0;   // the kind drawn: an index into the bank's kinds
  factList facts;         // in display order
  unsigned question = 0;  // the asked question's id
  bool forced = false;
  bool unsettled = false;
  double probability = 0;  // summed over every draw path that reaches it
};

struct audit {
  const bank* content = nullptr;  // the bank audited
  bool strict = false;
  // Every distinct turn, ordered by kind, facts and question.
  std::vector<auditedTurn> turns;
  // Per kind: the probability that one strict attempt settles no candidate
  // and the facts are drawn again. 0 in the default mode.
  std::vector<double> redraw;
};

// Every distinct turn the quiz can compose on `content`, in the default or
// the strict mode, with exact probabilities. A strict turn's probability
// counts every redraw: one attempt's, divided by 1 - its kind's redraw
// probability; a kind whose attempts never succeed has no turns and a
// redraw probability of 1. `content` must outlive the result.
// REQUIRES: strict, or content has rules (the built-in content).
audit auditTurns(const bank& content, bool strict = false);

// One row per turn under the header "profile,kind,facts,facts_displayed,
// question,question_displayed,forced,ambiguous,probability": the facts as
// ids and as the quiz shows them, joined by "; ", the question as an id and
// in words with its options, and "ambiguous" for an unsettled turn.
void writeCsv(const audit& a, std::ostream& out);

// The readable report: totals, the breakdowns by profile and by question,
// each profile's asked-question shares (and, strict, its redraw
// probability), and the most likely unsettled turns in the quiz's own words.
void writeReport(const audit& a, std::ostream& out);

// One turn that some mode can compose from a bank, in the words the quiz
// records it (attemptOf): what a server marks a student's recorded turn by.
struct markedTurn {
  unsigned profile = 0;  // an index into the bank's kinds
  std::string facts;     // the fact lines as shown, joined by '\n'
  unsigned question = 0;
  bool settled = false;
  // Its exact probability in each mode, 0 where that mode never composes it:
  // what a server deals it by. A bank session plays the bank as its file
  // plays, whose kind draw may differ from the built-in content's.
  double defaultProbability = 0;
  double strictProbability = 0;
  double bankProbability = 0;
};

// Every distinct turn of `content`'s audits, strict and, when the bank has
// rules, default, and of the strict audit of `file`, the bank as its file
// plays (content itself when null), ordered by kind, facts and question.
// REQUIRES: file, when given, has content's kinds in content's order.
std::vector<markedTurn> markedTurns(const bank& content,
                                    const bank* file = nullptr);

// The option numbers (from 1) that grade as correct when kind `profile` is
// asked question `id`: those that bonding::isCorrect accepts.
std::vector<unsigned> correctEntries(const bank& content, unsigned profile,
                                     unsigned id);

// The SQL that installs the bank `text`, named `name` and titled `title`,
// in a school's PostgreSQL record: one insert into quorvel.banks, under the
// SHA-256 of `text`, then one into quorvel.bank_turns of its markedTurns
// with each turn's question, options, correct answer, correctEntries and
// probabilities: a bank the server holds is left as it is, but for the
// probabilities of its turns, which are set. `content` is the bank that
// `text` plays as in the default and strict modes (the built-in content
// for classic), `file` as --bank plays it (content when null). Texts are
// quoted as SQL literals; the bank's text in dollar quotes whose tag it
// does not hold.
std::string bankInstallSql(std::string_view name, std::string_view title,
                           std::string_view text, const bank& content,
                           const bank* file = nullptr);

}  // namespace quorvel

#endif  // QUORVEL_TOOLS_AUDIT_AUDIT_H_
