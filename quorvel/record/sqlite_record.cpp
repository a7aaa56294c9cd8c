#include "quorvel/record/sqlite_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvel/knowledge/content.h"
#include "quorvel/record/session_uuid.h"

namespace quorvel {

namespace {

constexpr char kInsertSession[] =
    "INSERT INTO main.sessions (student, seed, mode, started_at, uuid)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5)";

constexpr char kInsertAttempt[] =
    "INSERT INTO main.turns (session, turn, answered_at, substance, facts,\n"
    "  question_id, question, options, entry, answer, correct, settled)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";

// Creates `path` with mode 0600 when it is missing, since SQLite would create
// it with the umask's mode; `created` tells whether this call made it. An
// existing file is opened by no one here, so nothing truncates it.
bool createOrFind(const std::string& path, bool& created, std::string& reason) {
  created = false;
  const int fd =
      ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    // The umask may have taken the owner's bits away.
    ::fchmod(fd, 0600);
    ::close(fd);
    created = true;
    return true;
  }
  if (errno == EISDIR) {
    reason = "is a directory";
    return false;
  }
  if (errno != EEXIST) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

// The first bytes of every rollback journal SQLite writes.
constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9,
                                            0x20, 0xa1, 0x63, 0xd7};

// Whether the file beside the record is a journal SQLite wrote.
bool sqliteJournalBeside(const std::string& path) {
  const int fd =
      ::open((path + "-journal").c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  unsigned char bytes[sizeof kJournalMagic] = {};
  const ssize_t got = ::read(fd, bytes, sizeof bytes);
  ::close(fd);
  return got == static_cast<ssize_t>(sizeof bytes) &&
         std::memcmp(bytes, kJournalMagic, sizeof bytes) == 0;
}

// Whether SQLite may open an existing file for recording. A file with
// SQLite's journal beside it may have a header torn by a power cut that the
// journal repairs, so it goes straight to SQLite, which rolls the journal
// back; everything else must look like a database SQLite may be handed, so
// that a file refused here keeps whatever lies beside it.
bool mayRecordInto(const std::string& path, std::string& reason) {
  if (sqliteJournalBeside(path)) return isRegularFile(path, reason);
  bool empty = false;
  return sqliteMayOpen(path, empty, reason);
}

// SQLite's locks cannot be trusted on a network file system: NFS, SMB,
// SMB2 and CIFS, by the magic numbers statfs reports for them.
bool onNetworkFileSystem(const std::string& path) {
  struct statfs system {};
  if (::statfs(path.c_str(), &system) != 0) return false;
  switch (static_cast<unsigned long>(system.f_type)) {
    case 0x6969:      // NFS
    case 0x517b:      // SMB
    case 0xfe534d42:  // SMB2
    case 0xff534d42:  // CIFS
      return true;
    default:
      return false;
  }
}

// The folder a path names its file in.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Refuses a record that grants other users any access: it would leave
// students' results open to every account on the computer, or let any of
// them alter the record. Checked once the file is known to be a record or
// blank, so that another program's file is called what it is.
bool privateToItsUsers(const std::string& path, std::string& reason) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && (status.st_mode & 0006) != 0) {
    reason = "open to every user; run chmod o-rwx on it first";
    return false;
  }
  return true;
}

void removeIfEmpty(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && status.st_size == 0) {
    ::unlink(path.c_str());
  }
}

// Each query names the main schema's own tables, so that nothing in the
// file (a view, a temporary table) can stand in for them.
constexpr char kStudents[] =
    "SELECT s.student, count(DISTINCT s.id), count(t.session),\n"
    "  coalesce(sum(t.correct), 0),\n"
    "  max(max(s.started_at), coalesce(max(t.answered_at), ''))\n"
    "FROM main.sessions AS s LEFT JOIN main.turns AS t ON t.session = s.id\n"
    "WHERE (?1 IS NULL OR s.student = ?1)\n"
    "  AND s.id NOT IN (SELECT value FROM json_each(?2))\n"
    "GROUP BY s.student ORDER BY s.student";

