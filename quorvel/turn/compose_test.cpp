#include "quorvel/turn/compose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "quorvel/knowledge/content.h"
#include "quorvel/turn/draws.h"
#include "quorvel/turn/eligibility.h"
#include "quorvel/turn/turn.h"
#include "testutil/scripted_draws.h"

namespace quorvel {
namespace {

using ids = idList;
using facts = factList;
using answers = shownAnswers;

// Raw values for the number of facts: one, two or three.
constexpr unsigned kOneFact = 0;
constexpr unsigned kTwoFacts = 13107;
constexpr unsigned kThreeFacts = 26214;

// The built-in kind that outcome `outcome` of the kind draw picks.
const bankKind& kindForDraw(unsigned outcome) {
  const bank& classic = builtInBank();
  return classic.kinds.at(classic.kindForDraw(outcome));
}

class ComposeTest : public ::testing::Test {
 protected:
  void SetUp() override { InitQuestions(); }

  // Runs fact selection on b with the scripted raw values, all of which it
  // must use.
  facts select(const bonding& b, const std::vector<unsigned>& raws) {
    scriptedSource script{raws};
    const facts shown = selectFacts(classic, b, pool, std::ref(script));
    EXPECT_EQ(raws.size(), script.used);
    return shown;
  }

  const bank& classic = builtInBank();
  ids pool;
};

TEST_F(ComposeTest, NumberOfFactsFollowsTheFirstDraw) {
  const struct {
    unsigned raw, facts;
  } cases[] = {
      {0, 1},     {13106, 1}, {13107, 2}, {26213, 2},
      {26214, 3}, {32766, 3}, {32767, 1},
  };
  for (const auto& c : cases) {
    std::vector<unsigned> raws(1 + c.facts, 0);
    raws[0] = c.raw;
    EXPECT_EQ(c.facts, select(Ionic, raws).size()) << c.raw;
  }
}

TEST_F(ComposeTest, DispersionDrawing6Then2Then0) {
  // 6 takes 7 along, 2 takes 1 along, 0 takes nothing.
  const facts shown = select(
      Dispersion, {kThreeFacts, rawFor(5, 10), rawFor(2, 8), rawFor(0, 6)});
  EXPECT_EQ((facts{6, 2, 0}), shown);
  EXPECT_EQ((ids{3, 4, 9, 10, 11}), pool);
  EXPECT_EQ((answers{gas, dispersion, covalent}), answersOf(Dispersion, shown));
}

TEST_F(ComposeTest, IonicDrawing4Then5Then11) {
  const facts shown =
      select(Ionic, {kThreeFacts, rawFor(3, 9), rawFor(3, 8), rawFor(5, 6)});
  EXPECT_EQ((facts{4, 5, 11}), shown);
  EXPECT_EQ((ids{0, 2, 3, 8, 9}), pool);
  EXPECT_EQ((answers{high, solid, continuous}), answersOf(Ionic, shown));
}

TEST_F(ComposeTest, GroupPartnersTheProfileLacksChangeNothing) {
  EXPECT_EQ((facts{2}), select(Ionic, {kOneFact, rawFor(1, 9)}));
  EXPECT_EQ((ids{0, 3, 4, 5, 7, 8, 9, 11}), pool);

  EXPECT_EQ((facts{5}), select(Hydrogen_Bonding, {kOneFact, rawFor(4, 9)}));
  EXPECT_EQ((ids{0, 1, 3, 4, 9, 10, 11}), pool);
}

// Every edge of the exclusion groups, on a profile that lists every id in
// order, so that position k holds id k and every partner is there to leave.
TEST_F(ComposeTest, EachDrawnIdTakesExactlyItsGroupPartners) {
  bonding every;
  for (unsigned id = 0; id < kQuestionCount; ++id) every.add(id, yes);
  const struct {
    unsigned drawn;
    ids removed;
  } cases[] = {
      {1, {2}},    {2, {1}}, {5, {6, 7}}, {6, {5, 7}},
      {7, {5, 6}}, {0, {}},  {4, {}},     {11, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ((facts{c.drawn}),
              select(every, {kOneFact, rawFor(c.drawn, kQuestionCount)}));
    ids expected;
    for (unsigned id = 0; id < kQuestionCount; ++id) {
      if (id != c.drawn && !c.removed.contains(id)) expected.push_back(id);
    }
    EXPECT_EQ(expected, pool) << "drawn " << c.drawn;
  }
}

TEST_F(ComposeTest, PoolRunsOutAndTheLastCandidateIsAsked) {
  // Shown 4, 5, 11 on Ionic: every candidate of 0, 2, 3, 8, 9 is rejected.
  turn t;
  t.content = &classic;
  t.profile = Ionic;
  scriptedSource script{
      {kThreeFacts, rawFor(3, 9), rawFor(3, 8), rawFor(5, 6), 0, 0, 0, 0, 0}};
  const drawSource source = std::ref(script);
  EXPECT_TRUE(grab(t, source));
  EXPECT_EQ((facts{4, 5, 11}), t.facts);
  EXPECT_EQ(9u, script.used);  // 1 + 3 facts + 5 candidates
  EXPECT_EQ(9u, t.askedId);    // drawn last, from 0, 2, 3, 8, 9
  EXPECT_EQ(questionBank.at(9), t.asked);
}

TEST_F(ComposeTest, EmptyPoolLeavesTheQuestionUntouched) {
  turn t;
  t.content = &classic;
  t.profile.add(0, covalent);
  t.asked = question{"kept:", "untouched", {yes}, NOTHING};
  const question before = t.asked;
  t.askedId = 77;
  scriptedSource script{{kOneFact, 0}};
  const drawSource source = std::ref(script);
  EXPECT_FALSE(grab(t, source));
  EXPECT_EQ((facts{0}), t.facts);
  EXPECT_EQ(2u, script.used);
  EXPECT_EQ(before, t.asked);
  EXPECT_EQ(77u, t.askedId);
}

TEST_F(ComposeTest, AcceptedCandidateFillsTheQuestionFromTheBank) {
  turn t;
  t.content = &classic;
  t.profile = Metallic;
  // Shows 0 and 4; candidate 8, at position 4 of 2, 3, 5, 7, 8, 9, 11.
  scriptedSource script{{kTwoFacts, 0, rawFor(2, 8), rawFor(4, 7)}};
  const drawSource source = std::ref(script);
  EXPECT_TRUE(grab(t, source));
  EXPECT_EQ((facts{0, 4}), t.facts);
  EXPECT_EQ(8u, t.askedId);
  EXPECT_EQ(questionBank.at(8), t.asked);
  EXPECT_EQ(4u, script.used);
}

// Whole turns worked out by hand, one per profile.
TEST_F(ComposeTest, ScriptedTurnsComposeAsWorkedOut) {
  const struct {
    const char* profile;
    std::vector<unsigned> raws;
    facts shown;
    unsigned asked;
  } cases[] = {
      // 0 shown; candidate 2 accepted, since Ionic is not covalent.
      {"Ionic", {0, kOneFact, 0, 0}, {0}, 2},
      {"Metallic",
       {rawFor(1, 6), kTwoFacts, 0, rawFor(2, 8), rawFor(4, 7)},
       {0, 4},
       8},
      // 0 (covalent) alone rejects 11, then 2; 3 is accepted.
      {"Covalent_Network", {rawFor(2, 6), kOneFact, 0, 32766, 0, 0}, {0}, 3},
      // 7 takes 5 along; candidate 2 rejected, then 3 (from 32767) accepted.
      {"Dipole_Dipole",
       {rawFor(3, 6), kThreeFacts, 32767, 32766, rawFor(4, 7), 0, 32767},
       {0, 11, 7},
       3},
      // 5 takes 6 along; 1 is accepted since 5 is shown.
      {"Hydrogen_Bonding",
       {rawFor(4, 6), kTwoFacts, rawFor(4, 9), rawFor(5, 7), rawFor(1, 6)},
       {5, 10},
       1},
      // The profile draw of 6 selects Dispersion.
      {"Dispersion",
       {32767, kThreeFacts, rawFor(5, 10), rawFor(2, 8), 0, 32767},
       {6, 2, 0},
       3},
  };
  for (const auto& c : cases) {
    scriptedSource script{c.raws};
    const drawSource source = std::ref(script);
    turn t;
    composeTurn(t, classic, source);
    EXPECT_EQ(c.profile, kindForDraw(t.profileDraw).id);
    EXPECT_EQ(kindForDraw(t.profileDraw).profile.questions,
              t.profile.questions);
    EXPECT_EQ(c.shown, t.facts) << c.profile;
    EXPECT_EQ(c.asked, t.askedId) << c.profile;
    EXPECT_TRUE(t.asked == questionBank.at(c.asked)) << c.profile;
    EXPECT_EQ(c.raws.size(), script.used) << c.profile;
  }
}

TEST_F(ComposeTest, StrictTurnRedrawsFactsThatSettleNothing) {
  // Dispersion showing 0, 3 and 9 (covalent, only nonmetals, never), which
  // Covalent_Network and the molecular profiles all fit: none of the seven
  // candidates left is settled. The facts are drawn again, the profile not.
  scriptedSource script{{32767, kThreeFacts, 0, rawFor(2, 9), rawFor(5, 8), 0,
                         0, 0, 0, 0, 0, 0,  // 1, 2, 4, 6, 7, 10, 11
                         kOneFact, rawFor(8, 10), 0}};
  const drawSource source = std::ref(script);
  turn t;
  composeStrictTurn(t, classic, source);
  EXPECT_EQ(15u, script.used);  // 1 + (1 + 3 + 7) + (1 + 1 + 1)
  EXPECT_EQ("Dispersion", kindForDraw(t.profileDraw).id);
  EXPECT_EQ((facts{10}), t.facts);
  EXPECT_EQ(0u, t.askedId);
  EXPECT_TRUE(t.asked == questionBank.at(0));
}

TEST_F(ComposeTest, StrictTurnAsksTheFirstSettledCandidate) {
  // Covalent_Network showing 0 (covalent), which the molecular profiles fit
  // too: 5 (state) and 11 (structure) are passed over, 3 (made of) is
  // settled, since every covalent profile is made of only nonmetals.
  scriptedSource script{
      {rawFor(2, 6), kOneFact, 0, rawFor(3, 8), rawFor(6, 7), rawFor(1, 6)}};
  const drawSource source = std::ref(script);
  turn t;
  composeStrictTurn(t, classic, source);
  EXPECT_EQ("Covalent_Network", kindForDraw(t.profileDraw).id);
  EXPECT_EQ((facts{0}), t.facts);
  EXPECT_EQ(3u, t.askedId);
  EXPECT_TRUE(t.asked == questionBank.at(3));
  EXPECT_EQ(script.raws.size(), script.used);
}

TEST(ProfileDrawTest, OutcomesSelectProfiles) {
  const char* expected[] = {
      "Ionic",         "Metallic",         "Covalent_Network",
      "Dipole_Dipole", "Hydrogen_Bonding", "Dispersion",
      "Dispersion"};
  for (unsigned outcome = 0; outcome <= 6; ++outcome) {
    EXPECT_EQ(expected[outcome], kindForDraw(outcome).id) << outcome;
  }
}

}  // namespace
}  // namespace quorvel
