#include "tools/audit/audit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "quorvel/bank/bank_file.h"
#include "quorvel/knowledge/content.h"
#include "quorvel/knowledge/sha256.h"
#include "quorvel/turn/draws.h"
#include "quorvel/turn/eligibility.h"

namespace quorvel {
namespace {

class AuditTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitQuestions();
    turns = new std::vector<auditedTurn>(auditTurns(builtInBank()).turns);
  }
  static void TearDownTestSuite() {
    delete turns;
    turns = nullptr;
  }

  static const auditedTurn* find(const char* profile, const factList& facts,
                                 unsigned question) {
    for (const auditedTurn& t : *turns) {
      if (kProfiles[t.profile].name == profile && t.facts == facts &&
          t.question == question) {
        return &t;
      }
    }
    return nullptr;
  }

  static std::vector<auditedTurn>* turns;
  const bank& classic = builtInBank();
};

std::vector<auditedTurn>* AuditTest::turns = nullptr;

// Worked by hand: a draw over 1, then, after outcome 0 only, a draw over 2.
// Over 1, outcome 0 has raw values 0..32766 and outcome 1 has 32767 alone;
// over 2, outcome 0 has 0..16383, 1 has 16384..32766 and 2 has 32767.
TEST(WalkOutcomesTest, VisitsEveryPathWithItsProbability) {
  std::vector<std::vector<unsigned>> paths;
  std::vector<double> probabilities;
  std::vector<unsigned> current;
  walkOutcomes(
      [&](const drawSource& source) {
        current = {source(1)};
        if (current[0] == 0) current.push_back(source(2));
      },
      [&](double p) {
        paths.push_back(current);
        probabilities.push_back(p);
      });
  const std::vector<std::vector<unsigned>> expected = {
      {0, 0}, {0, 1}, {0, 2}, {1}};
  EXPECT_EQ(expected, paths);
  const double all = 32768.0;
  ASSERT_EQ(4u, probabilities.size());
  EXPECT_DOUBLE_EQ(32767 / all * 16384 / all, probabilities[0]);
  EXPECT_DOUBLE_EQ(32767 / all * 16383 / all, probabilities[1]);
  EXPECT_DOUBLE_EQ(32767 / all * 1 / all, probabilities[2]);
  EXPECT_DOUBLE_EQ(1 / all, probabilities[3]);
}

TEST(WalkOutcomesTest, OutcomeProbabilitiesCountRawValues) {
  EXPECT_DOUBLE_EQ(5462 / 32768.0, outcomeProbability(0, 6));
  EXPECT_DOUBLE_EQ(1 / 32768.0, outcomeProbability(6, 6));
  EXPECT_DOUBLE_EQ(3642 / 32768.0,
                   outcomeProbability(0, 9) + outcomeProbability(9, 9));
  EXPECT_DOUBLE_EQ(0.0, outcomeProbability(7, 6));
}

TEST_F(AuditTest, ProbabilitiesSumToOne) {
  double sum = 0;
  for (const auditedTurn& t : *turns) {
    EXPECT_GT(t.probability, 0) << kProfiles[t.profile].name;
    sum += t.probability;
  }
  EXPECT_NEAR(1.0, sum, 1e-12);
}

struct shares {
  double sum = 0, unsettled = 0, forced = 0;
};

shares sharesOf(const std::vector<auditedTurn>& turns) {
  shares s;
  for (const auditedTurn& t : turns) {
    s.sum += t.probability;
    if (t.unsettled) s.unsettled += t.probability;
    if (t.forced) s.forced += t.probability;
  }
  return s;
}

// The figures of the whole question space. A changed draw, fact selection,
// rule or settledness test moves at least one of them.
TEST_F(AuditTest, DefaultFiguresArePinned) {
  const shares s = sharesOf(*turns);
  EXPECT_EQ(16116u, turns->size());
  EXPECT_DOUBLE_EQ(0.066594068334545828, s.unsettled);
  EXPECT_DOUBLE_EQ(0.0027769523424509657, s.forced);
}

