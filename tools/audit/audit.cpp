#include "tools/audit/audit.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "quorvel/cli/cli.h"
#include "quorvel/console/quiz.h"
#include "quorvel/knowledge/content.h"
#include "quorvel/knowledge/sha256.h"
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
  return !settled(*t.content, t.profile, t.facts, t.askedId);
}

namespace {

// How one strict attempt's candidate loop ends, from a pool that is left of
// the starting one after some unsettled candidates were drawn: the chance
// that each candidate is the one asked, by its position in the starting
// pool, and the chance that the pool runs out first.
struct candidateOutcomes {
  std::vector<double> asked;
  double exhausted = 0;
};

// The candidate loop of drawSettledCandidate, summed exactly rather than
// walked path by path: the pool after some unsettled draws depends only on
// which were drawn, so each such pool is worked out once. A walk would visit
// every order of the unsettled candidates, which a bank's kinds of 16
// questions make too many. Each draw is pullRandom's own.
class candidateLoop {
 public:
  candidateLoop(const idList& start, const std::vector<bool>& isSettled)
      : start_(start), isSettled_(isSettled) {}

  // The outcomes from the pool left after drawing the positions in
  // `drawnMask` (bit k: position k of the starting pool).
  const candidateOutcomes& from(std::uint32_t drawnMask) {
    auto found = memo_.find(drawnMask);
    if (found != memo_.end()) return found->second;
    candidateOutcomes result;
    result.asked.assign(start_.size(), 0);
    idList pool;
    for (std::size_t k = 0; k < start_.size(); ++k) {
      if ((drawnMask >> k & 1u) == 0) pool.push_back(start_[k]);
    }
    if (pool.empty()) {
      result.exhausted = 1;
    } else {
      const auto n = static_cast<unsigned>(pool.size());
      for (unsigned outcome = 0; outcome <= n; ++outcome) {
        const double p = outcomeProbability(outcome, n);
        idList left = pool;
        const unsigned id =
            pullRandom(left, [outcome](unsigned) { return outcome; });
        const auto position = static_cast<std::size_t>(
            std::find(start_.begin(), start_.end(), id) - start_.begin());
        if (isSettled_[id]) {
          result.asked[position] += p;
          continue;
        }
        const candidateOutcomes& after = from(drawnMask | 1u << position);
        for (std::size_t k = 0; k < after.asked.size(); ++k)
          result.asked[k] += p * after.asked[k];
        result.exhausted += p * after.exhausted;
      }
    }
    return memo_.emplace(drawnMask, std::move(result)).first->second;
  }

 private:
  const idList& start_;
  const std::vector<bool>& isSettled_;
  std::unordered_map<std::uint32_t, candidateOutcomes> memo_;
};

}  // namespace

