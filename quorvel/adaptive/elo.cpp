#include "quorvel/adaptive/elo.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {

double sigma(double x) { return 1 / (1 + std::exp(-x)); }

}  // namespace

double stepSize(long long n) { return 4 / (1 + 0.05 * static_cast<double>(n)); }

double difficultyFor(double facility, double chance) {
  // The share of what lies above chance: sigma(-d).
  const double above =
      std::clamp((facility - chance) / (1 - chance), 0.01, 0.99);
  return std::log((1 - above) / above);
}

double eloModel::predict(const abilityKey& ability, const itemKey& item,
                         std::size_t options) const {
  const double chance = 1 / static_cast<double>(options);
  return chance +
         (1 - chance) * sigma(this->ability(ability) - difficulty(item));
}

void eloModel::update(const abilityKey& ability, const itemKey& item,
                      std::size_t options, bool correct) {
  const double surprise =
      (correct ? 1.0 : 0.0) - predict(ability, item, options);
  value& student = abilities_[ability];
  value& question = items_[item];
  student.level += stepSize(student.attempts) * surprise;
  question.level -= stepSize(question.attempts) * surprise;
  ++student.attempts;
  ++question.attempts;
}

void eloModel::updateAbility(const abilityKey& ability, const itemKey& item,
                             std::size_t options, bool correct) {
  const double surprise =
      (correct ? 1.0 : 0.0) - predict(ability, item, options);
  value& student = abilities_[ability];
  student.level += stepSize(student.attempts) * surprise;
  ++student.attempts;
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
