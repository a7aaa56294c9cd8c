// The Elo model of practice: an ability per student and kind of substance,
// a difficulty per item (a question on a kind of a bank), and the chance
// that the student answers the item correctly:
//   P = c + (1 - c) * sigma(ability - difficulty),
// c being 1 / the question's number of options, what a guess scores. Both
// move after each settled attempt by K(n) = 4 / (1 + 0.05 n) times the
// surprise, n counting the earlier attempts of that ability or that item.

#ifndef QUORVEL_ADAPTIVE_ELO_H_
#define QUORVEL_ADAPTIVE_ELO_H_

#include <cstddef>
#include <map>
#include <string>
#include <tuple>

namespace quorvel {

// An item: one question on one kind of one bank.
struct itemKey {
  std::string bank;  // the bank's SHA-256
  std::string kind;  // the kind's id
  unsigned question = 0;
  auto operator<=>(const itemKey&) const = default;
};

// A student's ability on one kind of one bank.
struct abilityKey {
  std::string student;
  std::string bank;
  std::string kind;
  auto operator<=>(const abilityKey&) const = default;
};

// How fast a value moves after its n-th attempt: 4 / (1 + 0.05 n).
double stepSize(long long n);

// An ability or a difficulty, and the attempts that have moved it.
struct eloLevel {
  double level = 0;
  long long attempts = 0;
};

// P for `ability` against `difficulty` on a question of `options` options.
double chanceCorrect(double ability, double difficulty, std::size_t options);

// Moves `ability` and `item` after one settled attempt, each by its own
// step times the surprise, and counts the attempt in both.
void updateLevels(eloLevel& ability, eloLevel& item, std::size_t options,
                  bool correct);

// Moves `ability` alone, as updateLevels does, against `difficulty`.
void updateAbilityLevel(eloLevel& ability, double difficulty,
                        std::size_t options, bool correct);

// The difficulty at which a guesser's chance `chance` and an ability of 0
// give the success rate `facility`: the inverse of P. The rate is kept
// between chance + 1% and 99% of what is left, so that every facility
// gives a finite difficulty.
double difficultyFor(double facility, double chance);

// difficultyFor the facility of `correct` right answers in `attempts` (1 or
// more) to a question of `options` options: where an item starts.
double difficultyFromCounts(long long correct, long long attempts,
                            std::size_t options);

// The model keyed by name, for records of many students and banks.
class eloModel {
 public:
  // The chance that `student` answers `item`, a question of `options`
  // options, correctly. Values never set are 0.
  double predict(const abilityKey& ability, const itemKey& item,
                 std::size_t options) const;

  // Moves the ability and the difficulty after one settled attempt.
  void update(const abilityKey& ability, const itemKey& item,
              std::size_t options, bool correct);

  // Moves the ability alone, as update does, and leaves the item's
  // difficulty and its count as they are: a student predicted against
  // difficulties fitted on other students.
  void updateAbility(const abilityKey& ability, const itemKey& item,
                     std::size_t options, bool correct);

  // An item's starting difficulty and the attempts it stands for.
  void setDifficulty(const itemKey& item, double difficulty,
                     long long attempts);

  double ability(const abilityKey& key) const;
  double difficulty(const itemKey& key) const;

 private:
  std::map<abilityKey, eloLevel> abilities_;
  std::map<itemKey, eloLevel> items_;
};

}  // namespace quorvel

#endif  // QUORVEL_ADAPTIVE_ELO_H_