audit auditTurns(const bank& content, bool strict) {
  // A turn's key packs the kind, each fact id plus one (0 where fewer than
  // three are shown, so that a shorter list sorts first) and the question,
  // in that order of significance; the map from keys to turns is ordered by
  // key, which is the order of the result.
  const std::uint64_t questions = content.questions.size();
  const std::uint64_t factValues = questions + 1;
  std::map<std::uint64_t, auditedTurn> rows;
  // Per kind: every path's probability, and that of failed attempts.
  std::vector<double> mass(content.kinds.size()), failed(mass.size());
  turn current;
  const auto keyOf = [&](unsigned askedId) {
    std::uint64_t key = current.kind;
    for (std::size_t j = 0; j < 3; ++j) {
      key = key * factValues +
            (j < current.facts.size() ? current.facts[j] + 1 : 0);
    }
    return key * questions + askedId;
  };
  // Adds probability p to the turn now in `current`, asking `askedId`.
  const auto record = [&](unsigned askedId, double p) {
    auto [at, isNew] = rows.try_emplace(keyOf(askedId));
    auditedTurn& row = at->second;
    if (isNew) {
      current.askedId = askedId;
      current.asked = content.questions.at(askedId);
      row.profile = current.kind;
      row.facts = current.facts;
      row.question = askedId;
      // A strict turn asks only an accepted candidate.
      row.forced = !strict && isForced(current);
      row.unsettled = isUnsettled(current);
    }
    row.probability += p;
  };

  if (strict) {
    // A strict attempt through the quiz's own steps: the kind and the facts
    // walked, then, for each outcome of those, the candidate loop summed.
    // Whether a candidate is settled depends only on the facts, so it is
    // judged once per outcome of the walk.
    idList pool;
    std::vector<bool> isSettled(content.questions.size());
    walkOutcomes(
        [&](const drawSource& source) {
          drawProfile(current, content, source);
          current.facts = selectFacts(content, current.profile, pool, source);
        },
        [&](double facts) {
          for (unsigned id : pool)
            isSettled[id] = settlesCandidate(current, id);
          candidateLoop loop(pool, isSettled);
          const candidateOutcomes& outcomes = loop.from(0);
          mass.at(current.kind) += facts;
          failed.at(current.kind) += facts * outcomes.exhausted;
          for (std::size_t k = 0; k < pool.size(); ++k) {
            if (outcomes.asked[k] > 0)
              record(pool[k], facts * outcomes.asked[k]);
          }
        });
  } else {
    walkOutcomes(
        [&](const drawSource& source) {
          composeTurn(current, content, source);
        },
        [&](double p) {
          mass.at(current.kind) += p;
          record(current.askedId, p);
        });
  }

  audit result;
  result.content = &content;
  result.strict = strict;
  result.redraw.assign(mass.size(), 0);
  for (unsigned p = 0; p < mass.size(); ++p) {
    result.redraw[p] = mass[p] > 0 ? failed[p] / mass[p] : 0;
  }
  result.turns.reserve(rows.size());
  for (auto& [key, row] : rows) {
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
  const bank& content = *a.content;
  char probability[32];
  for (const auditedTurn& t : a.turns) {
    const bankKind& drawn = content.kinds.at(t.profile);
    std::string ids;
    for (std::size_t j = 0; j < t.facts.size(); ++j) {
      ids += (j ? " " : "") + std::to_string(t.facts[j]);
    }
    std::string facts;
    appendLines(content, linesOf(content, drawn.profile, t.facts), "; ", facts);
    std::snprintf(probability, sizeof probability, "%.17g", t.probability);
    out << csvRecord(
        {drawn.id, drawn.is, ids, facts, std::to_string(t.question),
         textWithOptions(content, content.questions.at(t.question)),
         t.forced ? "1" : "0", t.unsettled ? "1" : "0", probability});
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
  const bank& content = *a.content;
  const std::size_t kinds = content.kinds.size();
  const auto questions = static_cast<unsigned>(content.questions.size());
  tally total;
  std::vector<tally> byProfile(kinds);
  std::map<unsigned, tally> byQuestion;
  // P(asked question | kind), as sums of turn probabilities first.
  std::vector<std::vector<double>> asks(kinds, std::vector<double>(questions));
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
  for (unsigned p = 0; p < kinds; ++p) {
    writeTally(byProfile[p], content.kinds[p].is, out);
  }
  out << '\n' << kTallyHeading << "question asked\n";
  for (const auto& [id, t] : byQuestion)
    writeTally(t, questionInWords(content, id), out);

  out << "\nAsked question by substance: the share of each substance's turns "
         "that ask\neach question (ids below), in percent"
      << (a.strict ? "; then the chance that one draw of the facts settles"
                     " no\nquestion, so that they are drawn again"
                   : "")
      << ".\n\n  ";
  for (unsigned id = 0; id < questions; ++id)
    out << std::setw(6) << std::right << id;
  if (a.strict) out << "     redraw";
  out << "  substance\n";
  for (unsigned p = 0; p < kinds; ++p) {
    out << "  ";
    char cell[32];
    for (unsigned id = 0; id < questions; ++id) {
      const double share =
          byProfile[p].all > 0 ? asks[p][id] / byProfile[p].all : 0;
      std::snprintf(cell, sizeof cell, "%6.2f", 100 * share);
      out << cell;
    }
    if (a.strict) out << "  " << percent(a.redraw.at(p));
    out << "  " << content.kinds[p].is << '\n';
  }
  out << "\n  Question ids:\n";
  for (unsigned id = 0; id < questions; ++id) {
    out << "  " << std::setw(4) << std::right << id << "  "
        << questionInWords(content, id) << '\n';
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
    const bonding& drawn = content.kinds.at(t.profile).profile;
    out << '\n'
        << i + 1 << ". " << percent(t.probability) << " of turns, drawn as "
        << content.kinds.at(t.profile).is << (t.forced ? ", forced" : "")
        << '\n';
    std::string facts;
    writeFacts(content, drawn, t.facts, facts);
    out << facts << questionInWords(content, t.question) << '\n';
    // The kinds that fit the facts and list the question: those whose
    // answers left it unsettled.
    for (unsigned p :
         fittingProfiles(content, linesOf(content, drawn, t.facts))) {
      const bonding& other = content.kinds[p].profile;
      if (!other.lists(t.question)) continue;
      out << "   " << content.kinds[p].is << " answers "
          << content.answerText(other.getAnswer(t.question)) << '\n';
    }
  }
}

std::vector<markedTurn> markedTurns(const bank& content, const bank* file) {
  if (file == nullptr) file = &content;
  // Keyed by kind, facts and question: a turn that several modes compose,
  // or two fact lists that read alike, is one row.
  std::map<std::tuple<unsigned, std::string, unsigned>, markedTurn> rows;
  const auto add = [&](const bank& played, const audit& a,
                       double markedTurn::*probability) {
    for (const auditedTurn& t : a.turns) {
      if (played.kinds.at(t.profile).id != content.kinds.at(t.profile).id)
        throw std::logic_error(
            "a bank's file lists its kinds in another order");
      std::string facts;
      appendLines(played,
                  linesOf(played, played.kinds.at(t.profile).profile, t.facts),
                  "\n", facts);
      const auto [at, isNew] = rows.try_emplace(
          std::tuple(t.profile, facts, t.question),
          markedTurn{t.profile, facts, t.question, !t.unsettled});
      // Whether facts settle a question depends on their lines alone.
      if (!isNew && at->second.settled == t.unsettled)
        throw std::logic_error("two turns that read alike are marked apart");
      at->second.*probability += t.probability;
    }
  };
  add(content, auditTurns(content, true), &markedTurn::strictProbability);
  if (content.rules)
    add(content, auditTurns(content, false), &markedTurn::defaultProbability);
  add(*file, auditTurns(*file, true), &markedTurn::bankProbability);
  std::vector<markedTurn> turns;
  turns.reserve(rows.size());
  for (auto& row : rows) turns.push_back(std::move(row.second));
  return turns;
}

std::vector<unsigned> correctEntries(const bank& content, unsigned profile,
                                     unsigned id) {
  const question& asked = content.questions.at(id);
  std::vector<unsigned> entries;
  for (unsigned index = 0; index < asked.options.size(); ++index) {
    if (content.kinds.at(profile).profile.isCorrect(content, asked, index))
      entries.push_back(index + 1);
  }
  return entries;
}

namespace {

// `text` as an SQL string literal: in single quotes, each one doubled; an
// escape string, a line break as \n and any other control character as
// \xHH, when it holds one.
std::string literal(std::string_view text) {
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20;
  });
  std::string quoted = plain ? "'" : "E'";
  for (char c : text) {
    if (c == '\n') {
      quoted += "\\n";
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X",
                    static_cast<unsigned char>(c));
      quoted += escape;
      continue;
    }
    quoted += c;
    if (c == '\'') quoted += '\'';
    if (c == '\\' && !plain) quoted += '\\';
  }
  return quoted + "'";
}

