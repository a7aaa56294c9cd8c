#include "quorvel/adaptive/elo.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvel {
namespace {

const abilityKey kAda{"ada", "bank", "Metallic"};
const itemKey kItem{"bank", "Metallic", 8};

// With nothing learnt, ability and difficulty are 0: half of what a guess
// leaves, above the guess.
TEST(EloModelTest, PredictsTheGuessPlusHalfOfWhatIsLeft) {
  const eloModel model;
  EXPECT_DOUBLE_EQ(0.5 + 0.5 * 0.5, model.predict(kAda, kItem, 2));
  EXPECT_DOUBLE_EQ(1.0 / 3 + 2.0 / 3 * 0.5, model.predict(kAda, kItem, 3));
}

// The first update moves both by K(0) = 4 times the surprise, the second
// by K(1) = 4 / 1.05 times it; the ability rises on a right answer as the
// difficulty falls.
TEST(EloModelTest, MovesAbilityAndDifficultyByTheStepTimesTheSurprise) {
  eloModel model;
  model.update(kAda, kItem, 2, true);
  const double surprise = 1 - 0.75;
  EXPECT_DOUBLE_EQ(4 * surprise, model.ability(kAda));
  EXPECT_DOUBLE_EQ(-4 * surprise, model.difficulty(kItem));
  const double before = model.predict(kAda, kItem, 2);
  model.update(kAda, kItem, 2, false);
  EXPECT_NEAR(4 * surprise - 4 / 1.05 * before, model.ability(kAda), 1e-12);
  EXPECT_NEAR(-4 * surprise + 4 / 1.05 * before, model.difficulty(kItem),
              1e-12);
  // Another kind's ability and another item are untouched.
  EXPECT_EQ(0, model.ability({"ada", "bank", "Ionic"}));
  EXPECT_EQ(0, model.difficulty({"bank", "Metallic", 9}));
}

// updateAbility moves the ability as update does, with its own count, and
// leaves the difficulty and the item's count where they were.
TEST(EloModelTest, UpdatingTheAbilityAloneHoldsTheDifficulty) {
  eloModel held, both;
  held.setDifficulty(kItem, 1, 30);
  both.setDifficulty(kItem, 1, 30);
  const double before = held.predict(kAda, kItem, 2);
  held.updateAbility(kAda, kItem, 2, false);
  both.update(kAda, kItem, 2, false);
  EXPECT_DOUBLE_EQ(-4 * before, held.ability(kAda));
  EXPECT_DOUBLE_EQ(both.ability(kAda), held.ability(kAda));
  EXPECT_EQ(1, held.difficulty(kItem));
  const double second = held.predict(kAda, kItem, 2);
  held.updateAbility(kAda, kItem, 2, true);
  EXPECT_NEAR(-4 * before + 4 / 1.05 * (1 - second), held.ability(kAda), 1e-12);
  // The item's count did not move: an update now steps it by K(30).
  const double surprise = 1 - held.predict(kAda, kItem, 2);
  held.update(kAda, kItem, 2, true);
  EXPECT_NEAR(1 - stepSize(30) * surprise, held.difficulty(kItem), 1e-12);
}

TEST(EloModelTest, StepsShrinkWithAttempts) {
  EXPECT_DOUBLE_EQ(4, stepSize(0));
  EXPECT_DOUBLE_EQ(2, stepSize(20));
  EXPECT_DOUBLE_EQ(4 / 6.0, stepSize(100));
}

// A difficulty from a facility predicts that facility for an ability of 0,
// within the bounds it is kept in.
TEST(EloModelTest, ADifficultyFromAFacilityPredictsIt) {
  for (const double chance : {1.0 / 2, 1.0 / 3}) {
    for (const double facility : {0.6, 0.75, 0.9}) {
      eloModel model;
      model.setDifficulty(kItem, difficultyFor(facility, chance), 12);
      const std::size_t options = chance == 0.5 ? 2 : 3;
      EXPECT_NEAR(facility, model.predict(kAda, kItem, options), 1e-12)
          << facility << " " << chance;
    }
  }
  // At or below chance, and at 1, the share is kept off the ends.
  EXPECT_NEAR(std::log(99.0), difficultyFor(0.2, 0.5), 1e-12);
  EXPECT_NEAR(-std::log(99.0), difficultyFor(1.0, 0.5), 1e-12);
}

}  // namespace
}  // namespace quorvel
