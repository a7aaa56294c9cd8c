#include "tools/audit/audit.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iomanip>
#include <map>
#include <ostream>
#include <stdexcept>

#include "quorvel/cli/cli.h"
#include "quorvel/console/quiz.h"
#include "quorvel/knowledge/content.h"
#include "quorvel/turn/compose.h"
#include "quorvel/turn/draws.h"
#include "quorvel/turn/eligibility.h"

namespace quorvel {

double outcomeProbability(unsigned outcome, unsigned n) {
  // Counted once per n with the production scaling itself.
  static std::vector<std::vector<double>> byN;
  if (byN.size() <= n) byN.resize(n + 1);
  std::vector<double>& shares = byN[n];
  if (shares.empty()) {
    shares.assign(n + 1, 0.0);
    for (unsigned k = 0; k <= kRawMax; ++k) shares[scaledDraw(k, n)] += 1;
    for (double& share : shares) share /= kRawMax + 1.0;
  }
  return outcome <= n ? shares[outcome] : 0.0;
}

namespace {

// Replays the outcomes of `path`, then extends it with outcome 0 for every
// new draw.
struct branchingSource {
  struct choice {
    unsigned outcome;
    unsigned n;
    double probability;  // of the whole path up to and including this choice
  };
  std::vector<choice> path;
  std::size_t replayed = 0;

  unsigned operator()(unsigned n) {
    if (replayed < path.size()) {
      if (path[replayed].n != n) {
        throw std::logic_error(
            "a run drew differently after the same outcomes");
      }
      return path[replayed++].outcome;
    }
    path.push_back({0, n, before(path.size()) * outcomeProbability(0, n)});
    ++replayed;
    return 0;
  }

  // Moves to the next path in depth-first order; false when all are done.
  bool advance() {
    path.resize(replayed);
    while (!path.empty() && path.back().outcome == path.back().n)
      path.pop_back();
    if (path.empty()) return false;
    choice& last = path.back();
    ++last.outcome;
    last.probability =
        before(path.size() - 1) * outcomeProbability(last.outcome, last.n);
    replayed = 0;
    return true;
  }

  double probability() const { return before(path.size()); }