TEST(StrictAuditTest, FiguresArePinnedAndNothingIsUnsettled) {
  InitQuestions();
  const audit strict = auditTurns(builtInBank(), true);
  const shares s = sharesOf(strict.turns);
  EXPECT_EQ(17104u, strict.turns.size());
  EXPECT_EQ(0.0, s.unsettled);
  EXPECT_EQ(0.0, s.forced);
  EXPECT_NEAR(1.0, s.sum, 1e-12);
  // Only the molecular profiles ever redraw, after 0, 3 and 9 are shown.
  // The exact fractions are 0.0023813156285398696 and
  // 0.0016669548287380565; the sums of doubles stop a few units short.
  const double redraw[6] = {0,
                            0,
                            0,
                            0.0023813156285398579,
                            0.0023813156285398579,
                            0.0016669548287380244};
  for (unsigned p = 0; p < 6; ++p) {
    EXPECT_DOUBLE_EQ(redraw[p], strict.redraw[p]) << kProfiles[p].name;
  }
  // Strict turns ask what the rules never allow once the facts settle it.
  bool secondaryAfterMadeOf = false;
  for (const auditedTurn& t : strict.turns) {
    secondaryAfterMadeOf |= kProfiles[t.profile].name == "Ionic" &&
                            t.facts == factList{3} && t.question == 2;
  }
  EXPECT_TRUE(secondaryAfterMadeOf);
}

// The classic bank, audited, gives the strict audit's turns with the same
// probabilities: outcomes 1 and 2 of a draw over six have the same raw
// values, so the swapped order of Metallic and Covalent_Network moves
// nothing.
TEST(BankAuditTest, ClassicGivesTheStrictTurns) {
  const bankReading read =
      readBankFile(std::string(QUORVEL_SOURCE_DIR) + "/banks/classic.toml");
  ASSERT_TRUE(read.loaded);
  const audit fromFile = auditTurns(read.loaded->content, true);
  const audit strict = auditTurns(builtInBank(), true);
  ASSERT_EQ(strict.turns.size(), fromFile.turns.size());
  for (std::size_t k = 0; k < strict.turns.size(); ++k) {
    const auditedTurn& a = strict.turns[k];
    const auditedTurn& b = fromFile.turns[k];
    ASSERT_EQ(a.profile, b.profile) << k;
    ASSERT_EQ(a.facts, b.facts) << k;
    ASSERT_EQ(a.question, b.question) << k;
    ASSERT_EQ(a.unsettled, b.unsettled) << k;
    ASSERT_DOUBLE_EQ(a.probability, b.probability) << k;
  }
  EXPECT_EQ(strict.redraw, fromFile.redraw);
  std::ostringstream fromFileCsv, strictCsv;
  writeCsv(fromFile, fromFileCsv);
  writeCsv(strict, strictCsv);
  EXPECT_EQ(strictCsv.str(), fromFileCsv.str());
}

TEST_F(AuditTest, ProfileDrawSharesMatchTheirRawValues) {
  double shares[6] = {};
  for (const auditedTurn& t : *turns) shares[t.profile] += t.probability;
  // Ionic takes raw values 0..5461; Dispersion takes 27306..32767.
  EXPECT_NEAR(5462 / 32768.0, shares[0], 1e-12);
  EXPECT_NEAR(5462 / 32768.0, shares[5], 1e-12);
  EXPECT_NEAR(5461 / 32768.0, shares[2], 1e-12);
}

TEST_F(AuditTest, PoolExhaustionTurnsAppearAsForcedAndNothingElseDoes) {
  std::set<std::pair<unsigned, std::set<unsigned>>> forced;
  for (const auditedTurn& t : *turns) {
    if (!t.forced) continue;
    forced.insert(
        {t.profile, std::set<unsigned>(t.facts.begin(), t.facts.end())});
  }
  std::set<std::pair<unsigned, std::set<unsigned>>> expected;
  for (unsigned profile : {0u, 1u, 2u}) {  // Ionic, Covalent_Network, Metallic
    expected.insert({profile, {4, 5, 11}});
    expected.insert({profile, {4, 7, 11}});
  }
  EXPECT_EQ(expected, forced);

  const auditedTurn* drawn = find("Ionic", {4, 5, 11}, 9);
  ASSERT_NE(nullptr, drawn);
  EXPECT_TRUE(drawn->forced);
  const auditedTurn* accepted = find("Ionic", {0}, 2);
  ASSERT_NE(nullptr, accepted);
  EXPECT_FALSE(accepted->forced);
}

