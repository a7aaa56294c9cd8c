#include "tools/audit/audit.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iomanip>
#include <map>
#include <ostream>
#include <stdexcept>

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
    path.push_back({0, n});
    ++replayed;
    return 0;
  }

  // Moves to the next path in depth-first order; false when all are done.
  bool advance() {
    path.resize(replayed);
    while (!path.empty() && path.back().outcome == path.back().n)
      path.pop_back();
    if (path.empty()) return false;
    ++path.back().outcome;
    replayed = 0;
    return true;
  }

  double probability() const {
    double p = 1;
    for (const choice& c : path) p *= outcomeProbability(c.outcome, c.n);
    return p;
  }
};

bool lists(const bonding& b, unsigned id) {
  return std::find(b.questions.begin(), b.questions.end(), id) !=
         b.questions.end();
}

// profileForDraw hands out an entry of kProfiles.
unsigned profileIndex(const turn& t) {
  return static_cast<unsigned>(&profileForDraw(t.sel) - kProfiles.data());
}

// The built-in profiles that agree with every shown fact of t and list its
// question.
std::vector<unsigned> consistentProfiles(const bonding& B, const idList& facts,
                                         unsigned asked) {
  std::vector<unsigned> result;
  for (unsigned p = 0; p < kProfiles.size(); ++p) {
    const bonding& other = kProfiles[p].profile;
    if (!lists(other, asked)) continue;
    const bool agrees =
        std::all_of(facts.begin(), facts.end(), [&](unsigned id) {
          return lists(other, id) && other.getAnswer(id) == B.getAnswer(id);
        });
    if (agrees) result.push_back(p);
  }
  return result;
}

}  // namespace

void walkOutcomes(const std::function<void()>& step,
                  const std::function<void(double)>& visit) {
  branchingSource source;
  sourceGuard guard(std::ref(source));
  do {
    step();
    visit(source.probability());
  } while (source.advance());
}

bool isForced(const turn& t) { return !eligible(t.B, t.info, t.theq.flags); }

bool isAmbiguous(const turn& t) {
  const std::vector<unsigned> agreeing =
      consistentProfiles(t.B, t.info, t.qidx);
  const answer asked = t.B.getAnswer(t.qidx);
  return std::any_of(agreeing.begin(), agreeing.end(), [&](unsigned p) {
    return kProfiles[p].profile.getAnswer(t.qidx) != asked;
  });
}

std::vector<auditedTurn> auditTurns() {
  // The profile, each fact id plus one (0 where fewer than three are
  // shown, so that a shorter list sorts first), then the question.
  using key = std::array<unsigned, 5>;
  std::map<key, auditedTurn> turns;
  turn current;
  walkOutcomes([&] { composeTurn(current); },
               [&](double p) {
                 key k{profileIndex(current), 0, 0, 0, current.qidx};
                 for (std::size_t j = 0; j < current.info.size(); ++j) {
                   k.at(1 + j) = current.info[j] + 1;
                 }
                 auto [at, added] = turns.try_emplace(k);
                 auditedTurn& row = at->second;
                 if (added) {
                   row.profile = k[0];
                   row.facts = current.info;
                   row.question = current.qidx;
                   row.forced = isForced(current);
                   row.ambiguous = isAmbiguous(current);
                 }
                 row.probability += p;
               });
  std::vector<auditedTurn> result;
  result.reserve(turns.size());
  for (auto& entry : turns) result.push_back(std::move(entry.second));
  return result;
}

void writeCsv(const std::vector<auditedTurn>& turns, std::ostream& out) {
  out << "profile,facts,question,forced,ambiguous,probability\n";
  char probability[32];
  for (const auditedTurn& t : turns) {
    out << kProfiles.at(t.profile).name << ',';
    for (std::size_t j = 0; j < t.facts.size(); ++j) {
      out << (j ? " " : "") << t.facts[j];
    }
    std::snprintf(probability, sizeof probability, "%.17g", t.probability);
    out << ',' << t.question << ',' << t.forced << ',' << t.ambiguous << ','
        << probability << '\n';
  }
}

namespace {

struct tally {
  double all = 0, ambiguous = 0, forced = 0;
  void add(const auditedTurn& t) {
    all += t.probability;
    if (t.ambiguous) ambiguous += t.probability;
    if (t.forced) forced += t.probability;
  }
};

std::string percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%8.4f%%", 100 * share);
  return text;
}

void writeTally(const std::string& name, const tally& t, std::ostream& out) {
  out << "  " << std::left << std::setw(30) << name << percent(t.all) << "  "
      << percent(t.ambiguous) << "  " << percent(t.forced) << '\n';
}

}  // namespace

void writeReport(const std::vector<auditedTurn>& turns, std::ostream& out) {
  tally total;
  tally byProfile[6];
  std::map<unsigned, tally> byQuestion;
  for (const auditedTurn& t : turns) {
    total.add(t);
    byProfile[t.profile].add(t);
    byQuestion[t.question].add(t);
  }

  out << "quorvel-audit: every turn the quiz can compose\n\n"
      << "Distinct turns:  " << turns.size() << '\n'
      << "Ambiguous turns: " << percent(total.ambiguous) << " of all turns\n"
      << "Forced turns:    " << percent(total.forced) << " of all turns\n\n"
      << "Each share below is of all turns.\n\n"
      << "  By profile                       turns   ambiguous     forced\n";
  for (unsigned p = 0; p < kProfiles.size(); ++p) {
    writeTally(std::string(kProfiles[p].name), byProfile[p], out);
  }
  out << "\n  By asked question                turns   ambiguous     forced\n";
  for (const auto& [id, t] : byQuestion) {
    writeTally(std::to_string(id) + " " + q.at(id).info.str(), t, out);
  }

  std::vector<const auditedTurn*> ambiguous;
  for (const auditedTurn& t : turns) {
    if (t.ambiguous) ambiguous.push_back(&t);
  }
  std::stable_sort(ambiguous.begin(), ambiguous.end(),
                   [](const auditedTurn* a, const auditedTurn* b) {
                     return a->probability > b->probability;
                   });
  const std::size_t shown = std::min<std::size_t>(ambiguous.size(), 10);
  out << "\nThe " << shown << " most likely ambiguous turns:\n";
  for (std::size_t i = 0; i < shown; ++i) {
    const auditedTurn& t = *ambiguous[i];
    const bonding& drawn = kProfiles.at(t.profile).profile;
    out << '\n'
        << i + 1 << ". " << percent(t.probability) << " of turns, drawn as "
        << kProfiles.at(t.profile).name << (t.forced ? ", forced" : "") << '\n';
    std::string facts;
    writeFacts(drawn, t.facts, facts);
    out << facts << q.at(t.question).text << '\n';
    for (unsigned p : consistentProfiles(drawn, t.facts, t.question)) {
      out << "   " << kProfiles[p].name << " answers ";
      print(kProfiles[p].profile.getAnswer(t.question), out);
      out << '\n';
    }
  }
}

}  // namespace quorvel