 private:
  // The probability of the first `count` choices.
  double before(std::size_t count) const {
    return count == 0 ? 1.0 : path[count - 1].probability;
  }
};

}  // namespace

void walkOutcomes(const std::function<void(const drawSource&)>& step,
                  const std::function<void(double)>& visit) {
  branchingSource branches;
  const drawSource source = std::ref(branches);
  do {
    step(source);
    visit(branches.probability());
  } while (branches.advance());
}

bool isForced(const turn& t) {
  return !eligible(t.profile, t.facts, t.asked.rule);
}

bool isUnsettled(const turn& t) {
  return !settled(t.profile, t.facts, t.askedId);
}

audit auditTurns(bool strict) {
  // A turn's key packs the profile, each fact id plus one (0 where fewer
  // than three are shown, so that a shorter list sorts first) and the
  // question, in that order of significance; keys index `slot`, which holds
  // each turn's place in `rows`, or -1.
  constexpr std::size_t kFactValues = kQuestionCount + 1;
  constexpr std::size_t kKeys =
      6 * kFactValues * kFactValues * kFactValues * kQuestionCount;
  std::vector<int> slot(kKeys, -1);
  std::vector<auditedTurn> rows;
  // Per profile: every path's probability, and that of failed attempts.
  std::array<double, 6> mass{}, failed{};
  turn current;
  bool composed = true;
  const auto record = [&](double p) {
    const unsigned profile = current.drawnIndex();
    mass.at(profile) += p;
    if (!composed) {
      failed.at(profile) += p;
      return;
    }
    std::size_t key = profile;
    for (std::size_t j = 0; j < 3; ++j) {
      key = key * kFactValues +
            (j < current.facts.size() ? current.facts[j] + 1 : 0);
    }
    key = key * kQuestionCount + current.askedId;
    if (slot.at(key) < 0) {
      slot[key] = static_cast<int>(rows.size());
      auditedTurn& row = rows.emplace_back();
      row.profile = profile;
      row.facts = current.facts;
      row.question = current.askedId;
      // A strict turn asks only an accepted candidate.
      row.forced = !strict && isForced(current);
      row.unsettled = isUnsettled(current);
    }
    rows[static_cast<std::size_t>(slot[key])].probability += p;
  };

  if (strict) {
    // A strict attempt in two walks, through the quiz's own steps: the
    // profile and the facts, then, for each outcome of those, the candidate
    // loop. Whether a candidate is settled depends only on the facts, so it
    // is judged once per outcome of the first walk rather than once per
    // path of the second.
    idList pool;
    walkOutcomes(
        [&](const drawSource& source) {
          drawProfile(current, source);
          current.facts = selectFacts(current.profile, pool, source);
        },
        [&](double facts) {
          bool isSettled[kQuestionCount] = {};
          for (unsigned id : pool)
            isSettled[id] = settlesCandidate(current, id);
          const idList start = pool;
          walkOutcomes(
              [&](const drawSource& source) {
                idList left = start;
                composed = drawSettledCandidate(
                    current, left, source,
                    [&](const turn&, unsigned id) { return isSettled[id]; });
              },
              [&](double candidates) { record(facts * candidates); });
        });
  } else {
    walkOutcomes(
        [&](const drawSource& source) { composeTurn(current, source); },
        record);
  }

  audit result;
  result.strict = strict;
  for (unsigned p = 0; p < mass.size(); ++p) {
    result.redraw.at(p) = mass.at(p) > 0 ? failed.at(p) / mass.at(p) : 0;
  }
  result.turns.reserve(rows.size());
  for (int at : slot) {
    if (at < 0) continue;
    auditedTurn& row = rows[static_cast<std::size_t>(at)];
    // Redraws repeat the attempt until it asks: a geometric series summed.
    row.probability /= 1 - result.redraw.at(row.profile);
    result.turns.push_back(row);
  }
  return result;
}

void writeCsv(const audit& a, std::ostream& out) {
  out << csvRecord({"profile", "kind", "facts", "facts_displayed", "question",
                    "question_displayed", "forced", "ambiguous",
                    "probability"});
  char probability[32];
  for (const auditedTurn& t : a.turns) {
    const namedProfile& drawn = kProfiles.at(t.profile);
    std::string ids;
    for (std::size_t j = 0; j < t.facts.size(); ++j) {
      ids += (j ? " " : "") + std::to_string(t.facts[j]);
    }
    std::string facts;
    appendLines(linesOf(drawn.profile, t.facts), "; ", facts);
    std::snprintf(probability, sizeof probability, "%.17g", t.probability);
    out << csvRecord(
        {drawn.name, drawn.kind, ids, facts, std::to_string(t.question),
         textWithOptions(questionBank.at(t.question)), t.forced ? "1" : "0",
         t.unsettled ? "1" : "0", probability});
  }
}

namespace {

struct tally {
  double all = 0, unsettled = 0, forced = 0;
  void add(const auditedTurn& t) {
    all += t.probability;
    if (t.unsettled) unsettled += t.probability;
    if (t.forced) forced += t.probability;
  }
};

std::string percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%8.4f%%", 100 * share);
  return text;
}

// The figures first, so that they line up whatever the length of the name.
void writeTally(const tally& t, std::string_view name, std::ostream& out) {
  out << "  " << percent(t.all) << "  " << percent(t.unsettled) << "  "
      << percent(t.forced) << "  " << name << '\n';
}

constexpr char kTallyHeading[] = "      turns  ambiguous     forced  ";

}  // namespace