TEST_F(AuditTest, KnownUnsettledAndSettledTurns) {
  const struct {
    const char* profile;
    factList facts;
    unsigned question;
    bool unsettled;
  } cases[] = {
      // Covalent bonding alone: solid (network) or liquid (molecular)?
      {"Covalent_Network", {0}, 5, true},
      {"Dispersion", {0}, 7, true},
      {"Hydrogen_Bonding", {3}, 4, true},
      // Ionic bonding is only Ionic's.
      {"Ionic", {0}, 2, false},
      // Polar molecules: Dipole_Dipole or Hydrogen_Bonding, both molecular.
      {"Dipole_Dipole", {10}, 11, false},
      {"Metallic", {0, 4}, 8, false},
  };
  for (const auto& c : cases) {
    const auditedTurn* t = find(c.profile, c.facts, c.question);
    ASSERT_NE(nullptr, t) << c.profile << " " << c.question;
    EXPECT_EQ(c.unsettled, t->unsettled) << c.profile << " " << c.question;
  }
}

// The report's table of P(asked question | substance), in percent: each row
// sums to 100, and a question the profile does not list is never asked.
TEST(AuditReportTest, QuestionSharesPerSubstance) {
  InitQuestions();
  const bank& classic = builtInBank();
  for (const bool strict : {false, true}) {
    std::ostringstream out;
    writeReport(auditTurns(classic, strict), out);
    const std::string report = out.str();
    const std::size_t table = report.find("Asked question by substance");
    ASSERT_NE(std::string::npos, table);
    for (const namedProfile& named : kProfiles) {
      // The table's row: a share per id, the redraw share if strict, then
      // the kind of substance.
      const std::string kind(named.kind);
      const std::size_t end = report.find("  " + kind + "\n", table);
      ASSERT_NE(std::string::npos, end) << kind;
      const std::size_t start = report.rfind('\n', end) + 1;
      std::istringstream row(report.substr(start, end - start));
      double sum = 0;
      for (unsigned id = 0; id < kQuestionCount; ++id) {
        double share = -1;
        ASSERT_TRUE(row >> share) << kind << " id " << id;
        sum += share;
        EXPECT_EQ(named.profile.lists(id), share > 0.0) << kind << " id " << id;
      }
      EXPECT_NEAR(100.0, sum, 0.06) << kind << (strict ? " strict" : "");
      std::string redraw;
      row >> redraw;
      if (strict) {
        EXPECT_EQ(named.name == "Dispersion"         ? "0.1667%"
                  : named.name == "Dipole_Dipole"    ? "0.2381%"
                  : named.name == "Hydrogen_Bonding" ? "0.2381%"
                                                     : "0.0000%",
                  redraw)
            << kind;
      } else {
        EXPECT_EQ("", redraw) << kind;
      }
    }
  }
}

// The totals and the most likely unsettled turn, in the report's words.
TEST_F(AuditTest, ReportPinsItsTotalsAndTheLikeliestUnsettledTurn) {
  std::ostringstream out;
  writeReport(audit{&classic, false, *turns, {}}, out);
  const std::string report = out.str();
  EXPECT_NE(std::string::npos,
            report.find("\nAmbiguous turns:   6.6594% of all turns\n"));
  EXPECT_NE(std::string::npos,
            report.find("\nForced turns:      0.2777% of all turns\n"));
  EXPECT_NE(
      std::string::npos,
      report.find("\nThe 10 most likely ambiguous turns:\n\n"
                  "1.   0.2470% of turns, drawn as a molecular substance with "
                  "hydrogen bonding\n"
                  "Primary bonding type: covalent\n"
                  "Which state is it most likely to be at room temperature? "
                  "(solid / liquid)\n"
                  "   a covalent network solid answers solid\n"
                  "   a molecular substance with dipole-dipole attraction "
                  "answers liquid\n"
                  "   a molecular substance with hydrogen bonding answers "
                  "liquid\n\n2. "));
  EXPECT_NE(std::string::npos,
            report.find("   16.6656%    1.6932%    0.0926%  a covalent "
                        "network solid\n"));

  std::ostringstream strict;
  InitQuestions();
  writeReport(auditTurns(classic, true), strict);
  const std::string ending = "\n\nNo turn is ambiguous.\n";
  ASSERT_GE(strict.str().size(), ending.size());
  EXPECT_EQ(ending, strict.str().substr(strict.str().size() - ending.size()));
}

