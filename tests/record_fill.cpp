// quorvel_record_fill FILE SESSIONS TURNS: records SESSIONS sessions of TURNS
// attempts each into FILE through the quiz's own record writer, for the
// command-line tests and the benchmarks. The attempts are real turns of the
// built-in content (honest_turn.h) in a fixed pattern: attempt i (counted
// from 0 over the whole run) is at profile i % 6 and the ((i / 6) % n)th of
// the n questions it lists, correct unless i % 3 == 0, and unsettled when
// i % 5 == 0 where the question can be left open. Session s belongs to
// "student <s % 30>" and starts at 2026-03-09T10:00:00Z plus s hours.

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quorvel/knowledge/content.h"
#include "quorvel/knowledge/text.h"
#include "quorvel/record/record.h"
#include "tests/honest_turn.h"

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
      const bankKind& kind = builtInBank().kinds[index % 6];
      const unsigned id =
          kind.profile.questions[(index / 6) % kind.profile.questions.size()];
      std::optional<attempt> a =
          honestAttempt(static_cast<unsigned>(t), kind.id, id, index % 3 != 0,
                        index % 5 != 0);
      if (!a) {
        std::cerr << "no turn of " << kind.id << " asks " << id << '\n';
        return 1;
      }
      a->answeredAt = start + static_cast<std::time_t>(t) * 20;
      if (!record->addAttempt(*a, reason)) {
        std::cerr << argv[1] << ": " << reason << '\n';
        return 1;
      }
    }
  }
  return 0;
}
