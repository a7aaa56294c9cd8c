// adaptive_bench [BANK_FILE [SEED]]: does practice aimed at the student
// (practicePlan, quorvel --adaptive) teach more than the tutor's draws
// (composeStrictTurn, quorvel --tutor)? A class of 30 simulated learners
// practises the bonding bank 200 turns adaptively and, from the same start,
// 200 turns as the tutor draws them.
//
// Each learner knows each item (a question on a kind) or not, as knowledge
// tracing supposes: known at the start with the chance 0.1; a known item
// answered correctly but for a slip (0.1), an unknown one by a guess
// (1 / its options); after every attempt an unknown item becomes known
// with the learner's chance of learning, drawn between 0.05 and 0.30. An
// item is mastered when the tracing posterior, the chance that it is known
// given the learner's answers (with the learner's own parameters), is 0.95
// or more; the share known by the true state is printed beside it, and,
// to tell why they differ, the share of the asked questions that were
// known when asked and the success the plan predicted of what it asked.
// The chance of knowing an item at the start and the range of learning
// chances are this bench's own choices; the slip and the guess are
// knowledge tracing's.
//
// As `quorvel --adaptive` on a shared record, each learner's plan starts
// from the settled attempts of the learners before them (their facility
// per item), and learns from each of its own answers. All draws come from
// std::mt19937 with fixed seeds (the class's SEED, 2026 unless given; each
// learner's practice 100 + its number, the same for both ways), so every
// run prints the same.

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "quorvel/adaptive/practice.h"
#include "quorvel/bank/shelf.h"
#include "quorvel/turn/draws.h"
#include "quorvel/turn/turn.h"

namespace {

using namespace quorvel;

constexpr int kLearners = 30;
constexpr int kTurns = 200;
constexpr double kKnownAtStart = 0.1;
constexpr double kSlip = 0.1;
constexpr double kLeastLearning = 0.05;
constexpr double kMostLearning = 0.30;
constexpr double kMastered = 0.95;

// Uniform shares from the generator's raw values: the standard's
// distributions may differ between libraries.
double uniform(std::mt19937& raw) { return (raw() + 0.5) / 4294967296.0; }

// One learner's hidden state and its tracing, item by item.
struct learner {
  double learning = 0;
  std::map<std::pair<unsigned, unsigned>, bool> known;     // (kind, question)
  std::map<std::pair<unsigned, unsigned>, double> traced;  // P(known)

