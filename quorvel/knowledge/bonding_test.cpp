/*
 * Grades the built-in profiles against the built-in bank. It covers option indexes in and out of
 * range, the printed correct answer, matching by whole-question content rather than by id,
 * repeated ids, empty profiles, and how add and copies behave.
 */
#include "quorvel/knowledge/bonding.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "quorvel/knowledge/content.h"

namespace quorvel {
namespace {

class BondingTest : public ::testing::Test {
 protected:
  // builtInBank already runs InitQuestions on its first call. Running it again here resets the
  // globals, so each test starts from the built-in content whatever an earlier test did.
  void SetUp() override { InitQuestions(); }

  std::string correctText(const bonding& b, const question& asked) const {
    std::string out;
    b.printCorrect(classic, asked, out);
    return out;
  }

  const bank& classic = builtInBank();
};

// Entry 7 offers only solid and gas, so index 2 is already out of range. Entry 9 offers three
// options, so Ionic's not_solid sits at index 2 and index 3 is one past the end.
TEST_F(BondingTest, GradesAnOptionIndexAgainstTheProfile) {
  const struct {
    const bonding& profile;
    const char* name;
    unsigned id;
    unsigned index;
    bool correct;
  } cases[] = {
      {Ionic, "Ionic", 0, 0, true},
      {Ionic, "Ionic", 0, 3, false},  // one past the last option
      {Ionic, "Ionic", 7, 0, true},
      {Ionic, "Ionic", 7, 1, false},
      {Ionic, "Ionic", 7, 2, false},
      {Ionic, "Ionic", 7, 4294967295u, false},
      {Ionic, "Ionic", 6, 0, false},  // not listed by Ionic
      {Ionic, "Ionic", 6, 1, false},
      {Ionic, "Ionic", 9, 2, true},
      {Metallic, "Metallic", 9, 0, true},
      {Covalent_Network, "Covalent_Network", 9, 1, true},
      {Hydrogen_Bonding, "Hydrogen_Bonding", 5, 1, true},
      {Hydrogen_Bonding, "Hydrogen_Bonding", 5, 0, false},
      {Hydrogen_Bonding, "Hydrogen_Bonding", 6, 0, true},
      {Hydrogen_Bonding, "Hydrogen_Bonding", 6, 1, false},
      {Dispersion, "Dispersion", 9, 1, true},
      {Dispersion, "Dispersion", 9, 3, false},
  };
  for (const auto& c : cases) {
    bonding profile = c.profile;
    EXPECT_EQ(c.correct,
              profile.isCorrect(classic, questionBank.at(c.id), c.index))
        << c.name << " entry " << c.id << " index " << c.index;
  }
}

TEST_F(BondingTest, PrintsTheAnswerOfTheMatchingEntry) {
  EXPECT_EQ("solid", correctText(Ionic, questionBank.at(7)));
  EXPECT_EQ("", correctText(Ionic, questionBank.at(6)));
  EXPECT_EQ("never", correctText(Dispersion, questionBank.at(9)));
  EXPECT_EQ("liquid", correctText(Hydrogen_Bonding, questionBank.at(6)));
}

// rebuilt equals entry 5 field for field, and there Dipole_Dipole answers liquid, at index 1. The
// swapped question matches no entry, since entry 6 pairs liquid with gas and carries another rule,
// so every grade fails and nothing prints.
TEST_F(BondingTest, GradesByContentNotById) {
  // Entries 5, 6 and 7 share their label and text; only options differ.
  const question rebuilt{
      "State at room temperature:",
      "Which state is it most likely to be at room temperature?",
      {solid, liquid},
      NOT_JUST_MALLEABLE_BRITTLE};
  EXPECT_TRUE(Dipole_Dipole.isCorrect(classic, rebuilt, 1));
  EXPECT_FALSE(Dipole_Dipole.isCorrect(classic, rebuilt, 0));
  EXPECT_EQ("liquid", correctText(Dipole_Dipole, rebuilt));

  question swapped = questionBank.at(5);
  std::swap(swapped.options[0], swapped.options[1]);
  EXPECT_FALSE(Dipole_Dipole.isCorrect(classic, swapped, 0));
  EXPECT_FALSE(Dipole_Dipole.isCorrect(classic, swapped, 1));
  EXPECT_EQ("", correctText(Dipole_Dipole, swapped));

  // Entry 7 asks the same sentence, with gas on offer: a different answer.
  EXPECT_TRUE(Dipole_Dipole.isCorrect(classic, questionBank.at(7), 1));
  EXPECT_EQ("gas", correctText(Dipole_Dipole, questionBank.at(7)));
}

// Id 12 is past the bank, but getAnswer searches only the profile's own list, so it gives noanswer
// rather than failing.
TEST_F(BondingTest, GetAnswerLooksUpTheId) {
  EXPECT_EQ(metallic, Metallic.getAnswer(0));
  EXPECT_EQ(molecular, Dipole_Dipole.getAnswer(11));
  EXPECT_EQ(noanswer, Ionic.getAnswer(1));
  EXPECT_EQ(noanswer, Ionic.getAnswer(12));
  EXPECT_EQ(noanswer, bonding{}.getAnswer(0));
}

// getAnswer takes the last position, isCorrect accepts any matching position, and printCorrect
// writes every match in order.
TEST_F(BondingTest, RepeatedIdUsesEveryPosition) {
  bonding twice;
  twice.add(5, solid);
  twice.add(5, liquid);
  EXPECT_EQ(liquid, twice.getAnswer(5));
  EXPECT_TRUE(twice.isCorrect(classic, questionBank.at(5), 0));
  EXPECT_TRUE(twice.isCorrect(classic, questionBank.at(5), 1));
  EXPECT_EQ("solidliquid", correctText(twice, questionBank.at(5)));
}

TEST_F(BondingTest, EmptyProfileGradesNothingAndPrintsNothing) {
  const bonding empty;
  for (unsigned id = 0; id < kQuestionCount; ++id) {
    // Index 3 is one past the largest built-in option count.
    for (unsigned index = 0; index < 4; ++index) {
      EXPECT_FALSE(empty.isCorrect(classic, questionBank.at(id), index))
          << id << " " << index;
    }
    EXPECT_EQ("", correctText(empty, questionBank.at(id))) << id;
  }
}

TEST_F(BondingTest, AddAppendsBothListsInOrder) {
  bonding b;
  b.add(3, only_metals);
  b.add(0, metallic);
  EXPECT_EQ((idList{3, 0}), b.questions);
  EXPECT_EQ((answerList{only_metals, metallic}), b.answers);
}

// With k % 12 the ids run 0..11 and then 0..3. The refused seventeenth add leaves both lists at
// 16, still parallel.
TEST_F(BondingTest, AddRefusesASeventeenthPair) {
  bonding full;
  // Sixteen pairs, a bank's bound: more than the built-in ids, so some repeat.
  for (unsigned k = 0; k < 16; ++k) full.add(k % kQuestionCount, yes);
  EXPECT_THROW(full.add(0, no), std::length_error);
  EXPECT_EQ(16u, full.questions.size());
  EXPECT_EQ(16u, full.answers.size());
}

// Ionic lists 9 ids and Dispersion 10: the cells other than none in their kAnswers columns.
TEST_F(BondingTest, CopySharesNothingWithTheGlobal) {
  bonding copy;
  copy = Ionic;
  copy.add(10, yes);
  copy.answers[0] = covalent;
  EXPECT_EQ(9u, Ionic.questions.size());
  EXPECT_EQ(9u, Ionic.answers.size());
  EXPECT_EQ(ionic, Ionic.getAnswer(0));

  bonding constructed(Dispersion);
  constructed.questions.clear();
  EXPECT_EQ(10u, Dispersion.questions.size());
}

}  // namespace
}  // namespace quorvel
