#include "quorvel/record/reading.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string_view>
#include <utility>

#include "quorvel/knowledge/content.h"
#include "quorvel/record/record.h"
#include "quorvel/record/schema.h"

namespace quorvel {

namespace {

// Each query names the main schema's own tables, so that nothing in the
// file (a view, a temporary table) can stand in for them.
constexpr char kStudents[] =
    "SELECT s.student, count(DISTINCT s.id), count(t.session),\n"
    "  coalesce(sum(t.correct), 0),\n"
    "  max(max(s.started_at), coalesce(max(t.answered_at), ''))\n"
    "FROM main.sessions AS s LEFT JOIN main.turns AS t ON t.session = s.id\n"
    "WHERE ?1 IS NULL OR s.student = ?1\n"
    "GROUP BY s.student ORDER BY s.student";

// The last column counts the values out of range, which make the file
// refused. Over all students the query reads the covering index
// turns_by_item alone.
constexpr char kAllItems[] =
    "SELECT substance, question_id, count(*), sum(correct), sum(settled = 0),\n"
    "  sum(correct NOT IN (0, 1) OR settled NOT IN (0, 1))\n"
    "FROM main.turns GROUP BY substance, question_id";

constexpr char kStudentItems[] =
    "SELECT t.substance, t.question_id, count(*), sum(t.correct),\n"
    "  sum(t.settled = 0),\n"
    "  sum(t.correct NOT IN (0, 1) OR t.settled NOT IN (0, 1))\n"
    "FROM main.sessions AS s JOIN main.turns AS t ON t.session = s.id\n"
    "WHERE s.student = ?1 GROUP BY t.substance, t.question_id";

// "YYYY-MM-DDTHH:MM:SSZ", digit for digit.
bool plausibleTime(std::string_view text) {
  constexpr std::string_view kShape = "0000-00-00T00:00:00Z";
  if (text.size() != kShape.size()) return false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[at])) != 0;
    if (kShape[at] == '0' ? !digit : text[at] != kShape[at]) return false;
  }
  return true;
}

std::optional<unsigned> profileNamed(std::string_view name) {
  for (unsigned index = 0; index < kProfiles.size(); ++index) {
    if (kProfiles[index].name == name) return index;
  }
  return std::nullopt;
}

// Closes the connection however the read ends.
struct connection {
  sqlite3* db = nullptr;
  ~connection() { sqlite3_close_v2(db); }
};

bool readStudents(sqlite3* db, const std::optional<std::string>& student,
                  recordFigures& figures, std::string& reason) {
  statement query(db, kStudents);
  if (!query.ok()) {
    reason = failureReason(db, query.prepareCode());
    return false;
  }
  if (student) {
    query.bind(1, std::string_view(*student));
  } else {
    query.bindNull(1);
  }
  int code;
  while ((code = query.step()) == SQLITE_ROW) {
    studentFigures row;
    row.student = query.text(0);
    row.sessions = query.integer(1);
    row.attempts = query.integer(2);
    row.correct = query.integer(3);
    row.lastActive = query.text(4);
    if (query.type(0) != SQLITE_TEXT || !validStudentName(row.student) ||
        !plausibleTime(row.lastActive)) {
      reason = kDamagedRecord;
      return false;
    }
    figures.sessions += row.sessions;
    figures.attempts += row.attempts;
    figures.correct += row.correct;
    figures.students.push_back(std::move(row));
  }
  if (code != SQLITE_DONE) {
    reason = failureReason(db, code);
    return false;
  }
  return true;
}