// The report's block from `heading` up to the next empty line.
std::string blockOf(const std::string& report, const std::string& heading) {
  const std::size_t start = report.find(heading);
  if (start == std::string::npos) return "";
  return report.substr(start, report.find("\n\n", start) + 1 - start);
}

// The questions in words: the options follow a text only where another
// question asks the same text.
TEST_F(AuditTest, ReportPinsItsQuestionLinesAndTheIdLegend) {
  std::ostringstream out;
  writeReport(audit{&classic, false, *turns, {}}, out);
  EXPECT_EQ(
      "      turns  ambiguous     forced  question asked\n"
      "   10.7882%    0.0555%    0.0555%  Which kind of primary bonding does "
      "it have?\n"
      "    2.0546%    0.0000%    0.0000%  Which kind of secondary forces does "
      "it have? (dispersion forces / hydrogen bonding / substance has primary "
      "bonding only)\n"
      "    1.7385%    0.0000%    0.0555%  Which kind of secondary forces does "
      "it have? (dispersion forces / dipole-dipole attraction / substance has "
      "primary bonding only)\n"
      "   11.0358%    0.0555%    0.0555%  Which elements is it most likely to "
      "be made of?\n"
      "   18.3717%    1.5157%    0.0000%  How high is its melting/boiling "
      "point likely to be?\n"
      "   10.1968%    1.7460%    0.0000%  Which state is it most likely to be "
      "at room temperature? (solid / liquid)\n"
      "    0.9458%    0.0000%    0.0000%  Which state is it most likely to be "
      "at room temperature? (liquid / gas)\n"
      "   10.1215%    1.6601%    0.0000%  Which state is it most likely to be "
      "at room temperature? (solid / gas)\n"
      "    3.5015%    0.0555%    0.0555%  Is it more likely to be malleable or "
      "brittle?\n"
      "   11.0354%    0.0555%    0.0555%  Will it conduct electricity?\n"
      "    1.6534%    0.0000%    0.0000%  Are its molecules polar?\n"
      "   18.5568%    1.5155%    0.0000%  Which structure is it more likely to "
      "have?\n",
      blockOf(out.str(),
              "      turns  ambiguous     forced  question asked\n"));
  EXPECT_EQ(
      "  Question ids:\n"
      "     0  Which kind of primary bonding does it have?\n"
      "     1  Which kind of secondary forces does it have? (dispersion forces "
      "/ hydrogen bonding / substance has primary bonding only)\n"
      "     2  Which kind of secondary forces does it have? (dispersion forces "
      "/ dipole-dipole attraction / substance has primary bonding only)\n"
      "     3  Which elements is it most likely to be made of?\n"
      "     4  How high is its melting/boiling point likely to be?\n"
      "     5  Which state is it most likely to be at room temperature? (solid "
      "/ liquid)\n"
      "     6  Which state is it most likely to be at room temperature? "
      "(liquid / gas)\n"
      "     7  Which state is it most likely to be at room temperature? (solid "
      "/ gas)\n"
      "     8  Is it more likely to be malleable or brittle?\n"
      "     9  Will it conduct electricity?\n"
      "    10  Are its molecules polar?\n"
      "    11  Which structure is it more likely to have?\n",
      blockOf(out.str(), "  Question ids:\n"));
}

TEST_F(AuditTest, CsvHasOneRowPerTurnWithItsWords) {
  std::ostringstream out;
  writeCsv(audit{&classic, false, *turns, {}}, out);
  std::istringstream in(out.str());
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(
      "profile,kind,facts,facts_displayed,question,question_displayed,"
      "forced,ambiguous,probability\r",
      line);
  // Rows up to their probability: forced and unsettled together, forced
  // alone (the secondary forces are Ionic's alone), and unsettled alone.
  const std::string pinned[] = {
      "Ionic,an ionic compound,4 5 11,Melting/boiling point: high; State at "
      "room temperature: solid; Structure: continuous,9,Will it conduct "
      "electricity? (always / never / only when not in solid form),1,1,",
      "Ionic,an ionic compound,4 5 11,Melting/boiling point: high; State at "
      "room temperature: solid; Structure: continuous,2,Which kind of "
      "secondary forces does it have? (dispersion forces / dipole-dipole "
      "attraction / substance has primary bonding only),1,0,",
      "Covalent_Network,a covalent network solid,0,Primary bonding type: "
      "covalent,5,Which state is it most likely to be at room temperature? "
      "(solid / liquid),0,1,",
  };
  std::set<std::string> seen;
  std::size_t rows = 0;
  while (std::getline(in, line)) {
    ++rows;
    EXPECT_TRUE(line.ends_with('\r')) << line;
    for (const std::string& row : pinned) {
      if (line.rfind(row, 0) == 0) seen.insert(row);
    }
  }
  EXPECT_EQ(turns->size(), rows);
  EXPECT_EQ(std::size(pinned), seen.size());
}

