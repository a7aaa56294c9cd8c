// quorvel_class_fill FILE STUDENTS SESSIONS TURNS: records a simulated class
// into FILE through the quiz's own record writer, for the test of
// quorvel-report --evaluate. Each of STUDENTS students ("pupil 1", ...) has
// a hidden ability, and each item of the built-in content (a question on a
// kind) a hidden difficulty, both drawn from a normal distribution (sd 1.5
// and 1); a student answers an item correctly with the chance
// c + (1 - c) * sigma(ability - difficulty), c = 1 / its options, as the Elo
// model supposes. Each student records SESSIONS sessions of TURNS turns,
// each on a kind and a listed question drawn at random, settled where the
// content can settle it (honest_turn.h). The students are written one
// after another but their sessions interleave in time: session j of
// student s starts at 2026-03-09T10:00:00Z plus (j * STUDENTS + s) * 10
// minutes, its turns 20 s apart. The draws come from std::mt19937 seeded
// with 1, whose sequence the standard fixes, so a fill is the same on
// every build.

#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "quorvel/knowledge/content.h"
#include "quorvel/knowledge/text.h"
#include "quorvel/record/record.h"
#include "tests/honest_turn.h"

namespace {

bool parseCount(std::string_view text, unsigned long& count) {
  const std::optional<unsigned> parsed = quorvel::parseUnsigned(text);
  if (parsed) count = *parsed;
  return parsed.has_value() && count > 0;
}

// Draws of our own from the generator's raw values, since the standard
// distributions may differ between libraries.
struct draws {
  std::mt19937 raw{1};
  double uniform() { return (raw() + 0.5) / 4294967296.0; }
  double normal() {
    const double u = uniform(), v = uniform();
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * 3.14159265358979 * v);
  }
  unsigned below(std::size_t n) {
    return static_cast<unsigned>(raw() % static_cast<std::uint32_t>(n));
  }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvel;
  unsigned long students = 0, sessions = 0, turns = 0;
  if (argc != 5 || !parseCount(argv[2], students) ||
      !parseCount(argv[3], sessions) || !parseCount(argv[4], turns) ||
      turns > 30) {
    std::cerr << "usage: quorvel_class_fill FILE STUDENTS SESSIONS TURNS "
                 "(TURNS at most 30)\n";
    return 2;
  }
  std::string reason;
  const std::unique_ptr<recordWriter> record =
      openRecordWriter(argv[1], reason);
  if (record == nullptr) {
    std::cerr << argv[1] << ": " << reason << '\n';
    return 1;
  }
  const bank& content = builtInBank();
  draws draw;
  std::map<std::pair<unsigned, unsigned>, double> difficulty;
  for (unsigned k = 0; k < content.kinds.size(); ++k)
    for (unsigned id : content.kinds[k].profile.questions)
      difficulty[{k, id}] = draw.normal();
  for (unsigned long s = 0; s < students; ++s) {
    const double ability = 1.5 * draw.normal();
    for (unsigned long j = 0; j < sessions; ++j) {
      const std::time_t start =
          1773050400 + static_cast<std::time_t>((j * students + s) * 600);
      if (!record->beginSession(
              {"pupil " + std::to_string(s + 1),
               static_cast<unsigned>(s * sessions + j), "default", start},
              reason)) {
        std::cerr << argv[1] << ": " << reason << '\n';
        return 1;
      }
      for (unsigned long t = 1; t <= turns; ++t) {
        const unsigned k = draw.below(content.kinds.size());
        const idList& listed = content.kinds[k].profile.questions;
        const unsigned id = listed[draw.below(listed.size())];
        const double chance =
            1.0 / static_cast<double>(content.questions[id].options.size());
        const double success =
            chance +
            (1 - chance) / (1 + std::exp(difficulty[{k, id}] - ability));
        std::optional<attempt> a =
            honestAttempt(static_cast<unsigned>(t), content.kinds[k].id, id,
                          draw.uniform() < success, true);
        if (!a) {
          std::cerr << "no turn of " << content.kinds[k].id << " asks " << id
                    << '\n';
          return 1;
        }
        a->answeredAt = start + static_cast<std::time_t>(t) * 20;
        if (!record->addAttempt(*a, reason)) {
          std::cerr << argv[1] << ": " << reason << '\n';
          return 1;
        }
      }
    }
  }
  return 0;
}
