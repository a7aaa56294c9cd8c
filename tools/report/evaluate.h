// The offline measure of the adaptive practice model (quorvel/adaptive/
// elo.h), as quorvel-report --evaluate prints it. Every settled attempt of
// the records is predicted before it is seen: the students fall into
// kFolds folds by a hash of their name; for each fold each item's
// difficulty starts, as practice starts it, from its facility among the
// other folds' attempts (difficultyFromCounts; 0 for an item they never
// answered), and is held fixed while each student of the fold is predicted
// with an ability that starts at 0 and learns from each of their attempts. Two
// baselines are predicted from the same other folds: the class average and
// each item's facility. Each predictor gets its log loss, RMSE and AUC,
// each with a 95% interval from resampling the students.

#ifndef QUORVEL_TOOLS_REPORT_EVALUATE_H_
#define QUORVEL_TOOLS_REPORT_EVALUATE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/adaptive/elo.h"
#include "quorvel/figures/figures.h"

namespace quorvel {

constexpr unsigned kFolds = 5;
// The resampling: its count and the seed of its std::mt19937_64, fixed so
// that the same records always give the same intervals.
constexpr int kResamples = 1000;
constexpr std::uint64_t kResampleSeed = 30;
// The log loss reads every chance as at least this and at most 1 less it,
// so that one certain prediction that fails costs log(10^4), not infinity.
constexpr double kNearestCertain = 1e-4;

// FNV-1a of the bytes of `text`, 32 bits: offset basis 2166136261, prime
// 16777619. The same on every build and platform, unlike std::hash.
std::uint32_t fnv1a32(std::string_view text);

// The fold of a student: fnv1a32 of the name as recorded, mod kFolds.
unsigned foldOf(std::string_view student);

// One settled attempt as the evaluation replays it.
struct settledAttempt {
  abilityKey ability;  // the student's, on the item's kind and bank
  itemKey item;
  std::size_t options = 0;  // of the item's question
  bool correct = false;
  std::time_t answeredAt = 0;
};

// The settled attempts that `builder` counts, in time order: by answer
// time, an equal time in the order forEachAttempt gives them (record,
// session, turn). `figures` is the builder's, for the banks.
std::vector<settledAttempt> settledAttempts(const figureBuilder& builder,
                                            const recordFigures& figures);

// One prediction of an attempt: the chance of a correct answer and what the
// answer was. `student` is an index into the students of its evaluation.
struct prediction {
  std::size_t student = 0;
  double chance = 0;
  bool correct = false;
};

// The predictors, in the order they are printed.
enum class predictor { classAverage, itemFacility, elo };
constexpr std::size_t kPredictors = 3;
std::string_view predictorName(predictor which);

// Every attempt of `attempts` predicted by each predictor, fold by fold.
struct crossValidation {
  std::vector<std::string> students;  // bytewise
  // Per predictor, one per attempt, in the attempts' order.
  std::array<std::vector<prediction>, kPredictors> predictions;
};

// REQUIRES: `attempts` in time order, and the students of at least two
// folds among them (every fold then has attempts to fit on).
crossValidation crossValidate(const std::vector<settledAttempt>& attempts);

struct predictionMetrics {
  double logLoss = 0;  // the mean of -log of the chance given the outcome
  double rmse = 0;     // the root of the mean square of outcome - chance
  // The share of pairs of a correct and a wrong attempt in which the
  // correct one has the higher chance, a tie counting half; none without
  // both outcomes.
  std::optional<double> auc;
};

// The metrics of `predictions`, each counted `weights[p.student]` times
// (all once when `weights` is empty). REQUIRES: some prediction has a
// weight above 0.
predictionMetrics measure(const std::vector<prediction>& predictions,
                          const std::vector<double>& weights = {});

struct interval {
  double low = 0;
  double high = 0;
};

// A predictor's metrics, and their 95% intervals: of `resamples` draws of
// as many students as there are, with replacement, the 2.5th and 97.5th
// percentiles of each metric (the values at places floor(0.025 R) and
// ceil(0.975 R) - 1 of the R sorted ones; for the AUC, of the draws that
// hold both outcomes).
struct predictorScore {
  predictionMetrics metrics;
  interval logLoss;
  interval rmse;
  std::optional<interval> auc;
};

// What --evaluate prints.
struct evaluation {
  std::size_t students = 0;  // with settled attempts
  std::size_t attempts = 0;  // settled, each predicted once
  int resamples = 0;
  std::array<predictorScore, kPredictors> scores;
};

// The evaluation of `attempts` (in time order), or the reason there is
// none: fewer than kFolds students, or all of them in one fold.
// Resamples with the seed kResampleSeed.
std::optional<evaluation> evaluate(const std::vector<settledAttempt>& attempts,
                                   std::string& fault,
                                   int resamples = kResamples);

// The evaluation as text, every line at most 80 columns: a heading with
// the students, the attempts and `span` (spanWords in
// tools/report/report.h), the records (`records`, as they are to be
// shown), the report's `checks` (checkLines), and one line per predictor
// with its metrics and intervals.
void writeEvaluation(const evaluation& result,
                     const std::vector<std::string>& records,
                     std::string_view span,
                     const std::vector<std::string>& checks, std::ostream& out);

}  // namespace quorvel

#endif  // QUORVEL_TOOLS_REPORT_EVALUATE_H_