// The last column counts the values out of range, which make the file
// refused. Over all students and sessions the query reads the covering
// index turns_by_item alone.
constexpr char kAllItems[] =
    "SELECT substance, question_id, count(*), sum(correct), sum(settled = 0),\n"
    "  sum(correct NOT IN (0, 1) OR settled NOT IN (0, 1))\n"
    "FROM main.turns GROUP BY substance, question_id";

// The same for one student (?1), or for every student; both without the
// sessions that ?2 lists. The student's query finds her sessions by the
// index sessions_by_student.
#define QUORVEL_SOME_ITEMS                                             \
  "SELECT t.substance, t.question_id, count(*), sum(t.correct),\n"     \
  "  sum(t.settled = 0),\n"                                            \
  "  sum(t.correct NOT IN (0, 1) OR t.settled NOT IN (0, 1))\n"        \
  "FROM main.sessions AS s JOIN main.turns AS t ON t.session = s.id\n" \
  "WHERE s.id NOT IN (SELECT value FROM json_each(?2))\n"
constexpr char kStudentItems[] = QUORVEL_SOME_ITEMS
    "  AND s.student = ?1 GROUP BY t.substance, t.question_id";
constexpr char kItemsLeavingOut[] =
    QUORVEL_SOME_ITEMS "GROUP BY t.substance, t.question_id";

// The sessions that count, with their identities.
constexpr char kSessions[] =
    "SELECT id, uuid FROM main.sessions WHERE ?1 IS NULL OR student = ?1";
constexpr char kVersion1Sessions[] =
    "SELECT id, NULL FROM main.sessions WHERE ?1 IS NULL OR student = ?1";

// The sessions of this record that count: `fresh` by identity, those that
// `sessions` has counted before in `again`, and their row ids as a JSON
// array in `leftOut`, for the counting queries to leave out.
//
// A record of version 1 has no UUIDs, and one that is only read cannot be
// given any: each of its sessions is named by the file's identity and its
// row id instead. That names it once, and the same way whenever the file is
// read, so no session of another record can take its name; but a copy of
// a version-1 file is another file, and its sessions count again, as they
// did before sessions had identities, until a quiz upgrades each file.
bool sortSessions(sqlite3* db, fileKind kind, const std::string& fileIdentity,
                  const std::optional<std::string>& student,
                  const countedSessions& sessions,
                  std::vector<std::string>& fresh,
                  std::vector<std::string>& again, std::string& leftOut,
                  std::string& reason) {
  const bool version1 = kind == fileKind::version1;
  statement query;
  if (!query.prepare(db, version1 ? kVersion1Sessions : kSessions, reason))
    return false;
  if (student) {
    query.bind(1, std::string_view(*student));
  } else {
    query.bindNull(1);
  }
  std::set<std::string> seenHere;
  leftOut = "[";
  int code;
  while ((code = query.step()) == SQLITE_ROW) {
    const long long id = query.integer(0);
    std::string identity = version1
                               ? fileIdentity + " session " + std::to_string(id)
                               : query.text(1);
    // A UUID is checked as every other value is; two sessions of one
    // record with one UUID mean a damaged unique index.
    if ((!version1 &&
         (query.type(1) != SQLITE_TEXT || !canonicalUuid(identity))) ||
        !seenHere.insert(identity).second) {
      reason = kDamagedRecord;
      return false;
    }
    if (sessions.counted.contains(identity)) {
      if (leftOut.size() > 1) leftOut += ',';
      leftOut += std::to_string(id);
      again.push_back(std::move(identity));
    } else {
      fresh.push_back(std::move(identity));
    }
  }
  leftOut += ']';
  if (code != SQLITE_DONE) {
    reason = failureReason(db, code);
    return false;
  }
  return true;
}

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

