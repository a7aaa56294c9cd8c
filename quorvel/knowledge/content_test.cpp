#include "quorvel/knowledge/content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>

namespace quorvel {
namespace {

class ContentTest : public ::testing::Test {
 protected:
  void SetUp() override { InitQuestions(); }

  const bank& classic = builtInBank();

  static bool lists(const bonding& b, unsigned id) {
    return std::count(b.questions.begin(), b.questions.end(), id) > 0;
  }
};

// Every bank entry as the quiz shows it: the label, then the question.
TEST_F(ContentTest, BankEntriesReadExactly) {
  const struct {
    unsigned id;
    const char* info;
    const char* display;
    flag rule;
  } cases[] = {
      {0, "Primary bonding type:",
       "Which kind of primary bonding does it have?\n1. ionic\n2. covalent\n"
       "3. metallic\n",
       NOT_JUST_HIGH_SOLID_BRITTLE_CONTINUOUS_NOTAPPLICABLE},
      {1, "Secondary forces:",
       "Which kind of secondary forces does it have?\n1. dispersion forces\n"
       "2. hydrogen bonding\n3. substance has primary bonding only\n",
       ONLY_IF_STATE_OR_POLARITY_GIVEN},
      {2, "Secondary forces:",
       "Which kind of secondary forces does it have?\n1. dispersion forces\n"
       "2. dipole-dipole attraction\n3. substance has primary bonding only\n",
       ONLY_IF_POLARITY_GIVEN},
      {3, "Made of:",
       "Which elements is it most likely to be made of?\n1. only nonmetals\n"
       "2. metals and nonmetals\n3. only metals\n",
       NOT_JUST_HIGH_SOLID_BRITTLE_CONTINUOUS_NOTAPPLICABLE},
      {4, "Melting/boiling point:",
       "How high is its melting/boiling point likely to be?\n1. high\n2. low\n",
       NOT_JUST_COVALENT_MALLEABLE},
      {5, "State at room temperature:",
       "Which state is it most likely to be at room temperature?\n1. solid\n"
       "2. liquid\n",
       NOT_JUST_MALLEABLE_BRITTLE},
      {6, "State at room temperature:",
       "Which state is it most likely to be at room temperature?\n1. liquid\n"
       "2. gas\n",
       ONLY_IF_SECONDARY_GIVEN},
      {7, "State at room temperature:",
       "Which state is it most likely to be at room temperature?\n1. solid\n"
       "2. gas\n",
       NOT_JUST_MALLEABLE_BRITTLE},
      {8, "Is:",
       "Is it more likely to be malleable or brittle?\n1. malleable\n"
       "2. brittle\n",
       NOT_JUST_COVALENT_HIGH_SOLID_CONTINUOUS_NOTAPPLICABLE},
      {9, "Conducts electricity:",
       "Will it conduct electricity?\n1. always\n2. never\n"
       "3. only when not in solid form\n",
       NOT_JUST_HIGH_SOLID_BRITTLE_CONTINUOUS_NOTAPPLICABLE},
      {10, "Has polar molecules:", "Are its molecules polar?\n1. yes\n2. no\n",
       ONLY_IF_SECONDARY_GIVEN},
      {11, "Structure:",
       "Which structure is it more likely to have?\n1. continuous\n"
       "2. molecular\n",
       NOT_JUST_COVALENT},
  };
  for (const auto& c : cases) {
    std::string out;
    questionBank.at(c.id).printAndOptions(classic, out);
    EXPECT_EQ(c.info, questionBank.at(c.id).info) << c.id;
    EXPECT_EQ(c.display, out) << c.id;
    EXPECT_EQ(c.rule, questionBank.at(c.id).rule) << c.id;
  }
}

TEST_F(ContentTest, ProfilesListTheirIdsInOrder) {
  const struct {
    const bonding& profile;
    idList ids;
  } cases[] = {
      {Ionic, {0, 2, 3, 4, 5, 7, 8, 9, 11}},
      {Covalent_Network, {0, 2, 3, 4, 5, 7, 8, 9, 11}},
      {Metallic, {0, 2, 3, 4, 5, 7, 8, 9, 11}},
      {Dipole_Dipole, {0, 2, 3, 4, 5, 7, 9, 10, 11}},
      {Hydrogen_Bonding, {0, 1, 3, 4, 5, 6, 9, 10, 11}},
      {Dispersion, {0, 1, 2, 3, 4, 6, 7, 9, 10, 11}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.ids, c.profile.questions);
    EXPECT_EQ(c.ids.size(), c.profile.answers.size());
  }
}

// One row per question id: each profile's answer, noanswer where it lists none.
TEST_F(ContentTest, ProfilesAnswerAsTheTableSays) {
  const answer _ = noanswer;
  const answer table[kQuestionCount][6] = {
      {ionic, covalent, metallic, covalent, covalent, covalent},
      {_, _, _, _, hydrogen_bonding, dispersion},
      {not_applicable, not_applicable, not_applicable, dipole_dipole, _,
       dispersion},
      {nonmetals_and_metals, only_nonmetals, only_metals, only_nonmetals,
       only_nonmetals, only_nonmetals},
      {high, high, high, low, low, low},
      {solid, solid, solid, liquid, liquid, _},
      {_, _, _, _, liquid, gas},
      {solid, solid, solid, gas, _, gas},
      {brittle, brittle, malleable, _, _, _},
      {not_solid, never, always, never, never, never},
      {_, _, _, yes, yes, no},
      {continuous, continuous, continuous, molecular, molecular, molecular},
  };
  for (unsigned id = 0; id < kQuestionCount; ++id) {
    for (unsigned p = 0; p < kProfiles.size(); ++p) {
      EXPECT_EQ(table[id][p], kProfiles[p].profile.getAnswer(id))
          << kProfiles[p].name << " id " << id;
    }
  }
}

TEST_F(ContentTest, InvariantsHold) {
  for (const namedProfile& named : kProfiles) {
    const bonding& b = named.profile;
    ASSERT_EQ(b.questions.size(), b.answers.size()) << named.name;
    const std::set<unsigned> distinct(b.questions.begin(), b.questions.end());
    EXPECT_EQ(b.questions.size(), distinct.size()) << named.name;
    for (unsigned id : {0u, 3u, 4u, 9u, 11u}) {
      EXPECT_TRUE(lists(b, id)) << named.name << " id " << id;
    }
    for (std::size_t k = 0; k < b.questions.size(); ++k) {
      const question& entry = questionBank.at(b.questions[k]);
      EXPECT_NE(
          entry.options.end(),
          std::find(entry.options.begin(), entry.options.end(), b.answers[k]))
          << named.name << " id " << b.questions[k];
      // Each listed entry grades its own answer correct, and only that one.
      for (unsigned i = 0; i < entry.options.size(); ++i) {
        EXPECT_EQ(entry.options[i] == b.answers[k],
                  b.isCorrect(classic, entry, i))
            << named.name << " id " << b.questions[k] << " option " << i;
      }
    }
  }
  for (unsigned a = 0; a < kQuestionCount; ++a) {
    EXPECT_NE(NOTHING, questionBank.at(a).rule) << a;
    for (answer option : questionBank.at(a).options)
      EXPECT_NE(noanswer, option) << a;
    for (unsigned b = a + 1; b < kQuestionCount; ++b) {
      EXPECT_FALSE(questionBank.at(a) == questionBank.at(b))
          << a << " and " << b;
    }
  }
}

TEST_F(ContentTest, InitQuestionsAgainLeavesTheSameContent) {
  InitQuestions();
  EXPECT_EQ(3u, questionBank.at(0).options.size());
  EXPECT_EQ(10u, Dispersion.questions.size());
  EXPECT_EQ(9u, Ionic.answers.size());
}

TEST_F(ContentTest, ProfileNamesFollowDeclarationOrder) {
  const char* names[] = {"Ionic",         "Covalent_Network", "Metallic",
                         "Dipole_Dipole", "Hydrogen_Bonding", "Dispersion"};
  const bonding* globals[] = {&Ionic,         &Covalent_Network, &Metallic,
                              &Dipole_Dipole, &Hydrogen_Bonding, &Dispersion};
  for (unsigned p = 0; p < kProfiles.size(); ++p) {
    EXPECT_EQ(names[p], kProfiles[p].name);
    EXPECT_EQ(globals[p], &kProfiles[p].profile);
  }
}

}  // namespace
}  // namespace quorvel