// The table a server marks turns by: every turn of both modes of the
// built-in content, once, in the words the quiz records, and those of the
// classic bank's file among them, since a --bank classic session is marked
// by it too.
TEST(MarkedTurnsTest, ClassicHoldsEveryTurnOfEveryModeInTheQuizsWords) {
  const bank& classic = builtInBank();
  const std::vector<markedTurn> marked = markedTurns(classic);
  std::map<std::tuple<unsigned, std::string, unsigned>, bool> table;
  for (const markedTurn& t : marked)
    EXPECT_TRUE(
        table.emplace(std::tuple(t.profile, t.facts, t.question), t.settled)
            .second)
        << t.facts;
  const auto expectListed = [&](const bank& content, const audit& a) {
    for (const auditedTurn& t : a.turns) {
      std::string facts;
      appendLines(content,
                  linesOf(content, content.kinds[t.profile].profile, t.facts),
                  "\n", facts);
      const auto found = table.find(std::tuple(t.profile, facts, t.question));
      ASSERT_NE(table.end(), found) << facts << " / " << t.question;
      EXPECT_EQ(!t.unsettled, found->second) << facts;
    }
  };
  expectListed(classic, auditTurns(classic, false));
  expectListed(classic, auditTurns(classic, true));
  const bankReading read =
      readBankFile(std::string(QUORVEL_SOURCE_DIR) + "/banks/classic.toml");
  ASSERT_TRUE(read.loaded);
  expectListed(read.loaded->content, auditTurns(read.loaded->content, true));
  // A default turn that strict play never composes: forced and unsettled.
  const auto forced = table.find(std::tuple(
      0u,
      std::string("Melting/boiling point: high\nState at room temperature: "
                  "solid\nStructure: continuous"),
      9u));
  ASSERT_NE(table.end(), forced);
  EXPECT_FALSE(forced->second);
}

// Each mode's probabilities are its audit's, summed over turns that read
// alike, and add up to 1; the default mode has none on a bank without
// rules, where the bank mode is the strict one.
TEST(MarkedTurnsTest, ProbabilitiesAreEachModesAudit) {
  const bankReading read =
      readBankFile(std::string(QUORVEL_SOURCE_DIR) + "/banks/classic.toml");
  ASSERT_TRUE(read.loaded);
  const bank& classic = builtInBank();
  const std::vector<markedTurn> marked =
      markedTurns(classic, &read.loaded->content);
  double sums[3] = {0, 0, 0};
  for (const markedTurn& t : marked) {
    sums[0] += t.defaultProbability;
    sums[1] += t.strictProbability;
    sums[2] += t.bankProbability;
  }
  for (double sum : sums) EXPECT_NEAR(1.0, sum, 1e-9);
  // The forced default turn of the table above: default only.
  const auto forced =
      std::find_if(marked.begin(), marked.end(), [](const markedTurn& t) {
        return t.profile == 0 && t.question == 9 &&
               t.facts ==
                   "Melting/boiling point: high\nState at room temperature: "
                   "solid\nStructure: continuous";
      });
  ASSERT_NE(marked.end(), forced);
  EXPECT_GT(forced->defaultProbability, 0);
  EXPECT_EQ(0, forced->strictProbability);
  EXPECT_EQ(0, forced->bankProbability);
  // One strict turn's probability is its audit's.
  const audit strict = auditTurns(classic, true);
  const auditedTurn& first = strict.turns.front();
  std::string facts;
  appendLines(
      classic,
      linesOf(classic, classic.kinds[first.profile].profile, first.facts), "\n",
      facts);
  const auto same =
      std::find_if(marked.begin(), marked.end(), [&](const markedTurn& t) {
        return t.profile == first.profile && t.question == first.question &&
               t.facts == facts;
      });
  ASSERT_NE(marked.end(), same);
  EXPECT_DOUBLE_EQ(first.probability, same->strictProbability);

  const bankReading bonding =
      readBankFile(std::string(QUORVEL_SOURCE_DIR) + "/banks/bonding.toml");
  ASSERT_TRUE(bonding.loaded);
  for (const markedTurn& t : markedTurns(bonding.loaded->content)) {
    EXPECT_EQ(0, t.defaultProbability);
    EXPECT_EQ(t.strictProbability, t.bankProbability);
  }
}

