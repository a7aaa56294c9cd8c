/*
 * Computes the Elo practice model: the chance of a right answer is the guess share plus a logistic
 * part of what remains, a difficulty can be derived back from an observed success rate, and each
 * settled attempt moves ability up and difficulty down by a shrinking step times the surprise. The
 * free functions work on bare eloLevel values. eloModel keeps them in two ordered maps and calls
 * those same functions. Reads of an unknown key give 0 without inserting, while updates insert
 * through operator[].
 */
#include "quorvel/adaptive/elo.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

double sigma(double x) { return 1 / (1 + std::exp(-x)); }

}  // namespace

// For non-negative n the step only shrinks: 4 at n = 0, 2 at n = 20, 4/6 at n = 100.
double stepSize(long long n) { return 4 / (1 + 0.05 * static_cast<double>(n)); }

// Example: facility 0.75 with chance 0.5 gives above = 0.25 / 0.5 = 0.5 and log(1) = 0; a facility
// at or below chance clamps to 0.01, giving log(99).
double difficultyFor(double facility, double chance) {
  // The share of what lies above chance: sigma(-d).
  const double above =
      std::clamp((facility - chance) / (1 - chance), 0.01, 0.99);
  return std::log((1 - above) / above);
}

double difficultyFromCounts(long long correct, long long attempts,
                            std::size_t options) {
  return difficultyFor(
      static_cast<double>(correct) / static_cast<double>(attempts),
      1 / static_cast<double>(options));
}

double chanceCorrect(double ability, double difficulty, std::size_t options) {
  const double chance = 1 / static_cast<double>(options);
  return chance + (1 - chance) * sigma(ability - difficulty);
}

void updateLevels(eloLevel& ability, eloLevel& item, std::size_t options,
                  bool correct) {
  // The surprise is positive on a right answer and negative on a wrong one, so ability and
  // difficulty move in opposite directions. Each steps by its own count, read before the
  // increments below.
  const double surprise =
      (correct ? 1.0 : 0.0) - chanceCorrect(ability.level, item.level, options);
  ability.level += stepSize(ability.attempts) * surprise;
  item.level -= stepSize(item.attempts) * surprise;
  ++ability.attempts;
  ++item.attempts;
}

void updateAbilityLevel(eloLevel& ability, double difficulty,
                        std::size_t options, bool correct) {
  const double surprise =
      (correct ? 1.0 : 0.0) - chanceCorrect(ability.level, difficulty, options);
  ability.level += stepSize(ability.attempts) * surprise;
  ++ability.attempts;
}

double eloModel::predict(const abilityKey& ability, const itemKey& item,
                         std::size_t options) const {
  return chanceCorrect(this->ability(ability), difficulty(item), options);
}

void eloModel::update(const abilityKey& ability, const itemKey& item,
                      std::size_t options, bool correct) {
  updateLevels(abilities_[ability], items_[item], options, correct);
}

void eloModel::updateAbility(const abilityKey& ability, const itemKey& item,
                             std::size_t options, bool correct) {
  // Read through find, so an item never set stays out of items_ and counts as difficulty 0.
  const double held = difficulty(item);
  updateAbilityLevel(abilities_[ability], held, options, correct);
}

void eloModel::setDifficulty(const itemKey& item, double difficulty,
                             long long attempts) {
  items_[item] = {difficulty, attempts};
}

double eloModel::ability(const abilityKey& key) const {
  const auto found = abilities_.find(key);
  return found != abilities_.end() ? found->second.level : 0;
}

double eloModel::difficulty(const itemKey& key) const {
  const auto found = items_.find(key);
  return found != items_.end() ? found->second.level : 0;
}

}  // namespace quorvel
