#include "tools/report/evaluate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace quorvel {
namespace {

// The published FNV-1a test vectors, and the folds they give: a name keeps
// its fold on every build.
TEST(EvaluateTest, FoldsComeFromTheNamesFnv1aHash) {
  EXPECT_EQ(0x811c9dc5u, fnv1a32(""));
  EXPECT_EQ(0xe40c292cu, fnv1a32("a"));
  EXPECT_EQ(0xbf9cf968u, fnv1a32("foobar"));
  const struct {
    const char* name;
    unsigned fold;
  } kCases[] = {{"", 1},    {"a", 0},   {"ben", 0}, {"dev", 1},
                {"gus", 2}, {"ada", 3}, {"max", 4}, {"student 3", 4}};
  for (const auto& row : kCases)
    EXPECT_EQ(row.fold, foldOf(row.name)) << row.name;
}

std::vector<prediction> predictions(
    std::initializer_list<std::pair<double, bool>> list) {
  std::vector<prediction> out;
  for (const auto& [chance, correct] : list)
    out.push_back({0, chance, correct});
  return out;
}

// Worked by hand: log loss -(ln .8 + ln .6 + ln .6 + ln .4) / 4, RMSE the
// root of (.04 + .16 + .16 + .36) / 4, AUC of the pairs (.8 > .4, .8 > .6,
// .6 > .4, .6 = .6 for half) 3.5 / 4.
TEST(EvaluateTest, MeasuresLogLossRmseAndAucWithTies) {
  const predictionMetrics m = measure(
      predictions({{0.8, true}, {0.4, false}, {0.6, true}, {0.6, false}}));
  EXPECT_NEAR(-(std::log(0.8) + 2 * std::log(0.6) + std::log(0.4)) / 4,
              m.logLoss, 1e-12);
  EXPECT_NEAR(std::sqrt(0.72 / 4), m.rmse, 1e-12);
  ASSERT_TRUE(m.auc);
  EXPECT_DOUBLE_EQ(0.875, *m.auc);

  const struct {
    std::vector<prediction> predictions;
    std::optional<double> auc;
  } kAucs[] = {
      // All tied: no better than a coin.
      {predictions({{0.7, true}, {0.7, false}, {0.7, false}}), 0.5},
      // Ranked the wrong way round.
      {predictions({{0.2, true}, {0.9, false}}), 0.0},
      {predictions({{0.9, true}, {0.2, false}, {0.2, false}}), 1.0},
      // One outcome only: no pair to rank.
      {predictions({{0.3, true}, {0.6, true}}), std::nullopt},
  };
  for (const auto& row : kAucs)
    EXPECT_EQ(row.auc, measure(row.predictions).auc) << row.predictions.size();
}

// A chance of 1 that fails costs log(10^4), not infinity; RMSE takes the
// chance as it is.
TEST(EvaluateTest, KeepsCertainChancesOffTheEnds) {
  const predictionMetrics m =
      measure(predictions({{1.0, false}, {0.0, false}}));
  EXPECT_NEAR((-std::log(kNearestCertain) - std::log(1 - kNearestCertain)) / 2,
              m.logLoss, 1e-12);
  EXPECT_NEAR(std::sqrt(0.5), m.rmse, 1e-12);
}

// A student drawn twice counts as their predictions twice over; one not
// drawn counts not at all.
TEST(EvaluateTest, WeightsEachStudentsPredictions) {
  const std::vector<prediction> two = {
      {0, 0.8, true}, {0, 0.4, false}, {1, 0.6, true}, {1, 0.6, false}};
  const predictionMetrics weighted = measure(two, {2, 1});
  const predictionMetrics repeated =
      measure({two[0], two[1], two[0], two[1], two[2], two[3]});
  EXPECT_NEAR(repeated.logLoss, weighted.logLoss, 1e-12);
  EXPECT_NEAR(repeated.rmse, weighted.rmse, 1e-12);
  EXPECT_NEAR(*repeated.auc, *weighted.auc, 1e-12);
  const predictionMetrics second = measure(two, {0, 1});
  EXPECT_EQ(0.5, second.auc);
  EXPECT_NEAR(-(std::log(0.6) + std::log(0.4)) / 2, second.logLoss, 1e-12);
}

settledAttempt attemptOf(const std::string& student, unsigned question,
                         std::size_t options, bool correct, std::time_t at) {
  return {{student, "bank", "Metallic"},
          {"bank", "Metallic", question},
          options,
          correct,
          at};
}

// ben, dev, gus, ada and max fall in folds 0 to 4. Each held-out attempt
// is predicted from the other four folds: their share correct, the item's
// facility among them (the share for an item they never saw), and the Elo
// model with each item's difficulty from that facility (0 for an item they
// never saw), the student's ability learning from each of the student's
// attempts.
TEST(EvaluateTest, PredictsEachFoldFromTheOthers) {
  const std::vector<settledAttempt> attempts = {
      attemptOf("ben", 1, 2, true, 10),  attemptOf("dev", 1, 2, false, 20),
      attemptOf("ada", 1, 2, true, 30),  attemptOf("gus", 2, 3, true, 40),
      attemptOf("ada", 2, 3, false, 50), attemptOf("max", 1, 2, true, 60),
      attemptOf("max", 3, 3, true, 70)};
  const crossValidation folded = crossValidate(attempts);
  EXPECT_EQ((std::vector<std::string>{"ada", "ben", "dev", "gus", "max"}),
            folded.students);
  const auto& average =
      folded.predictions[static_cast<std::size_t>(predictor::classAverage)];
  const auto& facility =
      folded.predictions[static_cast<std::size_t>(predictor::itemFacility)];
  const auto& elo =
      folded.predictions[static_cast<std::size_t>(predictor::elo)];
  ASSERT_EQ(attempts.size(), average.size());
  // ada's fold is fitted on ben, dev, gus and max: 4 of 5 right, question
  // 1 at 2 of 3 and question 2 at 1 of 1.
  EXPECT_EQ(0, average[2].student);
  EXPECT_DOUBLE_EQ(0.8, average[2].chance);
  EXPECT_DOUBLE_EQ(0.8, average[4].chance);
  EXPECT_DOUBLE_EQ(2.0 / 3, facility[2].chance);
  EXPECT_DOUBLE_EQ(1.0, facility[4].chance);
  // An ability of 0 against a difficulty from a facility predicts it; her
  // right answer moves her ability by K(0) times the surprise.
  EXPECT_NEAR(2.0 / 3, elo[2].chance, 1e-12);
  const double ada = stepSize(0) * (1 - elo[2].chance);
  EXPECT_NEAR(chanceCorrect(ada, difficultyFor(1.0, 1.0 / 3), 3), elo[4].chance,
              1e-12);
  EXPECT_FALSE(elo[4].correct);
  // max's fold: 3 of the other 5 right, and question 3 unseen.
  EXPECT_EQ(4, facility[6].student);
  EXPECT_DOUBLE_EQ(0.6, average[6].chance);
  EXPECT_DOUBLE_EQ(0.6, facility[6].chance);
  EXPECT_DOUBLE_EQ(2.0 / 3, facility[5].chance);
  EXPECT_NEAR(2.0 / 3, elo[5].chance, 1e-12);
  const double max = stepSize(0) * (1 - elo[5].chance);
  EXPECT_NEAR(chanceCorrect(max, 0, 3), elo[6].chance, 1e-12);
  // ben's first answer: question 1 at 2 of 3 among the others.
  EXPECT_NEAR(2.0 / 3, elo[0].chance, 1e-12);
}

// The difficulties hold while a fold's students are predicted: dev's
// second answer at the item ben got right is predicted with the same
// difficulty as the first, and his ability moved by K(0) then K(1).
TEST(EvaluateTest, HoldsTheDifficultiesWhileAFoldIsPredicted) {
  const std::vector<settledAttempt> attempts = {
      attemptOf("ben", 1, 2, true, 10), attemptOf("dev", 1, 2, false, 20),
      attemptOf("dev", 1, 2, false, 30), attemptOf("dev", 1, 2, true, 40)};
  const crossValidation folded = crossValidate(attempts);
  const auto& elo =
      folded.predictions[static_cast<std::size_t>(predictor::elo)];
  const double difficulty = difficultyFor(1.0, 0.5);
  EXPECT_NEAR(chanceCorrect(0, difficulty, 2), elo[1].chance, 1e-12);
  const double first = -stepSize(0) * elo[1].chance;
  EXPECT_NEAR(chanceCorrect(first, difficulty, 2), elo[2].chance, 1e-12);
  const double second = first - stepSize(1) * elo[2].chance;
  EXPECT_NEAR(chanceCorrect(second, difficulty, 2), elo[3].chance, 1e-12);
  // ben's fold is fitted on dev's 1 of 3.
  EXPECT_NEAR(chanceCorrect(0, difficultyFor(1.0 / 3, 0.5), 2), elo[0].chance,
              1e-12);
}

TEST(EvaluateTest, RefusesTooFewStudentsOrOneFold) {
  const struct {
    std::vector<std::string> students;
    std::string fault;
  } kCases[] = {
      {{"ben", "dev", "gus", "ada"},
       "--evaluate needs 5 students with settled attempts at least; the "
       "records have 4"},
      {{},
       "--evaluate needs 5 students with settled attempts at least; the "
       "records have 0"},
      {{"ada", "eve", "fay", "hal", "ivy", "jo"},
       "the 6 students with settled attempts all fall in one of the 5 "
       "folds, so none is left to fit the others on"},
  };
  for (const auto& row : kCases) {
    std::vector<settledAttempt> attempts;
    for (const std::string& student : row.students)
      attempts.push_back(attemptOf(student, 1, 2, true, 1));
    std::string fault;
    EXPECT_FALSE(evaluate(attempts, fault, 10)) << row.fault;
    EXPECT_EQ(row.fault, fault);
  }
}

// The same attempts give the same intervals, each holding its figure, and
// the figures are those of the cross-validation's predictions.
TEST(EvaluateTest, ResamplesStudentsReproducibly) {
  std::vector<settledAttempt> attempts;
  const char* const kStudents[] = {"ben", "dev", "gus", "ada",
                                   "max", "kim", "ned", "ola"};
  std::time_t at = 0;
  for (int round = 0; round < 6; ++round) {
    for (int s = 0; s < 8; ++s) {
      const unsigned question = 1 + static_cast<unsigned>(round % 3);
      attempts.push_back(attemptOf(kStudents[s], question, 2,
                                   (s + round) % 3 != 0 && s < 6, ++at));
    }
  }
  std::string fault;
  const std::optional<evaluation> first = evaluate(attempts, fault, 200);
  const std::optional<evaluation> second = evaluate(attempts, fault, 200);
  ASSERT_TRUE(first && second) << fault;
  EXPECT_EQ(8u, first->students);
  EXPECT_EQ(48u, first->attempts);
  for (std::size_t k = 0; k < kPredictors; ++k) {
    const predictorScore& a = first->scores[k];
    const predictorScore& b = second->scores[k];
    EXPECT_EQ(a.logLoss.low, b.logLoss.low);
    EXPECT_EQ(a.logLoss.high, b.logLoss.high);
    EXPECT_EQ(a.rmse.low, b.rmse.low);
    EXPECT_LE(a.logLoss.low, a.metrics.logLoss) << k;
    EXPECT_GE(a.logLoss.high, a.metrics.logLoss) << k;
    EXPECT_LE(a.rmse.low, a.metrics.rmse) << k;
    EXPECT_GE(a.rmse.high, a.metrics.rmse) << k;
    EXPECT_LT(a.logLoss.low, a.logLoss.high) << k;
  }
  const crossValidation folded = crossValidate(attempts);
  for (std::size_t k = 0; k < kPredictors; ++k) {
    const predictionMetrics direct = measure(folded.predictions[k]);
    EXPECT_DOUBLE_EQ(direct.logLoss, first->scores[k].metrics.logLoss) << k;
    EXPECT_DOUBLE_EQ(direct.rmse, first->scores[k].metrics.rmse) << k;
    EXPECT_EQ(direct.auc, first->scores[k].metrics.auc) << k;
  }
}

TEST(EvaluateTest, WritesOneLinePerPredictor) {
  evaluation result;
  result.students = 40;
  result.attempts = 4000;
  result.resamples = 1000;
  result.scores[0] = {
      {0.6123, 0.459, 0.5}, {0.59, 0.634}, {0.45, 0.468}, interval{0.5, 0.5}};
  result.scores[1] = {
      {0.58, 0.44, 0.6251}, {0.56, 0.6}, {0.43, 0.45}, interval{0.61, 0.64}};
  result.scores[2] = {
      {9.21, 0.3, std::nullopt}, {0.5, 9.3}, {0.2, 0.4}, std::nullopt};
  std::ostringstream out;
  writeEvaluation(result, {"class.db", "'b c.db'"},
                  ", answers since 2026-03-09", {"2 attempts were left out."},
                  out);
  EXPECT_EQ(
      "Quorvel evaluation: 40 students, 4000 settled attempts, answers since "
      "2026-03-09\n"
      "Records: class.db, 'b c.db'\n"
      "2 attempts were left out.\n"
      "Students in 5 folds by name; 95% intervals from 1000 resamples of "
      "students\n"
      "\n"
      "predictor      log loss             RMSE                 AUC\n"
      "class average  0.612 (0.590-0.634)  0.459 (0.450-0.468)  0.500 "
      "(0.500-0.500)\n"
      "item facility  0.580 (0.560-0.600)  0.440 (0.430-0.450)  0.625 "
      "(0.610-0.640)\n"
      "Elo model      9.210 (0.500-9.300)  0.300 (0.200-0.400)  -\n",
      out.str());
}

}  // namespace
}  // namespace quorvel
