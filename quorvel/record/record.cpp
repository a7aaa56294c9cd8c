#include "quorvel/record/record.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <tuple>
#include <utility>

#include "quorvel/record/sqlite_record.h"

namespace quorvel {

bool validStudentName(std::string_view name) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < name.size(); ++at) {
    const auto byte = static_cast<unsigned char>(name[at]);
    if (byte < 0x20 || byte == 0x7f) return false;
    // U+0080 to U+009F are C2 80 to C2 9F.
    if (byte == 0xc2 && at + 1 < name.size() &&
        static_cast<unsigned char>(name[at + 1]) < 0xa0) {
      return false;
    }
    // Continuation bytes belong to the character before them.
    if ((byte & 0xc0) != 0x80) ++characters;
  }
  return characters >= 1 && characters <= 64;
}

void addItem(itemFigures& a, const itemFigures& b) {
  a.attempts += b.attempts;
  a.correct += b.correct;
  a.unsettled += b.unsettled;
  for (std::size_t number = 0; number < a.typed.size(); ++number)
    a.typed[number] += b.typed[number];
  a.pairs.count += b.pairs.count;
  a.pairs.sumX += b.pairs.sumX;
  a.pairs.sumY += b.pairs.sumY;
  a.pairs.sumYY += b.pairs.sumYY;
  a.pairs.sumXY += b.pairs.sumXY;
}

void addFigures(recordFigures& total, const recordFigures& more) {
  total.sessions += more.sessions;
  total.attempts += more.attempts;
  total.correct += more.correct;

  std::map<std::string, studentFigures> students;
  for (const recordFigures* figures : {&std::as_const(total), &more}) {
    for (const studentFigures& row : figures->students) {
      studentFigures& merged = students[row.student];
      const bool first = merged.sessions == 0;
      merged.student = row.student;
      merged.sessions += row.sessions;
      merged.attempts += row.attempts;
      merged.correct += row.correct;
      merged.settledAttempts += row.settledAttempts;
      merged.settledCorrect += row.settledCorrect;
      merged.firstActive =
          first ? row.firstActive : std::min(merged.firstActive, row.firstActive);
      merged.lastActive = std::max(merged.lastActive, row.lastActive);
    }
  }
  total.students.clear();
  for (auto& entry : students)
    total.students.push_back(std::move(entry.second));

  std::vector<sessionFigures> sessions;
  sessions.reserve(total.sessionList.size() + more.sessionList.size());
  std::merge(total.sessionList.begin(), total.sessionList.end(),
             more.sessionList.begin(), more.sessionList.end(),
             std::back_inserter(sessions), startsBefore);
  total.sessionList = std::move(sessions);

  std::map<std::pair<unsigned, unsigned>, itemFigures> items;
  for (const recordFigures* figures : {&std::as_const(total), &more}) {
    for (const itemFigures& row : figures->items) {
      itemFigures& merged = items[{row.profile, row.questionId}];
      merged.profile = row.profile;
      merged.questionId = row.questionId;
      addItem(merged, row);
    }
  }
  total.items.clear();
  for (const auto& entry : items) total.items.push_back(entry.second);
}

bool startsBefore(const sessionFigures& a, const sessionFigures& b) {
  return std::tie(a.startedAt, a.student) < std::tie(b.startedAt, b.student);
}

std::unique_ptr<recordWriter> openRecordWriter(const std::string& location,
                                               std::string& reason) {
  return sqliteWriter::open(location, reason);
}

std::unique_ptr<recordReader> openRecordReader(const std::string& location,
                                               std::string& reason) {
  return sqliteReader::open(location, reason);
}

}  // namespace quorvel