bool readItems(sqlite3* db, const std::optional<std::string>& student,
               recordFigures& figures, std::string& reason) {
  statement query(db, student ? kStudentItems : kAllItems);
  if (!query.ok()) {
    reason = failureReason(db, query.prepareCode());
    return false;
  }
  if (student) query.bind(1, std::string_view(*student));
  long long attempts = 0, correct = 0;
  int code;
  while ((code = query.step()) == SQLITE_ROW) {
    const std::optional<unsigned> profile = profileNamed(query.text(0));
    const long long questionId = query.integer(1);
    if (!profile || query.type(1) != SQLITE_INTEGER || questionId < 0 ||
        questionId >= kQuestionCount || query.integer(5) != 0) {
      reason = kDamagedRecord;
      return false;
    }
    itemFigures item;
    item.profile = *profile;
    item.questionId = static_cast<unsigned>(questionId);
    item.attempts = query.integer(2);
    item.correct = query.integer(3);
    item.unsettled = query.integer(4);
    attempts += item.attempts;
    correct += item.correct;
    figures.items.push_back(item);
  }
  if (code != SQLITE_DONE) {
    reason = failureReason(db, code);
    return false;
  }
  // Every turn belongs to a session: the items count what the students
  // count, or some turns have lost their session.
  if (attempts != figures.attempts || correct != figures.correct) {
    reason = kDamagedRecord;
    return false;
  }
  std::sort(figures.items.begin(), figures.items.end(),
            [](const itemFigures& a, const itemFigures& b) {
              return std::pair(a.profile, a.questionId) <
                     std::pair(b.profile, b.questionId);
            });
  return true;
}

bool passesIntegrityCheck(sqlite3* db, std::string& reason) {
  statement check(db, "PRAGMA main.integrity_check(1)");
  if (!check.ok()) {
    reason = failureReason(db, check.prepareCode());
    return false;
  }
  const int code = check.step();
  if (code != SQLITE_ROW) {
    reason = failureReason(db, code);
    return false;
  }
  if (check.text(0) != "ok") {
    reason = kDamagedRecord;
    return false;
  }
  return true;
}

bool readMarks(sqlite3* db, std::string& reason) {
  statement marks(db,
                  "SELECT (SELECT application_id FROM pragma_application_id),"
                  " (SELECT user_version FROM pragma_user_version)");
  if (!marks.ok()) {
    reason = failureReason(db, marks.prepareCode());
    return false;
  }
  const int code = marks.step();
  if (code != SQLITE_ROW) {
    reason = failureReason(db, code);
    return false;
  }
  if (marks.integer(0) != kApplicationId) {
    reason = kNotARecord;
    return false;
  }
  if (marks.integer(1) != kSchemaVersion) {
    reason = marks.integer(1) > kSchemaVersion ? kNewerRecord : kDamagedRecord;
    return false;
  }
  return true;
}

}  // namespace

bool readRecord(const std::string& path,
                const std::optional<std::string>& student,
                recordFigures& figures, std::string& reason) {
  figures = recordFigures{};
  if (!isRegularFile(path, reason)) return false;
  // The header's marks first, read without SQLite, which would leave -wal
  // and -shm files beside a write-ahead-log database even when opened
  // read-only.
  fileHeader header;
  if (!peekHeader(path, header, reason)) return false;
  if (!header.database || header.applicationId != kApplicationId) {
    reason = kNotARecord;
    return false;
  }
  if (header.schemaVersion > kSchemaVersion) {
    reason = kNewerRecord;
    return false;
  }
  connection file;
  int code =
      sqlite3_open_v2(path.c_str(), &file.db, SQLITE_OPEN_READONLY, nullptr);
  if (code != SQLITE_OK) {
    reason =
        file.db != nullptr ? failureReason(file.db, code) : "out of memory";
    return false;
  }
  configureConnection(file.db);
  // Sorting for the GROUP BYs stays in memory, not in a temporary file.
  code = execute(file.db, "PRAGMA temp_store = MEMORY; BEGIN");
  if (code != SQLITE_OK) {
    reason = failureReason(file.db, code);
    return false;
  }
  // One read transaction: the checks and the counts see the same file, even
  // while quizzes commit to it.
  const bool read = readMarks(file.db, reason) &&
                    checkOwnObjects(file.db, reason) &&
                    passesIntegrityCheck(file.db, reason) &&
                    readStudents(file.db, student, figures, reason) &&
                    readItems(file.db, student, figures, reason);
  execute(file.db, "COMMIT");
  if (!read) figures = recordFigures{};
  return read;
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

}  // namespace quorvel