bool readStudents(sqlite3* db, const std::optional<std::string>& student,
                  const std::string& leftOut, recordFigures& figures,
                  std::string& reason) {
  statement query;
  if (!query.prepare(db, kStudents, reason)) return false;
  if (student) {
    query.bind(1, std::string_view(*student));
  } else {
    query.bindNull(1);
  }
  query.bind(2, std::string_view(leftOut));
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
               const std::string& leftOut, recordFigures& figures,
               std::string& reason) {
  const bool all = !student && leftOut == "[]";
  statement query;
  if (!query.prepare(db,
                     all       ? kAllItems
                     : student ? kStudentItems
                               : kItemsLeavingOut,
                     reason)) {
    return false;
  }
  if (student) query.bind(1, std::string_view(*student));
  if (!all) query.bind(2, std::string_view(leftOut));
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

}  // namespace

std::unique_ptr<sqliteWriter> sqliteWriter::open(
    const std::string& path, const std::function<void()>& onBusy,
    std::string& reason) {
  struct stat existing {};
  if (onNetworkFileSystem(
          ::stat(path.c_str(), &existing) == 0 ? path : folderOf(path))) {
    reason = "on a network file system, where its locks cannot be trusted";
    return nullptr;
  }
  bool created = false;
  if (!createOrFind(path, created, reason)) return nullptr;
  if (!created && !mayRecordInto(path, reason)) return nullptr;

  auto writer = std::make_unique<sqliteWriter>(onBusy);
  // Without SQLITE_OPEN_CREATE: the file exists by now, and SQLite must not
  // make another if it vanished.
  bool opened = openDatabase(path, SQLITE_OPEN_READWRITE, writer->waiter_,
                             writer->db_, reason);
  sqlite3* db = writer->db_.get();
  if (opened) {
    const int code = execute(db, "PRAGMA synchronous = EXTRA");
    opened = code == SQLITE_OK;
    if (!opened) reason = failureReason(db, code);
  }
  // One write transaction decides whether the file is new or ours, so that
  // quizzes opening a new file at the same moment agree on it: the first
  // creates the schema, the others wait and then find it. A record of
  // version 1 is upgraded in the same transaction, so that every quiz finds
  // it either upgraded whole or not at all.
  if (opened) {
    int code = execute(db, "BEGIN IMMEDIATE");
    if (code != SQLITE_OK) {
      reason = failureReason(db, code);
      opened = false;
    } else {
      fileKind kind = fileKind::blank;
      opened = admitFile(db, kind, reason) && privateToItsUsers(path, reason) &&
               (kind == fileKind::record ||
                (kind == fileKind::version1 ? upgradeFromVersion1(db, reason)
                                            : createSchema(db, reason))) &&
               writer->insertSession_.prepare(db, kInsertSession, reason) &&
               writer->insertAttempt_.prepare(db, kInsertAttempt, reason);
      if (opened) {
        code = execute(db, "COMMIT");
        opened = code == SQLITE_OK;
        if (!opened) reason = failureReason(db, code);
      }
      if (!opened) execute(db, "ROLLBACK");
    }
  }
  // Foreign keys come on after the upgrade, which remakes the table that
  // turns refer to (SQLite ignores the pragma inside a transaction).
  if (opened) {
    const int code = execute(db, "PRAGMA foreign_keys = ON");
    opened = code == SQLITE_OK;
    if (!opened) reason = failureReason(db, code);
  }
  if (!opened) {
    writer.reset();
    if (created) removeIfEmpty(path);
    return nullptr;
  }
  return writer;
}

bool sqliteWriter::beginSession(const sessionStart& start,
                                std::string& reason) {
  std::string uuid;
  if (!newSessionUuid(uuid, reason)) return false;
  insertSession_.bind(1, std::string_view(start.student));
  insertSession_.bind(2, static_cast<long long>(start.seed));
  insertSession_.bind(3, start.mode);
  insertSession_.bind(4, std::string_view(utcText(start.startedAt)));
  insertSession_.bind(5, std::string_view(uuid));
  if (!insertSession_.run(reason)) return false;
  session_ = sqlite3_last_insert_rowid(db_.get());
  return true;
}

