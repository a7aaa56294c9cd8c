// Who needs help with what: each student's fair score per kind of
// substance, one table per bank, the students in order of need, and each
// student's trend over the last sessions.

#ifndef QUORVEL_FIGURES_NEED_H_
#define QUORVEL_FIGURES_NEED_H_

#include <optional>
#include <string>
#include <vector>

#include "quorvel/figures/figures.h"

namespace quorvel {

// A fair score per kind is shown from this many settled attempts on.
constexpr long long kFewestForKindScore = 5;

// One student's row of a kindTable.
struct kindScores {
  std::string student;
  // By kindTable::kinds: settled correct / settled attempts, none under
  // kFewestForKindScore settled attempts.
  std::vector<std::optional<double>> scores;
  std::optional<double> weakest;  // the lowest of them
};

// The students by kind of one bank.
struct kindTable {
  std::string bank;                // its SHA-256
  std::vector<std::string> kinds;  // ids, in the bank's order: those with a
                                   // settled attempt
  // Lowest weakest score first, ties by name (namedBefore); students with
  // no score last, by name.
  std::vector<kindScores> rows;
};

// One table for each bank with settled attempts, in the report's order of
// banks (bankCatalogue::order).
std::vector<kindTable> kindTables(const recordFigures& figures);

// A student's fair score over the last three sessions that settled
// anything, against the three before them (studentFigures).
struct studentTrend {
  std::string student;
  double recent = 0;
  std::optional<double> earlier;  // none without earlier sessions
  // +1 for a rise of at least 5 points, -1 for such a fall, 0 otherwise or
  // without earlier sessions.
  int direction = 0;
};

// +1 when the recent fair score (`recentCorrect` of `recent` settled
// attempts) is at least 5 points above the earlier one, -1 when at least
// 5 below, else 0; worked out in whole numbers, so that exactly 5 counts.
int trendDirection(long long recentCorrect, long long recent,
                   long long earlierCorrect, long long earlier);

// The trend of every student with a settled attempt: falling first, then
// level, then rising, each by recent score, lowest first, ties by name.
std::vector<studentTrend> studentTrends(const recordFigures& figures);

}  // namespace quorvel

#endif  // QUORVEL_FIGURES_NEED_H_
