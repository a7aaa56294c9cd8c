// quorvel_sync_bench FILE TURNS extra|full: records one session of TURNS
// attempts into the new record FILE through the quiz's own record writer,
// one commit per attempt, with the writer's synchronous=EXTRA or, for the
// comparison, synchronous=FULL set on its connection after it opens. Times
// nothing itself: run it under a timer and strace -c -f.

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quorvel/knowledge/text.h"
#include "quorvel/record/record.h"
#include "quorvel/record/sqlite_record.h"

namespace quorvel {

// The benchmark's way to the writer's connection, which the record's own
// code hands to no one.
struct sqliteTestAccess {
  static sqlite3* connection(const sqliteWriter& writer) {
    return writer.db_.get();
  }
};

}  // namespace quorvel

int main(int argc, char** argv) {
  using namespace quorvel;
  const std::string_view setting = argc == 4 ? argv[3] : "";
  const std::optional<unsigned> parsed =
      argc == 4 ? parseUnsigned(argv[2]) : std::nullopt;
  const unsigned long turns = parsed.value_or(0);
  if (turns == 0 || (setting != "extra" && setting != "full")) {
    std::cerr << "usage: quorvel_sync_bench FILE TURNS extra|full\n";
    return 2;
  }
  std::string reason;
  const std::unique_ptr<recordWriter> record =
      openRecordWriter(argv[1], reason);
  if (record == nullptr) {
    std::cerr << argv[1] << ": " << reason << '\n';
    return 1;
  }
  if (setting == "full" &&
      execute(sqliteTestAccess::connection(
                  dynamic_cast<const sqliteWriter&>(*record)),
              "PRAGMA synchronous = FULL") != SQLITE_OK) {
    std::cerr << argv[1] << ": cannot set synchronous = FULL\n";
    return 1;
  }
  if (!record->beginSession({"bench", 1, "default", 1773050400}, reason)) {
    std::cerr << argv[1] << ": " << reason << '\n';
    return 1;
  }
  for (unsigned long turn = 1; turn <= turns; ++turn) {
    attempt a;
    a.turn = static_cast<unsigned>(turn);
    a.answeredAt = 1773050400 + static_cast<std::time_t>(turn);
    a.substance = "Metallic";
    a.facts = "Is: malleable";
    a.questionId = 8;
    a.question = "Is it more likely to be malleable or brittle?";
    a.options = "malleable / brittle";
    a.entry = 1;
    a.answer = "malleable";
    a.correct = true;
    a.settled = true;
    if (!record->addAttempt(a, reason)) {
      std::cerr << argv[1] << ": " << reason << '\n';
      return 1;
    }
  }
  return 0;
}
