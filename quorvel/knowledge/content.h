// The built-in content: the question bank and the six bonding profiles.
// Everything the quiz knows about chemistry is filled in here at start-up.

#ifndef QUORVEL_KNOWLEDGE_CONTENT_H_
#define QUORVEL_KNOWLEDGE_CONTENT_H_

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quorvel/knowledge/answer.h"
#include "quorvel/knowledge/bank.h"
#include "quorvel/knowledge/bonding.h"

namespace quorvel {

constexpr unsigned kQuestionCount = 12;

// The question bank; a question id indexes it.
extern std::array<question, kQuestionCount> questionBank;

// The bank's question ids, by what each asks. Ids that share a label differ
// in their options, given after the label.
constexpr unsigned kPrimaryBonding = 0;
constexpr unsigned kSecondaryForcesHydrogen = 1;  // dispersion, hydrogen, none
constexpr unsigned kSecondaryForcesDipole = 2;    // dispersion, dipole, none
constexpr unsigned kMadeOf = 3;
constexpr unsigned kMeltingPoint = 4;
constexpr unsigned kStateSolidLiquid = 5;
constexpr unsigned kStateLiquidGas = 6;
constexpr unsigned kStateSolidGas = 7;
constexpr unsigned kMalleableOrBrittle = 8;
constexpr unsigned kConducts = 9;
constexpr unsigned kPolarMolecules = 10;
constexpr unsigned kStructure = 11;

// The exclusion groups: ids that share a fact label ("Secondary forces:",
// "State at room temperature:"). A turn shows at most one id of a group, and
// asks none of it once one is shown.
inline constexpr std::array<unsigned, 2> kSecondaryForcesGroup = {
    kSecondaryForcesHydrogen, kSecondaryForcesDipole};
inline constexpr std::array<unsigned, 3> kStateGroup = {
    kStateSolidLiquid, kStateLiquidGas, kStateSolidGas};
inline constexpr std::span<const unsigned> kExclusionGroups[] = {
    kSecondaryForcesGroup, kStateGroup};

extern bonding Ionic;
extern bonding Covalent_Network;
extern bonding Metallic;
extern bonding Dipole_Dipole;
extern bonding Hydrogen_Bonding;
extern bonding Dispersion;

// Fills the bank and the six profiles with the built-in content. Each call
// starts from empty records, so a repeated call leaves the same content
// rather than doubling it. Call before anything reads the bank or a profile.
void InitQuestions();

// Question `id` of `content` in words for a reader who cannot see ids: its
// text, and, when another question asks the same text, its options after
// it, as in "Which state is it most likely to be at room temperature?
// (solid / liquid)". REQUIRES: id is a question id of `content`.
std::string questionInWords(const bank& content, unsigned id);

// The six profiles in the order they are declared and filled, with the names
// of their globals (the identifiers that records and reports store) and the
// kind of substance each stands for, in words ("a metal").
struct namedProfile {
  const bonding& profile;
  std::string_view name;
  std::string_view kind;
};
extern const std::array<namedProfile, 6> kProfiles;

// The index into kProfiles of the profile whose name is `name`, as records
// store it ("Covalent_Network"); nullopt for any other text.
std::optional<unsigned> profileNamed(std::string_view name);

// The built-in content as one bank, "classic": the bank and the six
// profiles as InitQuestions fills them, the kinds in kProfiles' order, the
// answers' display texts, the rules, and the draw of a profile: outcome 0
// Ionic, 1 Metallic, 2 Covalent_Network, 3 Dipole_Dipole, 4
// Hydrogen_Bonding, and 5 and 6 Dispersion. Made on the first call, which
// runs InitQuestions; lives for the whole run.
const bank& builtInBank();

// The exact text of the shipped bank file classic.toml, which reads as the
// built-in content: what the record keeps, under its SHA-256, as the bank
// of the sessions of the built-in content.
std::string_view classicBankText();

}  // namespace quorvel

#endif  // QUORVEL_KNOWLEDGE_CONTENT_H_