// `ids` as the text of an SQL integer array: '{1,2,6}'.
std::string idArray(const std::vector<unsigned>& ids) {
  std::string text = "'{";
  for (std::size_t k = 0; k < ids.size(); ++k)
    text += (k ? "," : "") + std::to_string(ids[k]);
  return text + "}'";
}

// The questions of `turns`, as idArray gives them.
std::string questionArray(const std::vector<const markedTurn*>& turns) {
  std::vector<unsigned> ids;
  ids.reserve(turns.size());
  for (const markedTurn* t : turns) ids.push_back(t->question);
  return idArray(ids);
}

// One probability of each of `turns` as the text of an SQL array of
// float8, each in as few digits as read back to the same double; an empty
// array when each equals its `otherwise` (0 when null), which the insert
// puts in its place, since a bank's two strict modes mostly agree.
std::string probabilityArray(const std::vector<const markedTurn*>& turns,
                             double markedTurn::*probability,
                             double markedTurn::*otherwise = nullptr) {
  if (std::all_of(turns.begin(), turns.end(), [&](const markedTurn* t) {
        return t->*probability == (otherwise ? t->*otherwise : 0.0);
      }))
    return "'{}'";
  std::string text = "'{";
  for (std::size_t k = 0; k < turns.size(); ++k) {
    char digits[32];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, turns[k]->*probability)
            .ptr;
    text += (k ? "," : "") + std::string(digits, end);
  }
  return text + "}'";
}

