#include "quorvel/adaptive/practice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

#include "quorvel/bank/shelf.h"
#include "quorvel/turn/eligibility.h"

namespace quorvel {
namespace {

class PracticeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    proven_ = new provenBank(
        loadBank(std::string(QUORVEL_SOURCE_DIR) + "/banks/bonding.toml"));
    ASSERT_TRUE(proven_->loaded);
  }
  static void TearDownTestSuite() { delete proven_; }

  static const bank& bonding() { return proven_->loaded->content; }
  static unsigned kindNamed(std::string_view id) {
    for (unsigned k = 0; k < bonding().kinds.size(); ++k)
      if (bonding().kinds[k].id == id) return k;
    ADD_FAILURE() << id;
    return 0;
  }
  // Twelve wrong answers at each question of the metal, twelve right ones
  // at each of every other kind's.
  static practiceHistory weakAtMetals() {
    practiceHistory history;
    for (const bankKind& kind : bonding().kinds) {
      for (unsigned id : kind.profile.questions)
        for (int k = 0; k < 12; ++k)
          history.own.push_back(
              {std::string(kind.id), id, kind.id != "Metallic", 0});
    }
    return history;
  }

  static provenBank* proven_;
};
provenBank* PracticeTest::proven_ = nullptr;

drawSource seeded(std::mt19937& generator) {
  return [&generator](unsigned n) {
    return scaledDraw(generator() % (kRawMax + 1), n);
  };
}

// The weakest kind is drawn most; the weights are a softmax at 0.1.
TEST_F(PracticeTest, TheWeakestKindWeighsMost) {
  const practicePlan plan(bonding(), weakAtMetals(), 0.75);
  const std::vector<double> weights = plan.kindWeights();
  ASSERT_EQ(bonding().kinds.size(), weights.size());
  EXPECT_NEAR(1, std::accumulate(weights.begin(), weights.end(), 0.0), 1e-12);
  const unsigned metal = kindNamed("Metallic");
  for (unsigned k = 0; k < weights.size(); ++k) {
    if (k != metal) {
      EXPECT_GT(weights[metal], weights[k]) << k;
    }
  }
  // Two kinds' weights differ by e per 0.1 of predicted success.
  const auto success = [&](unsigned kind) {
    double sum = 0;
    for (unsigned id : bonding().kinds[kind].profile.questions)
      sum += plan.predicted(kind, id);
    return sum /
           static_cast<double>(bonding().kinds[kind].profile.questions.size());
  };
  const unsigned ionic = kindNamed("Ionic");
  EXPECT_NEAR(std::exp((success(ionic) - success(metal)) / 0.1),
              weights[metal] / weights[ionic], 1e-9);
}

// Every turn asks a question its facts settle, and none of the settled
// questions left beside it is nearer the target.
TEST_F(PracticeTest, AsksTheSettledQuestionNearestTheTarget) {
  for (const double target : {0.5, 0.75, 0.9}) {
    practicePlan plan(bonding(), weakAtMetals(), target);
    std::mt19937 generator(3);
    const drawSource source = seeded(generator);
    for (int k = 0; k < 200; ++k) {
      turn t;
      plan.compose(t, source);
      ASSERT_TRUE(settled(bonding(), t.profile, t.facts, t.askedId));
      const double chosen =
          std::abs(plan.predicted(t.kind, t.askedId) - target);
      for (unsigned id : t.profile.questions) {
        bool shownLabel = false;
        for (unsigned fact : t.facts)
          shownLabel = shownLabel || bonding().shareLabel(fact, id);
        if (shownLabel || !settled(bonding(), t.profile, t.facts, id)) continue;
        EXPECT_LE(chosen, std::abs(plan.predicted(t.kind, id) - target) + 1e-12)
            << "target " << target << ": question " << id << " is nearer";
      }
      plan.learn(t, k % 4 != 0);
    }
  }
}

// The same seed and history give the same turns; --kinds keeps to its
// kinds.
TEST_F(PracticeTest, ReplaysExactlyAndKeepsToItsKinds) {
  const std::vector<unsigned> kinds = {kindNamed("Ionic"),
                                       kindNamed("HBond_Liquid")};
  std::vector<std::tuple<unsigned, unsigned, std::size_t>> first;
  for (int run = 0; run < 2; ++run) {
    practicePlan plan(bonding(), weakAtMetals(), 0.75, kinds);
    std::mt19937 generator(11);
    const drawSource source = seeded(generator);
    for (int k = 0; k < 50; ++k) {
      turn t;
      plan.compose(t, source);
      EXPECT_TRUE(t.kind == kinds[0] || t.kind == kinds[1]) << t.kind;
      const auto seen = std::make_tuple(t.kind, t.askedId, t.facts.size());
      if (run == 0) {
        first.push_back(seen);
      } else {
        EXPECT_EQ(first[static_cast<std::size_t>(k)], seen) << k;
      }
      plan.learn(t, k % 3 == 0);
    }
  }
}

