/*
 * Holds the built-in content: twelve questions and six profiles kept as globals. InitQuestions
 * fills them from two constant tables, kBank with one row per question id and kAnswers with one
 * column per profile. builtInBank runs InitQuestions once and copies the result into a bank, so
 * later edits to the globals do not reach it. kProfiles refers to the globals instead of copying
 * them, and profileNamed and questionInWords look things up in these records.
 */
#include "quorvel/knowledge/content.h"

namespace quorvel {

// Each entry stays an empty question until InitQuestions runs.
std::array<question, kQuestionCount> questionBank;

bonding Ionic;
bonding Covalent_Network;
bonding Metallic;
bonding Dipole_Dipole;
bonding Hydrogen_Bonding;
bonding Dispersion;

// Holds references, so it shows the globals as InitQuestions last left them.
const std::array<namedProfile, 6> kProfiles = {{
    {Ionic, "Ionic", "an ionic compound"},
    {Covalent_Network, "Covalent_Network", "a covalent network solid"},
    {Metallic, "Metallic", "a metal"},
    {Dipole_Dipole, "Dipole_Dipole",
     "a molecular substance with dipole-dipole attraction"},
    {Hydrogen_Bonding, "Hydrogen_Bonding",
     "a molecular substance with hydrogen bonding"},
    {Dispersion, "Dispersion", "a molecular substance with dispersion forces"},
}};

namespace {

// Marks an unused option slot, or a question a profile does not list.
constexpr answer none = noanswer;

// A source row with three fixed slots; the unused ones hold none and are dropped when the question
// is filled.
struct questionRow {
  const char* info;
  const char* text;
  answer options[3];  // in display order; unused slots are `none`
  flag rule;
};

// Row k is question id k.
const questionRow kBank[kQuestionCount] = {
    {"Primary bonding type:",
     "Which kind of primary bonding does it have?",
     {ionic, covalent, metallic},
     NOT_JUST_HIGH_SOLID_BRITTLE_CONTINUOUS_NOTAPPLICABLE},
    {"Secondary forces:",
     "Which kind of secondary forces does it have?",
     {dispersion, hydrogen_bonding, not_applicable},
     ONLY_IF_STATE_OR_POLARITY_GIVEN},
    {"Secondary forces:",
     "Which kind of secondary forces does it have?",
     {dispersion, dipole_dipole, not_applicable},
     ONLY_IF_POLARITY_GIVEN},
    {"Made of:",
     "Which elements is it most likely to be made of?",
     {only_nonmetals, nonmetals_and_metals, only_metals},
     NOT_JUST_HIGH_SOLID_BRITTLE_CONTINUOUS_NOTAPPLICABLE},
    {"Melting/boiling point:",
     "How high is its melting/boiling point likely to be?",
     {high, low, none},
     NOT_JUST_COVALENT_MALLEABLE},
    {"State at room temperature:",
     "Which state is it most likely to be at room temperature?",
     {solid, liquid, none},
     NOT_JUST_MALLEABLE_BRITTLE},
    {"State at room temperature:",
     "Which state is it most likely to be at room temperature?",
     {liquid, gas, none},
     ONLY_IF_SECONDARY_GIVEN},
    {"State at room temperature:",
     "Which state is it most likely to be at room temperature?",
     {solid, gas, none},
     NOT_JUST_MALLEABLE_BRITTLE},
    {"Is:",
     "Is it more likely to be malleable or brittle?",
     {malleable, brittle, none},
     NOT_JUST_COVALENT_HIGH_SOLID_CONTINUOUS_NOTAPPLICABLE},
    {"Conducts electricity:",
     "Will it conduct electricity?",
     {always, never, not_solid},
     NOT_JUST_HIGH_SOLID_BRITTLE_CONTINUOUS_NOTAPPLICABLE},
    {"Has polar molecules:",
     "Are its molecules polar?",
     {yes, no, none},
     ONLY_IF_SECONDARY_GIVEN},
    {"Structure:",
     "Which structure is it more likely to have?",
     {continuous, molecular, none},
     NOT_JUST_COVALENT},
};

// Row k gives each profile's answer to question id k, in the column order of
// `columns` in InitQuestions; `none` where the profile does not list the
// question.
const answer kAnswers[kQuestionCount][6] = {
    // Ionic               Covalent_Network  Metallic
    // Dipole_Dipole       Hydrogen_Bonding  Dispersion
    {ionic, covalent, metallic, covalent, covalent, covalent},
    {none, none, none, none, hydrogen_bonding, dispersion},
    {not_applicable, not_applicable, not_applicable, dipole_dipole, none,
     dispersion},
    {nonmetals_and_metals, only_nonmetals, only_metals, only_nonmetals,
     only_nonmetals, only_nonmetals},
    {high, high, high, low, low, low},
    {solid, solid, solid, liquid, liquid, none},
    {none, none, none, none, liquid, gas},
    {solid, solid, solid, gas, none, gas},
    {brittle, brittle, malleable, none, none, none},
    {not_solid, never, always, never, never, never},
    {none, none, none, yes, yes, no},
    {continuous, continuous, continuous, molecular, molecular, molecular},
};

}  // namespace

// The address test skips the question itself, so options are added only when another question has
// the same sentence. Id 0's text is unique and prints alone. Ids 5, 6 and 7 share one text, so id
// 5 gives "... at room temperature? (solid / liquid)".
std::string questionInWords(const bank& content, unsigned id) {
  const question& asked = content.questions.at(id);
  for (const question& other : content.questions) {
    if (&other != &asked && other.text == asked.text)
      return textWithOptions(content, asked);
  }
  return std::string(asked.text);
}

void InitQuestions() {
  for (unsigned id = 0; id < kQuestionCount; ++id) {
    const questionRow& row = kBank[id];
    question& entry = questionBank.at(id);
    // Starting from an empty question keeps a repeated call from appending the options a second
    // time.
    entry = question{};
    entry.text = row.text;
    for (answer option : row.options) {
      // Id 4's row {high, low, none} gives two options.
      if (option != none) entry.options.push_back(option);
    }
    entry.rule = row.rule;
    entry.info = row.info;
  }
  // The column order of kAnswers, which is also the order of filling.
  bonding* const columns[6] = {&Ionic,         &Covalent_Network, &Metallic,
                               &Dipole_Dipole, &Hydrogen_Bonding, &Dispersion};
  for (unsigned p = 0; p < 6; ++p) {
    bonding& profile = *columns[p];
    // Reset for the same reason, so a second call does not list each id twice.
    profile = bonding{};
    for (unsigned id = 0; id < kQuestionCount; ++id) {
      // Adding in id order makes positions follow ids: Ionic lists 0, 2, 3, 4, 5, 7, 8, 9 and 11.
      if (kAnswers[id][p] != none) profile.add(id, kAnswers[id][p]);
    }
  }
}

// An exact, case-sensitive match over the six names: "covalent_network" gives nullopt.
std::optional<unsigned> profileNamed(std::string_view name) {
  for (unsigned index = 0; index < kProfiles.size(); ++index) {
    if (kProfiles[index].name == name) return index;
  }
  return std::nullopt;
}

const bank& builtInBank() {
  // A function-local static, built on the first call only; the language makes concurrent first
  // calls wait for that one build.
  static const bank classic = [] {
    InitQuestions();
    bank made;
    made.name = "classic";
    made.title = "Year 11 chemical bonding";
    made.questions.assign(questionBank.begin(), questionBank.end());
    for (const namedProfile& entry : kProfiles)
      made.kinds.push_back({entry.name, entry.kind, entry.profile, {}});
    // kProfiles is in declaration order, where Covalent_Network precedes
    // Metallic; the draw takes them the other way round, and gives both of
    // its last outcomes to Dispersion.
    made.drawOrder = {0, 2, 1, 3, 4, 5, 5};
    // Texts for 0 through 24 come from the free answerText, so noanswer stores "<error>".
    // bank::answerText gives that same text for values past the end.
    for (int value = ionic; value <= noanswer; ++value)
      made.answerTexts.push_back(answerText(static_cast<answer>(value)));
    made.rules = true;
    // Runs only after the questions and kinds are filled; here it maps ids 6 and 7 to 5 and id 2
    // to 1.
    made.index();
    return made;
  }();
  return classic;
}

}  // namespace quorvel
