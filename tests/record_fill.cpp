// quorvel_record_fill FILE SESSIONS TURNS: records SESSIONS sessions of TURNS
// attempts each into FILE through the quiz's own record writer, for the
// command-line tests and the benchmarks. The attempts follow a fixed
// pattern: attempt i (counted from 0 over the whole run) is at profile i % 6
// and question (i / 6) % 12, correct unless i % 3 == 0, and unsettled when
// i % 5 == 0. Session s belongs to "student <s % 30>" and starts at
// 2026-03-09T10:00:00Z plus s hours.

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quorvel/knowledge/content.h"
#include "quorvel/knowledge/text.h"
#include "quorvel/record/record.h"

namespace {

bool parseCount(std::string_view text, unsigned long& count) {
  const std::optional<unsigned> parsed = quorvel::parseUnsigned(text);
  if (parsed) count = *parsed;
  return parsed.has_value();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvel;
  unsigned long sessions = 0, turns = 0;
  if (argc != 4 || !parseCount(argv[2], sessions) ||
      !parseCount(argv[3], turns)) {
    std::cerr << "usage: quorvel_record_fill FILE SESSIONS TURNS\n";
    return 2;
  }
  std::string reason;
  const std::unique_ptr<recordWriter> record =
      openRecordWriter(argv[1], reason);
  if (record == nullptr) {
    std::cerr << argv[1] << ": " << reason << '\n';
    return 1;
  }
  unsigned long index = 0;
  for (unsigned long s = 0; s < sessions; ++s) {
    const std::time_t start = 1773050400 + static_cast<std::time_t>(s) * 3600;
    if (!record->beginSession({"student " + std::to_string(s % 30),
                               static_cast<unsigned>(s), "default", start},
                              reason)) {
      std::cerr << argv[1] << ": " << reason << '\n';
      return 1;
    }
    for (unsigned long t = 1; t <= turns; ++t, ++index) {
      attempt a;
      a.turn = static_cast<unsigned>(t);
      a.answeredAt = start + static_cast<std::time_t>(t) * 20;
      a.substance = kProfiles[index % 6].name;
      a.facts = "Made of: only nonmetals";
      a.questionId = static_cast<unsigned>((index / 6) % 12);
      a.question = "Which kind of primary bonding does it have?";
      a.options = "ionic / covalent / metallic";
      a.correct = index % 3 != 0;
      a.entry = a.correct ? 2 : 1;
      a.answer = "covalent";
      a.settled = index % 5 != 0;
      if (!record->addAttempt(a, reason)) {
        std::cerr << argv[1] << ": " << reason << '\n';
        return 1;
      }
    }
  }
  return 0;
}
