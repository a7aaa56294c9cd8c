#include "quorvel/figures/need.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "quorvel/figures/catalogue.h"
#include "quorvel/figures/names.h"

namespace quorvel {

std::vector<kindTable> kindTables(const recordFigures& figures) {
  const bankCatalogue catalogue(figures);
  // The kinds of each bank that hold settled attempts, by their place in
  // the bank.
  std::map<std::string, std::set<std::pair<std::size_t, std::string>>> kinds;
  for (const studentKindFigures& one : figures.studentKinds) {
    const bank* content = catalogue.content(one.bank);
    if (content == nullptr) continue;
    const auto place =
        std::find_if(content->kinds.begin(), content->kinds.end(),
                     [&](const bankKind& k) { return k.id == one.substance; });
    kinds[one.bank].emplace(
        static_cast<std::size_t>(place - content->kinds.begin()),
        one.substance);
  }
  std::vector<kindTable> tables;
  for (const auto& [sha256, placed] : kinds) {
    kindTable& table = tables.emplace_back();
    table.bank = sha256;
    for (const auto& [place, id] : placed) table.kinds.push_back(id);
    std::map<std::string, kindScores> rows;
    for (const studentKindFigures& one : figures.studentKinds) {
      if (one.bank != sha256) continue;
      kindScores& row = rows[one.student];
      row.student = one.student;
      row.scores.resize(table.kinds.size());
      if (one.settledAttempts < kFewestForKindScore) continue;
      const auto column =
          std::find(table.kinds.begin(), table.kinds.end(), one.substance) -
          table.kinds.begin();
      const double score = static_cast<double>(one.settledCorrect) /
                           static_cast<double>(one.settledAttempts);
      row.scores[static_cast<std::size_t>(column)] = score;
      row.weakest = row.weakest ? std::min(*row.weakest, score) : score;
    }
    for (auto& [name, row] : rows) table.rows.push_back(std::move(row));
    std::stable_sort(table.rows.begin(), table.rows.end(),
                     [](const kindScores& a, const kindScores& b) {
                       if (a.weakest.has_value() != b.weakest.has_value())
                         return a.weakest.has_value();
                       if (a.weakest && *a.weakest != *b.weakest)
                         return *a.weakest < *b.weakest;
                       return namedBefore(a.student, b.student);
                     });
  }
  std::stable_sort(tables.begin(), tables.end(),
                   [&](const kindTable& a, const kindTable& b) {
                     return catalogue.order(a.bank) < catalogue.order(b.bank);
                   });
  return tables;
}

int trendDirection(long long recentCorrect, long long recent,
                   long long earlierCorrect, long long earlier) {
  // 20 (a/b - c/d) b d against b d: a change of 5 points in 100.
  const long long change =
      20 * (recentCorrect * earlier - earlierCorrect * recent);
  const long long whole = recent * earlier;
  return change >= whole ? 1 : change <= -whole ? -1 : 0;
}

std::vector<studentTrend> studentTrends(const recordFigures& figures) {
  std::vector<studentTrend> trends;
  for (const studentFigures& student : figures.students) {
    if (student.recentSettled == 0) continue;
    studentTrend& trend = trends.emplace_back();
    trend.student = student.student;
    trend.recent = static_cast<double>(student.recentSettledCorrect) /
                   static_cast<double>(student.recentSettled);
    if (student.earlierSettled > 0) {
      trend.earlier = static_cast<double>(student.earlierSettledCorrect) /
                      static_cast<double>(student.earlierSettled);
      trend.direction =
          trendDirection(student.recentSettledCorrect, student.recentSettled,
                         student.earlierSettledCorrect, student.earlierSettled);
    }
  }
  std::stable_sort(trends.begin(), trends.end(),
                   [](const studentTrend& a, const studentTrend& b) {
                     if (a.direction != b.direction)
                       return a.direction < b.direction;
                     if (a.recent != b.recent) return a.recent < b.recent;
                     return namedBefore(a.student, b.student);
                   });
  return trends;
}

}  // namespace quorvel