// A bank without rules is played strict alone: its table is the strict
// audit's, one row per turn.
TEST(MarkedTurnsTest, ABankWithoutRulesHoldsItsStrictTurns) {
  const bankReading read =
      readBankFile(std::string(QUORVEL_SOURCE_DIR) + "/banks/bonding.toml");
  ASSERT_TRUE(read.loaded);
  const bank& bonding = read.loaded->content;
  const audit strict = auditTurns(bonding, true);
  const std::vector<markedTurn> marked = markedTurns(bonding);
  EXPECT_EQ(strict.turns.size(), marked.size());
  EXPECT_TRUE(std::all_of(marked.begin(), marked.end(),
                          [](const markedTurn& t) { return t.settled; }));
}

// The option numbers that grade as correct are those isCorrect accepts,
// and no number past the options.
TEST(MarkedTurnsTest, CorrectEntriesAreTheGradedOptions) {
  const bank& classic = builtInBank();
  for (unsigned profile = 0; profile < classic.kinds.size(); ++profile) {
    const bonding& kind = classic.kinds[profile].profile;
    for (unsigned id : kind.questions) {
      const question& asked = classic.questions[id];
      const std::vector<unsigned> entries =
          correctEntries(classic, profile, id);
      ASSERT_EQ(1u, entries.size()) << profile << " / " << id;
      EXPECT_TRUE(kind.isCorrect(classic, asked, entries[0] - 1));
      EXPECT_EQ(kind.getAnswer(id), asked.options.at(entries[0] - 1));
    }
  }
  // Metallic is malleable, option 1 of "malleable / brittle".
  EXPECT_EQ(std::vector<unsigned>{1}, correctEntries(classic, 2, 8));
}

