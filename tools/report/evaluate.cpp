/*
 * Turns marked attempts into settled attempts in time order, predicts each one by cross-validation
 * over folds hashed from student names, and scores three predictors with log loss, RMSE and AUC,
 * each with bootstrap intervals over students. crossValidate fills one prediction per attempt for
 * each predictor. evaluate wraps each predictor's list in a predictionSet, which sums per student
 * and sorts by chance once, so each resample of student weights costs a single pass.
 * writeEvaluation turns the result into fixed-column text. Attempts must reach crossValidate
 * already sorted by time, because each held-out student's Elo ability learns from their attempts
 * in that order.
 */
#include "tools/report/evaluate.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <ostream>
#include <random>
#include <set>

#include "quorvel/figures/catalogue.h"
#include "quorvel/figures/wording.h"
#include "tools/report/report.h"

namespace quorvel {

std::uint32_t fnv1a32(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (const char c : text) {
    // The cast to unsigned char makes bytes above 127 hash the same whether char is signed or not;
    // the multiply wraps modulo 2^32 in the uint32_t.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

unsigned foldOf(std::string_view student) { return fnv1a32(student) % kFolds; }

std::vector<settledAttempt> settledAttempts(const figureBuilder& builder,
                                            const recordFigures& figures) {
  const bankCatalogue catalogue(figures);
  std::vector<settledAttempt> attempts;
  builder.forEachAttempt([&](const markedAttempt& a) {
    const bank* content = catalogue.content(a.session->bank);
    // Skips unsettled attempts, banks the catalogue lacks, and question ids past the bank's list,
    // so that reading the options count below stays in range.
    if (!a.settled || content == nullptr ||
        a.questionId >= content->questions.size())
      return;
    const std::string kind(a.substance);
    attempts.push_back({{a.session->student, a.session->bank, kind},
                        {a.session->bank, kind, a.questionId},
                        content->questions[a.questionId].options.size(),
                        a.correct,
                        a.answeredAt});
  });
  // Stable, so attempts answered at the same time keep the order forEachAttempt gave them.
  std::stable_sort(attempts.begin(), attempts.end(),
                   [](const settledAttempt& a, const settledAttempt& b) {
                     return a.answeredAt < b.answeredAt;
                   });
  return attempts;
}

std::string_view predictorName(predictor which) {
  switch (which) {
    case predictor::classAverage:
      return "class average";
    case predictor::itemFacility:
      return "item facility";
    case predictor::elo:
      return "Elo model";
  }
  // Reached only for a value outside the enum.
  return "";
}

crossValidation crossValidate(const std::vector<settledAttempt>& attempts) {
  crossValidation result;
  std::set<std::string> names;
  // The set removes duplicates and sorts names bytewise, which the lower_bound below relies on.
  for (const settledAttempt& a : attempts) names.insert(a.ability.student);
  result.students.assign(names.begin(), names.end());
  std::vector<std::size_t> studentOf;
  std::vector<unsigned> foldAt;
  for (const settledAttempt& a : attempts) {
    // Each name comes from the same attempts as the sorted list, so the search always finds it and
    // gives its index.
    studentOf.push_back(static_cast<std::size_t>(
        std::lower_bound(result.students.begin(), result.students.end(),
                         a.ability.student) -
        result.students.begin()));
    foldAt.push_back(foldOf(a.ability.student));
  }
  // Every attempt lies in exactly one fold, so each slot is written once, by its own fold's pass,
  // unless that fold is skipped below.
  for (auto& list : result.predictions) list.resize(attempts.size());
  for (unsigned fold = 0; fold < kFolds; ++fold) {
    // Fitted on the other folds: each item's facility among them, and from
    // it the item's difficulty, as practice starts it from the others'.
    struct tally {
      long long attempts = 0, correct = 0;
      std::size_t options = 0;
    };
    long long trained = 0, trainedCorrect = 0;
    std::map<itemKey, tally> facility;
    for (std::size_t k = 0; k < attempts.size(); ++k) {
      if (foldAt[k] == fold) continue;
      const settledAttempt& a = attempts[k];
      ++trained;
      trainedCorrect += a.correct;
      tally& item = facility[a.item];
      ++item.attempts;
      item.correct += a.correct;
      // Keeps the options count of the last counted attempt at the item.
      item.options = a.options;
    }
    // With no attempts outside this fold there is nothing to fit, and its slots keep their default
    // predictions.
    if (trained == 0) continue;
    const double average =
        static_cast<double>(trainedCorrect) / static_cast<double>(trained);
    // A fresh model per fold, so abilities learned in one fold never carry into another.
    eloModel model;
    for (const auto& [item, counts] : facility) {
      model.setDifficulty(
          item,
          difficultyFromCounts(counts.correct, counts.attempts, counts.options),
          counts.attempts);
    }
    // The fold's students, each from an ability of 0; the difficulties
    // hold as the other folds set them.
    for (std::size_t k = 0; k < attempts.size(); ++k) {
      if (foldAt[k] != fold) continue;
      const settledAttempt& a = attempts[k];
      const auto seen = facility.find(a.item);
      // An item unseen outside the fold falls back to the class average; in the tests, max's
      // question 3 gets 0.6, the same as his average.
      const double itemShare =
          seen == facility.end()
              ? average
              : static_cast<double>(seen->second.correct) /
                    static_cast<double>(seen->second.attempts);
      const std::size_t student = studentOf[k];
      result.predictions[static_cast<std::size_t>(predictor::classAverage)][k] =
          {student, average, a.correct};
      result.predictions[static_cast<std::size_t>(predictor::itemFacility)][k] =
          {student, itemShare, a.correct};
      result.predictions[static_cast<std::size_t>(predictor::elo)][k] = {
          student, model.predict(a.ability, a.item, a.options), a.correct};
      model.updateAbility(a.ability, a.item, a.options, a.correct);
    }
  }
  return result;
}

namespace {

// One predictor's predictions, arranged so that each resample costs one
// pass over them: sums per student, and the order of the chances.
class predictionSet {
 public:
  // Holds a reference to the predictions, so they must outlive the set; in evaluate they live in
  // `folded`.
  predictionSet(const std::vector<prediction>& predictions,
                std::size_t students)
      : predictions_(predictions),
        count_(students),
        logLoss_(students),
        squares_(students),
        order_(predictions.size()) {
    for (const prediction& p : predictions) {
      // The clamp serves only the log loss; the squared miss below uses the raw chance, so a
      // failed chance of 1 costs exactly 1.
      const double chance =
          std::clamp(p.chance, kNearestCertain, 1 - kNearestCertain);
      const double miss = (p.correct ? 1.0 : 0.0) - p.chance;
      count_[p.student] += 1;
      logLoss_[p.student] -= std::log(p.correct ? chance : 1 - chance);
      squares_[p.student] += miss * miss;
    }
    // Indices of the predictions sorted by chance, reused by every call to measure.
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::size_t a, std::size_t b) {
                       return predictions[a].chance < predictions[b].chance;
                     });
  }

  // Needs one weight per student, and a positive total; a zero total divides by zero.
  predictionMetrics measure(const std::vector<double>& weights) const {
    double total = 0, logLoss = 0, squares = 0;
    for (std::size_t s = 0; s < count_.size(); ++s) {
      total += weights[s] * count_[s];
      logLoss += weights[s] * logLoss_[s];
      squares += weights[s] * squares_[s];
    }
    predictionMetrics metrics;
    metrics.logLoss = logLoss / total;
    metrics.rmse = std::sqrt(squares / total);
    // Mann-Whitney over groups of equal chances, lowest first: each correct
    // attempt wins over the wrong ones below its group and ties with those
    // in it.
    double wins = 0, wrongBelow = 0, right = 0, wrong = 0;
    for (std::size_t at = 0; at < order_.size();) {
      double groupRight = 0, groupWrong = 0;
      const double chance = predictions_[order_[at]].chance;
      // Exact equality gathers the tied chances into one group.
      for (; at < order_.size() && predictions_[order_[at]].chance == chance;
           ++at) {
        const prediction& p = predictions_[order_[at]];
        (p.correct ? groupRight : groupWrong) += weights[p.student];
      }
      // With chances .4 wrong, .6 right, .6 wrong and .8 right: the .6 group adds 1 × (1 + 0.5) =
      // 1.5, the .8 group adds 1 × 2, giving 3.5 of 2 × 2 pairs, an AUC of 0.875.
      wins += groupRight * (wrongBelow + 0.5 * groupWrong);
      wrongBelow += groupWrong;
      right += groupRight;
      wrong += groupWrong;
    }
    // Without weight on both outcomes there is no pair to rank, and auc stays empty.
    if (right > 0 && wrong > 0) metrics.auc = wins / (right * wrong);
    return metrics;
  }

 private:
  const std::vector<prediction>& predictions_;
  std::vector<double> count_, logLoss_, squares_;
  std::vector<std::size_t> order_;
};

interval percentiles(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // floor(0.025 n) and ceil(0.975 n) - 1, in whole numbers.
  const std::size_t low = n * 25 / 1000;
  // For n = 1000 this gives places 25 and 974; for n = 200, places 5 and 194.
  const std::size_t high = (n * 975 + 999) / 1000 - 1;
  // The min keeps small n in range; callers always pass at least one value.
  return {values[std::min(low, n - 1)], values[std::min(high, n - 1)]};
}

}  // namespace

predictionMetrics measure(const std::vector<prediction>& predictions,
                          const std::vector<double>& weights) {
  std::size_t students = 0;
  // The student count is one past the largest index seen; an empty list gives 0.
  for (const prediction& p : predictions)
    students = std::max(students, p.student + 1);
  return predictionSet(predictions, students)
      .measure(weights.empty() ? std::vector<double>(students, 1.0) : weights);
}

std::optional<evaluation> evaluate(const std::vector<settledAttempt>& attempts,
                                   std::string& fault, int resamples) {
  std::set<std::string> names;
  std::set<unsigned> folds;
  for (const settledAttempt& a : attempts) {
    names.insert(a.ability.student);
    folds.insert(foldOf(a.ability.student));
  }
  // Checked before fitting, with the message the tests expect word for word.
  if (names.size() < kFolds) {
    fault = "--evaluate needs " + std::to_string(kFolds) +
            " students with settled attempts at least; the records have " +
            std::to_string(names.size());
    return std::nullopt;
  }
  // With a single fold, no fold has other students to fit on.
  if (folds.size() < 2) {
    fault = "the " + std::to_string(names.size()) +
            " students with settled attempts all fall in one of the " +
            std::to_string(kFolds) +
            " folds, so none is left to fit the others on";
    return std::nullopt;
  }
  const crossValidation folded = crossValidate(attempts);
  const std::size_t students = folded.students.size();
  std::vector<predictionSet> sets;
  // Each set keeps a reference into folded.predictions, which lives until the end of this
  // function.
  for (const auto& list : folded.predictions) sets.emplace_back(list, students);

  evaluation result;
  result.students = students;
  result.attempts = attempts.size();
  result.resamples = resamples;
  std::array<std::vector<double>, kPredictors> logLoss, rmse, auc;
  // The fixed seed gives the same weights, and so the same intervals, on every run.
  std::mt19937_64 draw(kResampleSeed);
  std::vector<double> weights(students);
  for (int r = 0; r < resamples; ++r) {
    std::fill(weights.begin(), weights.end(), 0.0);
    // Draws as many students as there are, with replacement; a student's weight is how many times
    // they were drawn, and an undrawn student weighs 0.
    for (std::size_t s = 0; s < students; ++s) weights[draw() % students] += 1;
    // One draw of students for all three, so that they compare pair by pair.
    for (std::size_t k = 0; k < kPredictors; ++k) {
      const predictionMetrics m = sets[k].measure(weights);
      logLoss[k].push_back(m.logLoss);
      rmse[k].push_back(m.rmse);
      // A draw without both outcomes has no AUC, so the AUC list can hold fewer than `resamples`
      // values.
      if (m.auc) auc[k].push_back(*m.auc);
    }
  }
  // A weight of 1 each gives the figures of the full data, as measure computes them without
  // weights.
  const std::vector<double> once(students, 1.0);
  for (std::size_t k = 0; k < kPredictors; ++k) {
    predictorScore& score = result.scores[k];
    score.metrics = sets[k].measure(once);
    // With no resamples the intervals keep their zero defaults and auc stays empty.
    if (resamples <= 0) continue;
    score.logLoss = percentiles(logLoss[k]);
    score.rmse = percentiles(rmse[k]);
    if (!auc[k].empty()) score.auc = percentiles(auc[k]);
  }
  return result;
}

namespace {

// "0.612 (0.590-0.634)", 19 columns; "-" padded to them without a value.
std::string withInterval(std::optional<double> value,
                         std::optional<interval> range) {
  std::string text = value ? format("%.3f", *value) : "-";
  if (value && range) text += format(" (%.3f-%.3f)", range->low, range->high);
  // Pads to 19 columns without cutting; "9.210 (0.500-9.300)" fills them exactly.
  text.resize(std::max<std::size_t>(text.size(), 19), ' ');
  return text;
}

}  // namespace

void writeEvaluation(const evaluation& result,
                     const std::vector<std::string>& records,
                     std::string_view span,
                     const std::vector<std::string>& checks,
                     std::ostream& out) {
  // `span` follows the attempt count directly, so it carries its own leading ", ".
  out << wrapped("Quorvel evaluation: " +
                     plural(static_cast<long long>(result.students), "student",
                            "students") +
                     ", " +
                     plural(static_cast<long long>(result.attempts),
                            "settled attempt", "settled attempts") +
                     std::string(span),
                 "", "  ");
  std::string names;
  for (const std::string& record : records)
    names += (names.empty() ? "" : ", ") + record;
  out << wrapped(names, records.size() == 1 ? "Record: " : "Records: ", "  ");
  for (const std::string& line : checks) out << wrapped(line, "", "  ");
  out << "Students in " << kFolds << " folds by name; 95% intervals from "
      << result.resamples << " resamples of students\n\n";
  std::string heading = "predictor";
  for (const std::string_view metric : {"log loss", "RMSE", "AUC"}) {
    // The first metric starts at column 15; each later one starts 2 columns after the 19 of the
    // one before, so RMSE lands at 36 and AUC at 57.
    heading.resize(heading.size() < 15 ? 15 : heading.size() + 2, ' ');
    heading += metric;
    heading.resize(heading.size() + 19 - metric.size(), ' ');
  }
  while (heading.back() == ' ') heading.pop_back();
  out << heading << '\n';
  for (std::size_t k = 0; k < kPredictors; ++k) {
    const predictorScore& score = result.scores[k];
    std::string line(predictorName(static_cast<predictor>(k)));
    // Pads the name to 15 columns so that the values line up under the heading.
    line.resize(15, ' ');
    line += withInterval(score.metrics.logLoss, score.logLoss) + "  " +
            withInterval(score.metrics.rmse, score.rmse) + "  " +
            withInterval(score.metrics.auc, score.auc);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
}

}  // namespace quorvel
