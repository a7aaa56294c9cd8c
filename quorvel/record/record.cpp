#include "quorvel/record/record.h"

#include <algorithm>
#include <map>
#include <utility>

#include "quorvel/record/postgresql_module.h"
#include "quorvel/record/postgresql_record.h"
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

void addFigures(recordFigures& total, const recordFigures& more) {
  total.sessions += more.sessions;
  total.attempts += more.attempts;
  total.correct += more.correct;

  std::map<std::string, studentFigures> students;
  for (const recordFigures* figures : {&std::as_const(total), &more}) {
    for (const studentFigures& row : figures->students) {
      studentFigures& merged = students[row.student];
      merged.student = row.student;
      merged.sessions += row.sessions;
      merged.attempts += row.attempts;
      merged.correct += row.correct;
      merged.lastActive = std::max(merged.lastActive, row.lastActive);
    }
  }
  total.students.clear();
  for (auto& entry : students)
    total.students.push_back(std::move(entry.second));

  std::map<std::pair<unsigned, unsigned>, itemFigures> items;
  for (const recordFigures* figures : {&std::as_const(total), &more}) {
    for (const itemFigures& row : figures->items) {
      itemFigures& merged = items[{row.profile, row.questionId}];
      merged.profile = row.profile;
      merged.questionId = row.questionId;
      merged.attempts += row.attempts;
      merged.correct += row.correct;
      merged.unsettled += row.unsettled;
    }
  }
  total.items.clear();
  for (const auto& entry : items) total.items.push_back(entry.second);
}

bool isServerLocation(std::string_view location) {
  return location.starts_with("postgresql://") ||
         location.starts_with("postgres://");
}

std::string shownLocation(std::string_view location) {
  if (!isServerLocation(location)) return std::string(location);
  return std::string(location.substr(0, location.find('?')));
}

std::optional<std::string> locationMisuse(const std::string& location) {
  if (!isServerLocation(location)) return std::nullopt;
  std::string ignored;
  const postgresqlModule* module = loadPostgresqlModule(ignored);
  bool hasPassword = false;
  if (module == nullptr ||
      !module->uriHasPassword(location, hasPassword, ignored) || !hasPassword) {
    return std::nullopt;
  }
  return "give the password in ~/.pgpass or PGPASSFILE, not on the command "
         "line";
}

std::unique_ptr<recordWriter> openRecordWriter(
    const std::string& location, std::string& reason,
    const std::function<void()>& onBusy) {
  if (isServerLocation(location)) {
    return postgresqlWriter::open(location, onBusy, reason);
  }
  return sqliteWriter::open(location, reason);
}

std::unique_ptr<recordReader> openRecordReader(const std::string& location,
                                               std::string& reason) {
  if (isServerLocation(location)) {
    return postgresqlReader::open(location, reason);
  }
  return sqliteReader::open(location, reason);
}

}  // namespace quorvel
