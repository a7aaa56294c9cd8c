// The vocabulary of the quiz: every value a fact or an option can take, the
// eligibility rule a question carries, and the question record itself.

#ifndef QUORVEL_KNOWLEDGE_ANSWER_H_
#define QUORVEL_KNOWLEDGE_ANSWER_H_

#include <cstddef>
#include <iostream>
#include <string>
#include <string_view>

#include "quorvel/knowledge/fixed_list.h"

namespace quorvel {

// Values 0 to 24. The numbers are internal: never shown, never read.
enum answer : int {
  ionic,
  covalent,
  metallic,
  dispersion,
  dipole_dipole,
  hydrogen_bonding,
  not_applicable,
  only_nonmetals,
  only_metals,
  nonmetals_and_metals,
  high,
  low,
  solid,
  liquid,
  gas,
  malleable,
  brittle,
  always,
  never,
  not_solid,
  yes,
  no,
  continuous,
  molecular,
  noanswer,
};

// Eligibility rules, 0 to 8. What each demands of the shown facts lives with
// the turn composer.
enum flag : unsigned {
  NOTHING,
  ONLY_IF_STATE_OR_POLARITY_GIVEN,
  ONLY_IF_POLARITY_GIVEN,
  ONLY_IF_SECONDARY_GIVEN,
  NOT_JUST_HIGH_SOLID_BRITTLE_CONTINUOUS_NOTAPPLICABLE,
  NOT_JUST_COVALENT,
  NOT_JUST_COVALENT_HIGH_SOLID_CONTINUOUS_NOTAPPLICABLE,
  NOT_JUST_MALLEABLE_BRITTLE,
  NOT_JUST_COVALENT_MALLEABLE,
};

// The display text of `a`. Any value outside 0..23, noanswer included,
// displays as "<error>".
std::string_view answerText(answer a);

// Writes the display text of `a`, with nothing before or after it. The
// string forms append instead; the quiz builds a turn in one string and
// writes it at once.
void print(answer a, std::string& out);
void print(answer a, std::ostream& out = std::cout);

struct bank;

// A question offers at most nine options: a bank's bound, the built-in
// questions offer two or three.
constexpr std::size_t kMostOptions = 9;
using optionList = fixedList<answer, kMostOptions>;

// One question of the bank. A plain value: copying it copies every field and
// allocates nothing.
struct question {
  // The two texts are views. LIFETIME: the characters must outlive every
  // question that views them; the bank's texts are string literals, which
  // live for the whole run. A copy views the same characters, which nothing
  // ever changes, and assigning a copy's view leaves its source alone.
  std::string_view info;  // the fact label, e.g. "Made of:"
  std::string_view text;  // the question sentence
  optionList options;     // option n on screen is element n - 1
  flag rule = NOTHING;    // what the shown facts must be before it is asked

  // Equal when info, text, options and rule are all equal.
  bool operator==(const question& other) const = default;

  // Writes `text` and a line break, then each option as "n. <text>" and a
  // line break, numbered from 1, in the display texts of `content`, the
  // bank the question belongs to. Writes nothing of `info`.
  void printAndOptions(const bank& content, std::string& out) const;
};

// The display texts of `asked`'s options in display order, joined by " / ":
// "solid / liquid". `content` is the bank `asked` belongs to.
std::string joinedOptions(const bank& content, const question& asked);

// `asked`'s text followed by its options in parentheses: "Which state is it
// most likely to be at room temperature? (solid / liquid)".
std::string textWithOptions(const bank& content, const question& asked);

}  // namespace quorvel

#endif  // QUORVEL_KNOWLEDGE_ANSWER_H_