// The install statements: the bank, then its table of turns, each row of
// the kind's facts with the ids they settle and those they do not, the
// facts' line breaks and a bank's quotes and backslashes escaped.
TEST(BankInstallSqlTest, CarriesTheTableOfTurnsQuoted) {
  const bank& classic = builtInBank();
  const std::string sql = bankInstallSql("classic", "Year 11 chemical bonding",
                                         classicBankText(), classic);
  EXPECT_EQ(0u, sql.find("-- Installs the bank classic in a quorvel record; "
                         "a server that holds it already keeps it,\n-- and "
                         "the probabilities by which it deals its turns are "
                         "set.\nSET standard_conforming_strings = on;\n"
                         "INSERT INTO quorvel.banks"));
  EXPECT_NE(std::string::npos, sql.find("INSERT INTO quorvel.bank_turns"));
  EXPECT_NE(std::string::npos,
            sql.find("\n(8, 'Is it more likely to be malleable or brittle?', "
                     "'malleable / brittle'),\n"));
  EXPECT_NE(std::string::npos,
            sql.find("\n('Metallic', 8, 'malleable', '{1}'),\n"));
  EXPECT_NE(std::string::npos,
            sql.find("\n('Ionic', E'Melting/boiling point: high\\nState at "
                     "room temperature: solid\\nStructure: continuous', '{"));
  EXPECT_NE(std::string::npos, sql.find("WHERE b.sha256 = '" +
                                        sha256Hex(classicBankText()) + "'"));
  EXPECT_TRUE(sql.ends_with(
      "DO UPDATE SET default_probability = EXCLUDED.default_probability,\n"
      "  strict_probability = EXCLUDED.strict_probability,\n"
      "  bank_probability = EXCLUDED.bank_probability;\n"));
  // Every turn is in it once: the ids of its kind-and-facts rows add up.
  std::size_t ids = 0;
  const std::regex row(
      "'\\{([0-9,]*)\\}', '\\{([0-9,]*)\\}'(, '\\{[^}]*\\}'){3}\\),?$");
  std::istringstream lines(sql.substr(sql.find("AS k (")));
  for (std::string line; std::getline(lines, line);) {
    std::smatch ids_of;
    if (!std::regex_search(line, ids_of, row)) continue;
    for (std::size_t group : {1u, 2u}) {
      const std::string list = ids_of[group];
      if (!list.empty())
        ids += 1 + static_cast<std::size_t>(
                       std::count(list.begin(), list.end(), ','));
    }
  }
  EXPECT_EQ(markedTurns(classic).size(), ids);

  // Two kinds that differ on each of four questions; the first question's
  // label and options hold quotes, its text a backslash.
  std::string bank =
      "name = \"quotes\"\ntitle = \"O'Brien's bank\"\n"
      "[[kind]]\nid = \"A\"\nis = \"a\"\n[[kind]]\nid = \"B\"\nis = \"b\"\n"
      "[[question]]\nlabel = \"It's:\"\ntext = \"Back\\\\slash?\"\n"
      "options = [\"y'es\", \"no\"]\nanswers = { A = \"y'es\", B = \"no\" }\n";
  for (const char* label : {"Two:", "Three:", "Four:"}) {
    bank += std::string("[[question]]\nlabel = \"") + label +
            "\"\ntext = \"q?\"\noptions = [\"yes\", \"no\"]\n"
            "answers = { A = \"yes\", B = \"no\" }\n";
  }
  const bankReading read = parseBank(bank);
  ASSERT_TRUE(read.loaded) << (read.faults.empty() ? "" : read.faults[0].what);
  const std::string quoted =
      bankInstallSql("quotes", "O'Brien's bank", bank, read.loaded->content);
  EXPECT_NE(std::string::npos, quoted.find("'O''Brien''s bank'"));
  EXPECT_NE(std::string::npos,
            quoted.find("(0, 'Back\\slash?', 'y''es / no')"));
  EXPECT_NE(std::string::npos, quoted.find("('A', 'It''s: y''es', "));
}

// The bank's text goes in dollar quotes under a tag that it does not hold,
// though it holds the first tags tried; the other texts are literals, a
// quote doubled and a dollar sign left as it is.
TEST(BankInstallSqlTest, TheBankTextNeverHoldsItsDollarQuotesTag) {
  std::string bank =
      "# $quorvel_bank$ and $quorvel_bank_1$ end no quote here\n"
      "name = \"dollars\"\ntitle = \"Ada's $5 bank\"\n"
      "[[kind]]\nid = \"A\"\nis = \"a\"\n[[kind]]\nid = \"B\"\nis = \"b\"\n";
  for (const char* label : {"One:", "Two:", "Three:", "Four:"}) {
    bank += std::string("[[question]]\nlabel = \"") + label +
            "\"\ntext = \"Costs $1?\"\noptions = [\"yes\", \"no\"]\n"
            "answers = { A = \"yes\", B = \"no\" }\n";
  }
  const bankReading read = parseBank(bank);
  ASSERT_TRUE(read.loaded) << (read.faults.empty() ? "" : read.faults[0].what);
  const std::string sql =
      bankInstallSql("dollars", "Ada's $5 bank", bank, read.loaded->content);
  EXPECT_NE(std::string::npos,
            sql.find("VALUES ('" + sha256Hex(bank) +
                     "', 'dollars', 'Ada''s $5 bank', $quorvel_bank_2$" + bank +
                     "$quorvel_bank_2$)\nON CONFLICT (sha256) DO "
                     "NOTHING;\n"))
      << sql.substr(0, 600);
  EXPECT_NE(std::string::npos, sql.find("(0, 'Costs $1?', 'yes / no')"));
  // Without a tag in it, the text takes the first.
  const std::string plain =
      bankInstallSql("classic", "t", classicBankText(), builtInBank());
  EXPECT_NE(std::string::npos,
            plain.find("'t', $quorvel_bank$" + std::string(classicBankText()) +
                       "$quorvel_bank$)"));
}

}  // namespace
}  // namespace quorvel