void writeReport(const audit& a, std::ostream& out) {
  tally total;
  tally byProfile[6];
  std::map<unsigned, tally> byQuestion;
  // P(asked question | profile), as sums of turn probabilities first.
  double asks[6][kQuestionCount] = {};
  for (const auditedTurn& t : a.turns) {
    total.add(t);
    byProfile[t.profile].add(t);
    byQuestion[t.question].add(t);
    asks[t.profile][t.question] += t.probability;
  }

  out << "quorvel-audit: every turn the quiz can compose"
      << (a.strict ? ", in strict mode" : "") << "\n\n"
      << "Distinct turns:  " << a.turns.size() << '\n'
      << "Ambiguous turns: " << percent(total.unsettled) << " of all turns\n"
      << "Forced turns:    " << percent(total.forced) << " of all turns\n\n"
      << "Each share below is of all turns.\n\n"
      << kTallyHeading << "substance drawn\n";
  for (unsigned p = 0; p < kProfiles.size(); ++p) {
    writeTally(byProfile[p], kProfiles[p].kind, out);
  }
  out << '\n' << kTallyHeading << "question asked\n";
  for (const auto& [id, t] : byQuestion)
    writeTally(t, questionInWords(id), out);

  out << "\nAsked question by substance: the share of each substance's turns "
         "that ask\neach question (ids below), in percent"
      << (a.strict ? "; then the chance that one draw of the facts settles"
                     " no\nquestion, so that they are drawn again"
                   : "")
      << ".\n\n  ";
  for (unsigned id = 0; id < kQuestionCount; ++id)
    out << std::setw(6) << std::right << id;
  if (a.strict) out << "     redraw";
  out << "  substance\n";
  for (unsigned p = 0; p < kProfiles.size(); ++p) {
    out << "  ";
    char cell[32];
    for (unsigned id = 0; id < kQuestionCount; ++id) {
      const double share =
          byProfile[p].all > 0 ? asks[p][id] / byProfile[p].all : 0;
      std::snprintf(cell, sizeof cell, "%6.2f", 100 * share);
      out << cell;
    }
    if (a.strict) out << "  " << percent(a.redraw.at(p));
    out << "  " << kProfiles[p].kind << '\n';
  }
  out << "\n  Question ids:\n";
  for (unsigned id = 0; id < kQuestionCount; ++id) {
    out << "  " << std::setw(4) << std::right << id << "  "
        << questionInWords(id) << '\n';
  }

  std::vector<const auditedTurn*> unsettled;
  for (const auditedTurn& t : a.turns) {
    if (t.unsettled) unsettled.push_back(&t);
  }
  if (unsettled.empty()) {
    out << "\nNo turn is ambiguous.\n";
    return;
  }
  std::stable_sort(unsettled.begin(), unsettled.end(),
                   [](const auditedTurn* x, const auditedTurn* y) {
                     return x->probability > y->probability;
                   });
  const std::size_t shown = std::min<std::size_t>(unsettled.size(), 10);
  out << "\nThe " << shown << " most likely ambiguous turns:\n";
  for (std::size_t i = 0; i < shown; ++i) {
    const auditedTurn& t = *unsettled[i];
    const bonding& drawn = kProfiles.at(t.profile).profile;
    out << '\n'
        << i + 1 << ". " << percent(t.probability) << " of turns, drawn as "
        << kProfiles.at(t.profile).kind << (t.forced ? ", forced" : "") << '\n';
    std::string facts;
    writeFacts(drawn, t.facts, facts);
    out << facts << questionInWords(t.question) << '\n';
    // The profiles that fit the facts and list the question: those whose
    // answers left it unsettled.
    for (unsigned p : fittingProfiles(linesOf(drawn, t.facts))) {
      if (!kProfiles[p].profile.lists(t.question)) continue;
      out << "   " << kProfiles[p].kind << " answers ";
      print(kProfiles[p].profile.getAnswer(t.question), out);
      out << '\n';
    }
  }
}

}  // namespace quorvel