// The insert of `content`'s table of turns. The turns go one row per kind
// and facts, with the ids of the questions they settle and of those they
// do not, and the questions and the kinds' answers one row each, joined
// on the server: the table's every row in a fraction of the text.
std::string turnTableSql(std::string_view sha256, const bank& content,
                         const bank* file) {
  const std::vector<markedTurn> turns = markedTurns(content, file);
  std::set<unsigned> asked;
  std::set<std::pair<unsigned, unsigned>> answered;
  for (const markedTurn& t : turns) {
    asked.insert(t.question);
    answered.emplace(t.profile, t.question);
  }
  std::string sql =
      "-- Every turn that the quiz can compose from the bank, by which the "
      "server marks\n"
      "-- each turn a student records: whether its facts settle its "
      "question, and the\n"
      "-- numbers of the options that answer it correctly, and its "
      "probability in each\n"
      "-- mode, by which the server deals it.\n"
      "INSERT INTO quorvel.bank_turns (bank, substance, facts, question_id, "
      "settled,\n"
      "  question, options, answer, correct_entries, default_probability,\n"
      "  strict_probability, bank_probability)\n"
      "SELECT b.id, f.substance, f.facts, t.question_id,\n"
      "  CASE WHEN t.n <= pg_catalog.cardinality(f.settled_ids::integer[]) "
      "THEN 1 ELSE 0 END,\n"
      "  q.question, q.options, k.answer, k.correct_entries::integer[],\n"
      "  COALESCE(t.default_probability, 0), COALESCE(t.strict_probability, "
      "0),\n"
      "  COALESCE(t.bank_probability, t.strict_probability, 0)\n"
      "FROM quorvel.banks AS b,\n(VALUES\n";
  const char* separator = "";
  for (unsigned id : asked) {
    const question& q = content.questions.at(id);
    sql += separator;
    sql += "(" + std::to_string(id) + ", " + literal(q.text) + ", " +
           literal(joinedOptions(content, q)) + ")";
    separator = ",\n";
  }
  sql += "\n) AS q (question_id, question, options),\n(VALUES\n";
  separator = "";
  for (const auto& [profile, id] : answered) {
    const bonding& kind = content.kinds.at(profile).profile;
    sql += separator;
    sql += "(" + literal(content.kinds.at(profile).id) + ", " +
           std::to_string(id) + ", " +
           literal(content.answerText(kind.getAnswer(id))) + ", " +
           idArray(correctEntries(content, profile, id)) + ")";
    separator = ",\n";
  }
  sql +=
      "\n) AS k (substance, question_id, answer, correct_entries),\n(VALUES\n";
  separator = "";
  for (std::size_t k = 0; k < turns.size();) {
    const markedTurn& first = turns[k];
    std::vector<const markedTurn*> settled, unsettled;
    for (; k < turns.size() && turns[k].profile == first.profile &&
           turns[k].facts == first.facts;
         ++k) {
      (turns[k].settled ? settled : unsettled).push_back(&turns[k]);
    }
    // The probabilities follow the ids, the settled ones first.
    std::vector<const markedTurn*> both = settled;
    both.insert(both.end(), unsettled.begin(), unsettled.end());
    sql += separator;
    sql += "(" + literal(content.kinds.at(first.profile).id) + ", " +
           literal(first.facts) + ", " + questionArray(settled) + ", " +
           questionArray(unsettled) + ", " +
           probabilityArray(both, &markedTurn::defaultProbability, nullptr) +
           ", " + probabilityArray(both, &markedTurn::strictProbability) +
           ", " +
           probabilityArray(both, &markedTurn::bankProbability,
                            &markedTurn::strictProbability) +
           ")";
    separator = ",\n";
  }
  sql +=
      "\n) AS f (substance, facts, settled_ids, unsettled_ids, default_p,\n"
      "  strict_p, bank_p),\n"
      "LATERAL ROWS FROM (pg_catalog.unnest(f.settled_ids::integer[] || "
      "f.unsettled_ids::integer[]),\n"
      "  pg_catalog.unnest(f.default_p::float8[]),\n"
      "  pg_catalog.unnest(f.strict_p::float8[]),\n"
      "  pg_catalog.unnest(f.bank_p::float8[]))\n"
      "  WITH ORDINALITY AS t (question_id, default_probability,\n"
      "    strict_probability, bank_probability, n)\n"
      "WHERE b.sha256 = " +
      literal(sha256) +
      "\n  AND q.question_id = t.question_id\n"
      "  AND k.substance = f.substance AND k.question_id = t.question_id\n"
      "ON CONFLICT (bank, substance, question_id, pg_catalog.md5(facts))\n"
      "DO UPDATE SET default_probability = EXCLUDED.default_probability,\n"
      "  strict_probability = EXCLUDED.strict_probability,\n"
      "  bank_probability = EXCLUDED.bank_probability;\n";
  return sql;
}

}  // namespace

std::string bankInstallSql(std::string_view name, std::string_view title,
                           std::string_view text, const bank& content,
                           const bank* file) {
  // A tag that the text cannot end early.
  std::string tag = "$quorvel_bank$";
  for (int n = 1; text.find(tag) != std::string_view::npos; ++n)
    tag = "$quorvel_bank_" + std::to_string(n) + "$";
  const std::string sha256 = sha256Hex(text);
  return "-- Installs the bank " + std::string(name) +
         " in a quorvel record; a server that holds it already keeps it,\n"
         "-- and the probabilities by which it deals its turns are set.\n"
         "SET standard_conforming_strings = on;\n"
         "INSERT INTO quorvel.banks (sha256, name, title, text)\nVALUES (" +
         literal(sha256) + ", " + literal(name) + ", " + literal(title) + ", " +
         tag + std::string(text) + tag +
         ")\nON CONFLICT (sha256) DO NOTHING;\n" +
         turnTableSql(sha256, content, file);
}

}  // namespace quorvel
