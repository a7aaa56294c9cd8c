// The read side of the record, for the teachers' report: the figures of one
// record file, counted by SQLite, and the sum of several files' figures.
//
// A file is read read-only, with a schema that is not trusted: it is never
// created or changed, and nothing is left beside it. Its application id and
// schema version are checked before anything else is read; then its tables
// and indexes must be exactly the ones quorvel writes, the file must pass
// SQLite's integrity check, and every counted value must lie in its range.
// Only those tables are read: never a view or other SQL that the file itself
// defines. A file that fails any of this is refused whole, so that a damaged
// record never gives a silently wrong report.

#ifndef QUORVEL_RECORD_READING_H_
#define QUORVEL_RECORD_READING_H_

#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// One student's figures.
struct studentFigures {
  std::string student;
  long long sessions = 0;
  long long attempts = 0;
  long long correct = 0;
  // UTC "YYYY-MM-DDTHH:MM:SSZ": the latest session start or answer.
  std::string lastActive;

  bool operator==(const studentFigures&) const = default;
};

// One item's figures: the attempts at one question on one substance.
struct itemFigures {
  unsigned profile = 0;     // index into kProfiles
  unsigned questionId = 0;  // 0..11
  long long attempts = 0;
  long long correct = 0;
  long long unsettled = 0;  // attempts whose shown facts did not settle it

  bool operator==(const itemFigures&) const = default;
};

// The figures of one or more records.
struct recordFigures {
  long long sessions = 0;
  long long attempts = 0;
  long long correct = 0;
  // By name, ordered bytewise; every student with a session.
  std::vector<studentFigures> students;
  // Ordered by profile, then question id; only items with attempts.
  std::vector<itemFigures> items;

  bool operator==(const recordFigures&) const = default;
};

// Reads the figures of the record at `path` into `figures`, replacing what it
// held; with `student`, only that student's sessions and attempts count.
// False, with `reason` set, when the file is refused: "No such file or
// directory" and the other strerror texts, "is a directory", "not a regular
// file", "not a quorvel record", "record of a newer version", "damaged or
// altered record", "unfinished commit in a journal beside it", or SQLite's
// message. Waits up to ten seconds for a quiz's commit to finish.
bool readRecord(const std::string& path,
                const std::optional<std::string>& student,
                recordFigures& figures, std::string& reason);

// Adds `more` to `total`: sums the counts, merges the students by name
// (their counts summed, the later last activity kept) and the items by
// profile and question id, keeping both orders.
void addFigures(recordFigures& total, const recordFigures& more);

}  // namespace quorvel

#endif  // QUORVEL_RECORD_READING_H_