  // Answers the item, learns, and traces; true when correct.
  bool answer(unsigned kind, unsigned question, std::size_t options,
              std::mt19937& raw) {
    const double guess = 1.0 / static_cast<double>(options);
    bool& knows = known.at({kind, question});
    const bool correct = uniform(raw) < (knows ? 1 - kSlip : guess);
    if (!knows && uniform(raw) < learning) knows = true;
    double& p = traced.at({kind, question});
    const double seen =
        correct ? p * (1 - kSlip) / (p * (1 - kSlip) + (1 - p) * guess)
                : p * kSlip / (p * kSlip + (1 - p) * (1 - guess));
    p = seen + (1 - seen) * learning;
    return correct;
  }
};

struct outcome {
  long long items = 0;
  long long mastered = 0;  // by the tracing posterior
  long long known = 0;     // by the true state
  long long turns = 0;
  long long correct = 0;
  long long askedKnown = 0;  // turns whose question was known when asked
  double predicted = 0;      // the plan's predicted success, summed
};

void count(const learner& l, outcome& o) {
  for (const auto& [item, p] : l.traced) {
    ++o.items;
    o.mastered += p >= kMastered;
    o.known += l.known.at(item);
  }
}

drawSource sourceOf(std::mt19937& raw) {
  // The top 15 bits, as the quiz's own source keeps rand()'s.
  return [&raw](unsigned n) {
    return scaledDraw(static_cast<unsigned>(raw() >> 17), n);
  };
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path =
      argc > 1 ? argv[1] : QUORVEL_SOURCE_DIR "/banks/bonding.toml";
  const provenBank proven = loadBank(path);
  if (!proven.loaded) {
    for (const std::string& fault : proven.faults)
      std::cerr << "adaptive_bench: " << fault << '\n';
    return 1;
  }
  const bank& content = proven.loaded->content;

  // The class: each learner's chance of learning and the items known at
  // the start, the same for both ways of practising.
  std::uint32_t seed = 2026;
  if (argc > 2) seed = static_cast<std::uint32_t>(std::stoul(argv[2]));
  std::mt19937 setup(seed);
  std::vector<learner> start(kLearners);
  for (learner& l : start) {
    l.learning =
        kLeastLearning + (kMostLearning - kLeastLearning) * uniform(setup);
    for (unsigned k = 0; k < content.kinds.size(); ++k) {
      for (unsigned id : content.kinds[k].profile.questions) {
        l.known[{k, id}] = uniform(setup) < kKnownAtStart;
        l.traced[{k, id}] = kKnownAtStart;
      }
    }
  }

  outcome adaptive, tutor;
  std::map<std::pair<std::string, unsigned>, itemCount> classCounts;
  for (int n = 0; n < kLearners; ++n) {
    practiceHistory history;
    for (const auto& [key, counts] : classCounts)
      history.others.push_back(counts);
    practicePlan plan(content, history, kDefaultTarget);
    learner aimed = start[static_cast<std::size_t>(n)];
    std::mt19937 raw(static_cast<std::uint32_t>(100 + n));
    const drawSource source = sourceOf(raw);
    for (int t = 0; t < kTurns; ++t) {
      turn asked;
      plan.compose(asked, source);
      adaptive.askedKnown += aimed.known.at({asked.kind, asked.askedId});
      adaptive.predicted += plan.predicted(asked.kind, asked.askedId);
      const bool correct = aimed.answer(asked.kind, asked.askedId,
                                        asked.asked.options.size(), raw);
      plan.learn(asked, correct);
      itemCount& c =
          classCounts[{std::string(asked.drawn().id), asked.askedId}];
      c.substance = asked.drawn().id;
      c.questionId = asked.askedId;
      ++c.attempts;
      c.correct += correct;
      ++adaptive.turns;
      adaptive.correct += correct;
    }
    count(aimed, adaptive);

    learner drawn = start[static_cast<std::size_t>(n)];
    std::mt19937 tutorRaw(static_cast<std::uint32_t>(100 + n));
    const drawSource tutorSource = sourceOf(tutorRaw);
    for (int t = 0; t < kTurns; ++t) {
      turn asked;
      composeStrictTurn(asked, content, tutorSource);
      tutor.askedKnown += drawn.known.at({asked.kind, asked.askedId});
      const bool correct = drawn.answer(asked.kind, asked.askedId,
                                        asked.asked.options.size(), tutorRaw);
      ++tutor.turns;
      tutor.correct += correct;
    }
    count(drawn, tutor);
  }

  const auto share = [](long long part, long long whole) {
    return static_cast<double>(part) / static_cast<double>(whole);
  };
  std::printf(
      "adaptive_bench: %d learners, bank %s (%zu kinds, %lld items), %d "
      "turns each\n",
      kLearners, std::string(content.name).c_str(), content.kinds.size(),
      adaptive.items / kLearners, kTurns);
  std::printf("items mastered (tracing posterior >= %.2f):\n", kMastered);
  std::printf("  adaptive %.4f, tutor %.4f, ratio %.2f\n",
              share(adaptive.mastered, adaptive.items),
              share(tutor.mastered, tutor.items),
              share(adaptive.mastered, tutor.mastered));
  std::printf("items known (true state):\n");
  std::printf("  adaptive %.4f, tutor %.4f, ratio %.2f\n",
              share(adaptive.known, adaptive.items),
              share(tutor.known, tutor.items),
              share(adaptive.known, tutor.known));
  std::printf("success rate met: adaptive %.4f (target %.2f), tutor %.4f\n",
              share(adaptive.correct, adaptive.turns), kDefaultTarget,
              share(tutor.correct, tutor.turns));
  // Why the two differ: what each asks, and what the plan expected of it.
  std::printf("questions known when asked: adaptive %.4f, tutor %.4f\n",
              share(adaptive.askedKnown, adaptive.turns),
              share(tutor.askedKnown, tutor.turns));
  std::printf("success the plan predicted of what it asked: %.4f\n",
              adaptive.predicted / static_cast<double>(adaptive.turns));
  return 0;
}