bool sqliteWriter::addAttempt(const attempt& a, std::string& reason) {
  if (session_ == 0) {
    reason = "no session begun";
    return false;
  }
  insertAttempt_.bind(1, session_);
  insertAttempt_.bind(2, static_cast<long long>(a.turn));
  insertAttempt_.bind(3, std::string_view(utcText(a.answeredAt)));
  insertAttempt_.bind(4, a.substance);
  insertAttempt_.bind(5, std::string_view(a.facts));
  insertAttempt_.bind(6, static_cast<long long>(a.questionId));
  insertAttempt_.bind(7, a.question);
  insertAttempt_.bind(8, std::string_view(a.options));
  insertAttempt_.bind(9, a.entry);
  insertAttempt_.bind(10, a.answer);
  insertAttempt_.bind(11, static_cast<long long>(a.correct ? 1 : 0));
  insertAttempt_.bind(12, static_cast<long long>(a.settled ? 1 : 0));
  // In autocommit mode the step is the commit.
  return insertAttempt_.run(reason);
}

std::unique_ptr<sqliteReader> sqliteReader::open(
    const std::string& path, const std::function<void()>& onBusy,
    std::string& reason) {
  // Judged before SQLite sees the file, which would leave -wal and -shm
  // files beside a write-ahead-log database even when opened read-only.
  bool empty = false;
  if (!sqliteMayOpen(path, empty, reason)) return nullptr;
  if (empty) {
    reason = kNotARecord;
    return nullptr;
  }
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  auto reader = std::make_unique<sqliteReader>(onBusy);
  reader->identity_ = "file " + std::to_string(status.st_dev) + ":" +
                      std::to_string(status.st_ino);
  if (!openDatabase(path, SQLITE_OPEN_READONLY, reader->waiter_, reader->db_,
                    reason)) {
    return nullptr;
  }
  return reader;
}

bool sqliteReader::readFigures(const std::optional<std::string>& student,
                               countedSessions& sessions,
                               recordFigures& figures, std::string& reason) {
  figures = recordFigures{};
  sqlite3* db = db_.get();
  // Sorting for the GROUP BYs stays in memory, not in a temporary file.
  const int code = execute(db, "PRAGMA temp_store = MEMORY; BEGIN");
  if (code != SQLITE_OK) {
    reason = failureReason(db, code);
    return false;
  }
  // One read transaction: the checks and the counts see the same file, even
  // while quizzes commit to it.
  //
  // No whole-file check runs first: on a record of 1,000,000 attempts
  // integrity_check takes 1.3 s and quick_check 0.3 s of CPU, against 0.7 s
  // for the whole report, and the transaction holds the quizzes' commits
  // back for as long as it lasts. Over the whole record the counts read
  // every page of both tables and of the indexes they use, and SQLite
  // checks each page it reads
  // (cell_size_check on, see openDatabase): a damaged page fails the read,
  // and the values counted are checked below.
  fileKind kind = fileKind::blank;
  bool read = admitFile(db, kind, reason);
  if (read && kind == fileKind::blank) {
    reason = kNotARecord;
    read = false;
  }
  std::vector<std::string> fresh, again;
  std::string leftOut;
  read = read &&
         sortSessions(db, kind, identity_, student, sessions, fresh, again,
                      leftOut, reason) &&
         readStudents(db, student, leftOut, figures, reason) &&
         readItems(db, student, leftOut, figures, reason);
  execute(db, "COMMIT");
  if (!read) {
    figures = recordFigures{};
    return false;
  }
  sessions.counted.insert(fresh.begin(), fresh.end());
  sessions.repeated.insert(again.begin(), again.end());
  return true;
}

}  // namespace quorvel