// The class's attempts at an item stand for its earlier attempts: the
// student's first answer at it moves its difficulty by K(40), not K(0).
TEST_F(PracticeTest, TheClassesAttemptsSlowAnItemsDifficulty) {
  const unsigned ionic = kindNamed("Ionic");
  const unsigned id = bonding().kinds[ionic].profile.questions[0];
  practiceHistory history;
  history.others = {{"Ionic", id, 40, 30}};
  history.own = {{"Ionic", id, true, 0}};
  const practicePlan plan(bonding(), history, 0.75);
  const double chance =
      1.0 / static_cast<double>(bonding().questions[id].options.size());
  const double start = difficultyFor(0.75, chance);
  const auto sigma = [](double x) { return 1 / (1 + std::exp(-x)); };
  const double surprise = 1 - (chance + (1 - chance) * sigma(-start));
  const double ability = stepSize(0) * surprise;
  const double difficulty = start - stepSize(40) * surprise;
  EXPECT_NEAR(chance + (1 - chance) * sigma(ability - difficulty),
              plan.predicted(ionic, id), 1e-12);
}

// The plan's model, indexed by kind and question, is the Elo model keyed by
// name: the same class counts, own attempts and answers give every item
// the same prediction.
TEST_F(PracticeTest, PredictsAsTheModelKeyedByName) {
  practiceHistory history = weakAtMetals();
  const unsigned ionic = kindNamed("Ionic");
  const unsigned metal = kindNamed("Metallic");
  const idList& ionicListed = bonding().kinds[ionic].profile.questions;
  const idList& metalListed = bonding().kinds[metal].profile.questions;
  history.others = {{"Ionic", ionicListed[0], 40, 8},
                    {"Metallic", metalListed[1], 30, 27},
                    {"Metallic", metalListed[0], 20, 15}};
  practicePlan plan(bonding(), history, 0.75);
  eloModel named;
  const auto key = [&](unsigned kind, unsigned id) {
    return itemKey{"bank", std::string(bonding().kinds[kind].id), id};
  };
  const auto ability = [&](unsigned kind) {
    return abilityKey{"ada", "bank", std::string(bonding().kinds[kind].id)};
  };
  const auto options = [&](unsigned id) {
    return bonding().questions[id].options.size();
  };
  for (const itemCount& count : history.others) {
    const unsigned kind = kindNamed(count.substance);
    named.setDifficulty(
        key(kind, count.questionId),
        difficultyFor(static_cast<double>(count.correct) / count.attempts,
                      1.0 / static_cast<double>(options(count.questionId))),
        count.attempts);
  }
  for (const practiceAttempt& a : history.own) {
    const unsigned kind = kindNamed(a.kind);
    named.update(ability(kind), key(kind, a.question), options(a.question),
                 a.correct);
  }
  std::mt19937 generator(7);
  const drawSource source = seeded(generator);
  for (int k = 0; k < 60; ++k) {
    turn t;
    plan.compose(t, source);
    plan.learn(t, k % 3 != 0);
    named.update(ability(t.kind), key(t.kind, t.askedId), options(t.askedId),
                 k % 3 != 0);
  }
  for (unsigned kind = 0; kind < bonding().kinds.size(); ++kind) {
    for (unsigned id : bonding().kinds[kind].profile.questions) {
      EXPECT_EQ(named.predict(ability(kind), key(kind, id), options(id)),
                plan.predicted(kind, id))
          << bonding().kinds[kind].id << " " << id;
    }
  }
  // The kinds' weights follow those predictions after the answers too.
  const std::vector<double> weights = plan.kindWeights();
  const auto success = [&](unsigned kind) {
    const idList& listed = bonding().kinds[kind].profile.questions;
    double sum = 0;
    for (unsigned id : listed)
      sum += named.predict(ability(kind), key(kind, id), options(id));
    return sum / static_cast<double>(listed.size());
  };
  for (unsigned kind = 1; kind < weights.size(); ++kind) {
    EXPECT_NEAR(std::exp((success(0) - success(kind)) / kKindTemperature),
                weights[kind] / weights[0], 1e-9)
        << bonding().kinds[kind].id;
  }
}

// Wrong answers at a kind make it weigh more in the next draws.
TEST_F(PracticeTest, LearnsFromEachAnswer) {
  practicePlan plan(bonding(), {}, 0.75);
  const unsigned ionic = kindNamed("Ionic");
  const double before = plan.kindWeights()[ionic];
  std::mt19937 generator(5);
  const drawSource source = seeded(generator);
  for (int k = 0; k < 40; ++k) {
    turn t;
    plan.compose(t, source);
    plan.learn(t, t.kind != ionic);
  }
  EXPECT_GT(plan.kindWeights()[ionic], 2 * before);
}

// Difficulties start from the others' facility: an item most of the class
// gets wrong is predicted lower than one they get right.
TEST_F(PracticeTest, DifficultiesStartFromTheClass) {
  practiceHistory history;
  const unsigned ionic = kindNamed("Ionic");
  const unsigned hard = bonding().kinds[ionic].profile.questions[0];
  const unsigned easy = bonding().kinds[ionic].profile.questions[1];
  history.others = {{"Ionic", hard, 40, 8}, {"Ionic", easy, 40, 38}};
  const practicePlan plan(bonding(), history, 0.75);
  EXPECT_LT(plan.predicted(ionic, hard), plan.predicted(ionic, easy));
}

}  // namespace
}  // namespace quorvel
