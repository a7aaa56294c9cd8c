#include "quorvel/turn/eligibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "quorvel/knowledge/content.h"

namespace quorvel {
namespace {

class EligibilityTest : public ::testing::Test {
 protected:
  void SetUp() override { InitQuestions(); }

  // Whether candidate `id` may be asked on b with `shown` as the facts.
  static bool accepts(const bonding& b, const factList& shown, unsigned id) {
    return eligible(b, shown, questionBank.at(id).rule);
  }

  const bank& classic = builtInBank();
};

TEST_F(EligibilityTest, RulesAcceptAndReject) {
  const struct {
    const char* profile;
    const bonding& b;
    factList shown;
    unsigned candidate;
    bool accepted;
  } cases[] = {
      // Rule 1: state 5 or 6, polarity 10, or a bonding that is not covalent.
      {"Hydrogen_Bonding", Hydrogen_Bonding, {0}, 1, false},
      {"Hydrogen_Bonding", Hydrogen_Bonding, {10}, 1, true},
      {"Hydrogen_Bonding", Hydrogen_Bonding, {5}, 1, true},
      {"Hydrogen_Bonding", Hydrogen_Bonding, {6}, 1, true},
      {"Dispersion", Dispersion, {7}, 1, false},
      {"Dispersion", Dispersion, {4, 6}, 1, true},
      // Rule 2: polarity 10, or a bonding that is not covalent.
      {"Metallic", Metallic, {0}, 2, true},
      {"Dipole_Dipole", Dipole_Dipole, {0}, 2, false},
      {"Dipole_Dipole", Dipole_Dipole, {10}, 2, true},
      {"Dipole_Dipole", Dipole_Dipole, {5}, 2, false},
      // Rule 3: secondary forces 1 or 2 shown.
      {"Dispersion", Dispersion, {2}, 10, true},
      {"Dispersion", Dispersion, {1}, 10, true},
      {"Dispersion", Dispersion, {0}, 10, false},
      {"Dispersion", Dispersion, {7}, 6, false},
      // Rule 4: not just high, solid, brittle, continuous, not_applicable.
      {"Ionic", Ionic, {2}, 0, false},
      {"Ionic", Ionic, {8, 4}, 0, false},
      {"Ionic", Ionic, {9}, 0, true},
      {"Ionic", Ionic, {4, 5, 11}, 3, false},
      {"Covalent_Network", Covalent_Network, {7, 9}, 3, true},
      {"Ionic", Ionic, {0}, 1, true},  // not covalent
      {"Hydrogen_Bonding", Hydrogen_Bonding, {4, 0}, 1, false},
      {"Metallic", Metallic, {4, 0}, 2, true},
      // Rule 5: rejected only for a lone covalent bonding fact.
      {"Dispersion", Dispersion, {0}, 11, false},
      {"Dispersion", Dispersion, {4, 0}, 11, true},  // more than one fact
      {"Dispersion", Dispersion, {0, 4}, 11, true},
      {"Dispersion", Dispersion, {4}, 11, true},
      {"Ionic", Ionic, {0}, 11, true},
      // Rule 6: not just covalent, high, solid, continuous, not_applicable.
      {"Covalent_Network", Covalent_Network, {0, 2}, 8, false},
      {"Covalent_Network", Covalent_Network, {0, 9}, 8, true},
      {"Metallic", Metallic, {0}, 8, true},
      // Rule 7: not just malleable, brittle.
      {"Ionic", Ionic, {8}, 5, false},
      {"Ionic", Ionic, {8, 4}, 5, true},
      {"Metallic", Metallic, {8}, 7, false},
      // Rule 8: not just covalent, malleable.
      {"Metallic", Metallic, {8}, 4, false},
      {"Covalent_Network", Covalent_Network, {0}, 4, false},
      {"Covalent_Network", Covalent_Network, {0, 9}, 4, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.accepted, accepts(c.b, c.shown, c.candidate))
        << c.profile << " candidate " << c.candidate << " after "
        << ::testing::PrintToString(c.shown);
  }
}

// The rules that test the shown answers reject a lone fact with any one
// answer of their set, and accept one outside it.
TEST_F(EligibilityTest, EachAnswerOfARuleSetTakesPart) {
  const struct {
    flag rule;
    std::vector<answer> set;
  } cases[] = {
      {NOT_JUST_HIGH_SOLID_BRITTLE_CONTINUOUS_NOTAPPLICABLE,
       {high, solid, brittle, continuous, not_applicable}},
      {NOT_JUST_COVALENT_HIGH_SOLID_CONTINUOUS_NOTAPPLICABLE,
       {covalent, high, solid, continuous, not_applicable}},
      {NOT_JUST_MALLEABLE_BRITTLE, {malleable, brittle}},
      {NOT_JUST_COVALENT_MALLEABLE, {covalent, malleable}},
  };
  for (const auto& c : cases) {
    for (int value = 0; value < noanswer; ++value) {
      const answer a = static_cast<answer>(value);
      bonding showing;
      showing.add(9, a);
      const bool inSet =
          std::find(c.set.begin(), c.set.end(), a) != c.set.end();
      EXPECT_EQ(!inSet, eligible(showing, {9}, c.rule))
          << "rule " << c.rule << " answer " << value;
    }
  }
}

// What the student sees decides: profiles fit by label and answer, and a
// candidate is settled when every fitting profile that lists it agrees.
TEST_F(EligibilityTest, SettledByTheShownFacts) {
  const struct {
    const char* profile;
    const bonding& b;
    factList shown;
    unsigned candidate;
    bool settled;
  } cases[] = {
      // Covalent alone: network solid or molecular substance.
      {"Covalent_Network", Covalent_Network, {0}, 5, false},
      {"Covalent_Network", Covalent_Network, {0}, 11, false},
      {"Covalent_Network", Covalent_Network, {0}, 3, true},
      {"Covalent_Network", Covalent_Network, {0}, 8, true},  // only it lists 8
      // Metals and nonmetals: only Ionic.
      {"Ionic", Ionic, {3}, 2, true},
      {"Ionic", Ionic, {3}, 0, true},
      // "State at room temperature: gas" from id 6 fits Dipole_Dipole through
      // id 7, which answers secondary forces (id 2) otherwise.
      {"Dispersion", Dispersion, {6}, 2, false},
      {"Dispersion", Dispersion, {6}, 1, true},  // Dipole_Dipole lacks id 1
      {"Dispersion", Dispersion, {7}, 2, false},
      {"Dispersion", Dispersion, {6, 10}, 2, true},  // polar: no
      // Two facts that only one profile shares.
      {"Metallic", Metallic, {0, 4}, 8, true},
      {"Dipole_Dipole", Dipole_Dipole, {10}, 11, true},
      {"Hydrogen_Bonding", Hydrogen_Bonding, {10}, 1, true},  // DD lacks 1
      {"Hydrogen_Bonding", Hydrogen_Bonding, {3}, 4, false},
      {"Dispersion", Dispersion, {0, 3, 9}, 4, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.settled, settled(classic, c.b, c.shown, c.candidate))
        << c.profile << " candidate " << c.candidate << " after "
        << ::testing::PrintToString(c.shown);
  }
}

TEST_F(EligibilityTest, FitsMatchesLabelsNotIds) {
  // gas, through id 7
  EXPECT_TRUE(fits(classic, Dipole_Dipole, linesOf(classic, Dispersion, {6})));
  EXPECT_FALSE(
      fits(classic, Hydrogen_Bonding, linesOf(classic, Dispersion, {6})));
  // liquid, through id 5
  EXPECT_TRUE(
      fits(classic, Dipole_Dipole, linesOf(classic, Hydrogen_Bonding, {6})));
  EXPECT_FALSE(
      fits(classic, Dispersion, linesOf(classic, Hydrogen_Bonding, {6})));
  EXPECT_TRUE(fits(classic, Ionic, linesOf(classic, Ionic, {4, 5, 11})));
  EXPECT_FALSE(fits(classic, Metallic, linesOf(classic, Ionic, {4, 5, 8})));

  // The answer alone is not enough: it must stand under the same label.
  bonding meltsSolid, solidState;
  meltsSolid.add(4, solid);  // "Melting/boiling point: solid"
  solidState.add(5, solid);  // "State at room temperature: solid"
  EXPECT_FALSE(fits(classic, solidState, linesOf(classic, meltsSolid, {4})));
  EXPECT_TRUE(fits(classic, solidState, linesOf(classic, solidState, {5})));
}

// The profiles that fit, and those of them that keep a question unsettled,
// named by their indexes into kProfiles.
TEST_F(EligibilityTest, FittingAndUnsettlingProfilesInProfileOrder) {
  const struct {
    const char* profile;
    const bonding& b;
    factList shown;
    unsigned candidate;
    profileIndexes fitting;
    profileIndexes unsettling;
  } cases[] = {
      // Solid, continuous, high: every profile of primary bonding alone, and
      // Ionic conducts otherwise than a metal, first of all.
      {"Metallic", Metallic, {5, 11, 4}, 9, {0, 1, 2}, {0, 1}},
      {"Ionic", Ionic, {7, 11, 4}, 9, {0, 1, 2}, {1, 2}},
      {"Covalent_Network", Covalent_Network, {0}, 5, {1, 3, 4, 5}, {3, 4}},
      {"Dispersion", Dispersion, {6}, 2, {3, 5}, {3}},
      {"Ionic", Ionic, {0}, 2, {0}, {}},
      {"Dispersion", Dispersion, {0, 3, 9}, 4, {1, 3, 4, 5}, {1}},
  };
  for (const auto& c : cases) {
    const profileIndexes fitting =
        fittingProfiles(classic, linesOf(classic, c.b, c.shown));
    EXPECT_EQ(c.fitting, fitting)
        << c.profile << " after " << ::testing::PrintToString(c.shown);
    EXPECT_EQ(c.unsettling,
              unsettlingProfiles(classic, c.b, c.shown, c.candidate))
        << c.profile << " candidate " << c.candidate << " after "
        << ::testing::PrintToString(c.shown);
    EXPECT_EQ(c.unsettling.empty(), settled(classic, c.b, fitting, c.candidate))
        << c.profile << " candidate " << c.candidate;
  }
}

TEST_F(EligibilityTest, LinesAreWhatTheStudentSees) {
  const factLines lines = linesOf(classic, Dispersion, {6, 2, 0});
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("State at room temperature:", lines[0].label);
  EXPECT_EQ(gas, lines[0].shown);
  std::string joined = "[";
  appendLines(classic, lines, " | ", joined);
  EXPECT_EQ(
      "[State at room temperature: gas | Secondary forces: dispersion forces "
      "| Primary bonding type: covalent",
      joined);
  std::string none;
  appendLines(classic, {}, "\n", none);
  EXPECT_EQ("", none);
}

// A dealt turn's text read back into lines, and, once its kind is known,
// into that kind's ids: the inverse of appendLines and linesOf.
TEST_F(EligibilityTest, LinesAndFactsReadBackFromTheirText) {
  const factList shown = {6, 2, 0};
  const factLines lines = linesOf(classic, Dispersion, shown);
  std::string text;
  appendLines(classic, lines, "\n", text);
  const std::optional<factLines> read = linesFromText(classic, text);
  ASSERT_TRUE(read);
  EXPECT_TRUE(std::equal(lines.begin(), lines.end(), read->begin(), read->end(),
                         [](const factLine& a, const factLine& b) {
                           return a.label == b.label && a.shown == b.shown;
                         }));
  // Ids that share a label and an answer stand in for one another: the
  // first the kind lists is taken, and shows the same lines.
  const std::optional<factList> facts =
      factsShowing(classic, Dispersion, *read);
  ASSERT_TRUE(facts);
  EXPECT_EQ((factList{6, 1, 0}), *facts);
  std::string again;
  appendLines(classic, linesOf(classic, Dispersion, *facts), "\n", again);
  EXPECT_EQ(text, again);
  // A kind that does not show the lines has no facts for them.
  EXPECT_FALSE(factsShowing(classic, Metallic, *read));
  // Text that no turn shows.
  for (const char* bad :
       {"", "State at room temperature: plasma", "Colour: blue",
        "State at room temperature:gas", "State at room temperature: gas\n",
        "Primary bonding type: covalent\nPrimary bonding type: covalent\n"
        "Primary bonding type: covalent\nPrimary bonding type: covalent"})
    EXPECT_FALSE(linesFromText(classic, bad)) << bad;
  // One line twice: the kind lists its id once.
  const std::optional<factLines> twice = linesFromText(
      classic,
      "Primary bonding type: covalent\nPrimary bonding type: covalent");
  ASSERT_TRUE(twice);
  EXPECT_FALSE(factsShowing(classic, Dispersion, *twice));
}

TEST_F(EligibilityTest, AnswersUnderALabelByIdWithoutRepeats) {
  EXPECT_EQ((labelAnswers{liquid, gas}),
            answersUnder(classic, Dipole_Dipole, "State at room temperature:"));
  EXPECT_EQ((labelAnswers{gas}),
            answersUnder(classic, Dispersion, "State at room temperature:"));
  EXPECT_EQ((labelAnswers{}),
            answersUnder(classic, Ionic, "Has polar molecules:"));
  bonding reversed;
  reversed.add(7, gas);
  reversed.add(5, solid);
  EXPECT_EQ((labelAnswers{solid, gas}),
            answersUnder(classic, reversed, "State at room temperature:"));
}

// What whyNotAnswer hands the console; the console's tests pin the words.
TEST_F(EligibilityTest, WhyNotGroupsTheKindsRuledOutAlike) {
  // Ionic showing it conducts only when not solid, asked its bonding: every
  // covalent kind conducts never instead.
  const whyNot covalentKinds = whyNotAnswer(classic, 0, {9}, 0, covalent);
  EXPECT_TRUE(covalentKinds.anyKind);
  ASSERT_EQ(1u, covalentKinds.groups.size());
  EXPECT_EQ((profileIndexes{1, 3, 4, 5}), covalentKinds.groups[0].kinds);
  EXPECT_EQ("Conducts electricity:", covalentKinds.groups[0].label);
  EXPECT_EQ((labelAnswers{never}), covalentKinds.groups[0].instead);

  // The drawn kind itself is never among them, nor is one that fits.
  const whyNot solidKinds = whyNotAnswer(classic, 1, {0}, 5, liquid);
  EXPECT_TRUE(solidKinds.anyKind);
  EXPECT_TRUE(solidKinds.groups.empty());
  EXPECT_FALSE(whyNotAnswer(classic, 0, {4}, 0, yes).anyKind);
  // Only the drawn kind itself gives ionic bonding: no other kind does.
  EXPECT_FALSE(whyNotAnswer(classic, 0, {4}, 0, ionic).anyKind);
  EXPECT_TRUE(whyNotAnswer(classic, 1, {4}, 0, ionic).anyKind);
}

TEST_F(EligibilityTest, RuleFourRejectsWhatIonicAndCovalentNetworkShare) {
  for (unsigned id : Ionic.questions) {
    const bool shared = Ionic.getAnswer(id) == Covalent_Network.getAnswer(id);
    EXPECT_EQ(!shared, accepts(Ionic, {id}, 0)) << id;
    EXPECT_EQ(!shared, accepts(Covalent_Network, {id}, 0)) << id;
  }
}

TEST_F(EligibilityTest, NothingAlwaysAcceptsAndUnknownRulesNever) {
  EXPECT_TRUE(eligible(Dispersion, {0}, NOTHING));
  EXPECT_FALSE(eligible(Dispersion, {0}, static_cast<flag>(9)));
  EXPECT_FALSE(eligible(Ionic, {9}, static_cast<flag>(4294967295u)));
}

TEST(NotJustTest, TellsWhetherAnAnswerLiesOutsideTheSet) {
  const shownAnswers covalentOnly = {covalent};
  EXPECT_FALSE(notJust(covalentOnly, {covalent, malleable}));
  EXPECT_FALSE(notJust(covalentOnly, {covalent}));
  EXPECT_TRUE(notJust(covalentOnly, {}));
  EXPECT_TRUE(notJust(covalentOnly, {high, solid, brittle}));
  const shownAnswers covalentLow = {covalent, low};
  EXPECT_TRUE(notJust(covalentLow, {covalent, malleable}));
  EXPECT_FALSE(notJust(covalentLow, {low, covalent, low, high}));
  EXPECT_FALSE(notJust(covalentLow, {high, low, solid, continuous, covalent}));
}

TEST(NotJustTest, AnswersOfTheShownFactsInDisplayOrder) {
  InitQuestions();
  EXPECT_EQ((shownAnswers{gas, dispersion, covalent}),
            answersOf(Dispersion, {6, 2, 0}));
  EXPECT_EQ((shownAnswers{continuous}), answersOf(Metallic, {11}));
}

#ifndef NDEBUG
TEST(NotJustDeathTest, AssertsAnswersAreShown) {
  EXPECT_DEATH(notJust(shownAnswers{}, {high}), "shown.size\\(\\) > 0");
}
#endif

}  // namespace
}  // namespace quorvel
