#include "quorvel/record/record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "quorvel/record/schema.h"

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

namespace {

constexpr char kInsertSession[] =
    "INSERT INTO main.sessions (student, seed, mode, started_at)\n"
    "VALUES (?1, ?2, ?3, ?4)";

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
  return isRegularFile(path, reason);
}

// Refuses, before SQLite sees it, a file that can never become a record:
// SQLite would leave -wal and -shm files beside a write-ahead-log database.
// Only what no concurrent quiz could change is decided here; the rest waits
// for the write transaction. A file with a journal beside it may have a
// header torn by a power cut that the journal repairs, so it goes straight to
// SQLite, which rolls the journal back.
bool couldBeRecord(const std::string& path, std::string& reason) {
  struct stat journal {};
  if (::stat((path + "-journal").c_str(), &journal) == 0) return true;
  fileHeader header;
  if (!peekHeader(path, header, reason)) return false;
  if (header.empty) return true;
  if (!header.database ||
      (header.applicationId != 0 && header.applicationId != kApplicationId)) {
    reason = kNotARecord;
    return false;
  }
  if (header.applicationId == kApplicationId &&
      header.schemaVersion > kSchemaVersion) {
    reason = kNewerRecord;
    return false;
  }
  return true;
}

bool pragmaValue(sqlite3* db, const char* pragma, long long& value,
                 std::string& reason) {
  statement query(db, pragma);
  if (!query.ok()) {
    reason = failureReason(db, query.prepareCode());
    return false;
  }
  const int code = query.step();
  if (code != SQLITE_ROW) {
    reason = failureReason(db, code);
    return false;
  }
  value = query.integer(0);
  return true;
}

// Inside the write transaction: creates the schema in an empty file, or
// checks that the file is a record of this version.
bool adoptFile(sqlite3* db, std::string& reason) {
  long long applicationId = 0, version = 0, objects = 0;
  if (!pragmaValue(db, "PRAGMA main.application_id", applicationId, reason) ||
      !pragmaValue(db, "PRAGMA main.user_version", version, reason) ||
      !pragmaValue(db, "SELECT count(*) FROM main.sqlite_schema", objects,
                   reason)) {
    return false;
  }
  if (applicationId == 0 && version == 0 && objects == 0) {
    const int code = createSchema(db);
    if (code != SQLITE_OK) reason = failureReason(db, code);
    return code == SQLITE_OK;
  }
  if (applicationId != kApplicationId) {
    reason = kNotARecord;
    return false;
  }
  if (version > kSchemaVersion) {
    reason = kNewerRecord;
    return false;
  }
  if (version < kSchemaVersion) {
    reason = kDamagedRecord;
    return false;
  }
  return checkOwnObjects(db, reason);
}

void removeIfEmpty(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && status.st_size == 0) {
    ::unlink(path.c_str());
  }
}

// SQLITE_STATIC: the caller keeps `text` alive until the statement is reset.
// An empty view may have no characters at all, which SQLite would bind as
// NULL; it is bound as the empty text.
void bindText(sqlite3_stmt* insert, int position, std::string_view text) {
  sqlite3_bind_text(insert, position, text.empty() ? "" : text.data(),
                    static_cast<int>(text.size()), SQLITE_STATIC);
}

}  // namespace

recordFile::~recordFile() { close(); }

recordFile::recordFile(recordFile&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      insertSession_(std::exchange(other.insertSession_, nullptr)),
      insertAttempt_(std::exchange(other.insertAttempt_, nullptr)),
      session_(std::exchange(other.session_, 0)) {}

recordFile& recordFile::operator=(recordFile&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    insertSession_ = std::exchange(other.insertSession_, nullptr);
    insertAttempt_ = std::exchange(other.insertAttempt_, nullptr);
    session_ = std::exchange(other.session_, 0);
  }
  return *this;
}

void recordFile::close() {
  sqlite3_finalize(insertSession_);
  sqlite3_finalize(insertAttempt_);
  sqlite3_close_v2(db_);
  insertSession_ = insertAttempt_ = nullptr;
  db_ = nullptr;
  session_ = 0;
}

bool recordFile::open(const std::string& path, std::string& reason) {
  close();
  bool created = false;
  if (!createOrFind(path, created, reason)) return false;
  if (!created && !couldBeRecord(path, reason)) return false;

  sqlite3* db = nullptr;
  sqlite3_stmt* insertSession = nullptr;
  sqlite3_stmt* insertAttempt = nullptr;
  // Without SQLITE_OPEN_CREATE: the file exists by now, and SQLite must not
  // make another if it vanished.
  int code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  bool adopted = false;
  if (code == SQLITE_OK) {
    configureConnection(db);
    code = execute(db, "PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON");
  }
  // One write transaction decides whether the file is new or ours, so that
  // quizzes opening a new file at the same moment agree on it: the first
  // creates the schema, the others wait and then find it.
  if (code == SQLITE_OK) code = execute(db, "BEGIN IMMEDIATE");
  if (code == SQLITE_OK) {
    adopted = adoptFile(db, reason);
    if (adopted) {
      code =
          sqlite3_prepare_v2(db, kInsertSession, -1, &insertSession, nullptr);
      if (code == SQLITE_OK) {
        code =
            sqlite3_prepare_v2(db, kInsertAttempt, -1, &insertAttempt, nullptr);
      }
      if (code == SQLITE_OK) code = execute(db, "COMMIT");
      if (code != SQLITE_OK) {
        reason = failureReason(db, code);
        adopted = false;
      }
    }
    if (!adopted) execute(db, "ROLLBACK");
  } else {
    reason = db != nullptr ? failureReason(db, code) : "out of memory";
  }
  if (!adopted) {
    sqlite3_finalize(insertSession);
    sqlite3_finalize(insertAttempt);
    sqlite3_close_v2(db);
    if (created) removeIfEmpty(path);
    return false;
  }
  db_ = db;
  insertSession_ = insertSession;
  insertAttempt_ = insertAttempt;
  return true;
}

bool recordFile::beginSession(const sessionStart& start, std::string& reason) {
  if (db_ == nullptr) {
    reason = "no record open";
    return false;
  }
  const std::string startedAt = utcText(start.startedAt);
  bindText(insertSession_, 1, start.student);
  sqlite3_bind_int64(insertSession_, 2, start.seed);
  bindText(insertSession_, 3, start.mode);
  bindText(insertSession_, 4, startedAt);
  const int code = sqlite3_step(insertSession_);
  if (code != SQLITE_DONE) reason = failureReason(db_, code);
  sqlite3_reset(insertSession_);
  sqlite3_clear_bindings(insertSession_);
  if (code != SQLITE_DONE) return false;
  session_ = sqlite3_last_insert_rowid(db_);
  return true;
}

bool recordFile::addAttempt(const attempt& a, std::string& reason) {
  if (db_ == nullptr || session_ == 0) {
    reason = "no session begun";
    return false;
  }
  const std::string answeredAt = utcText(a.answeredAt);
  sqlite3_stmt* insert = insertAttempt_;
  sqlite3_bind_int64(insert, 1, session_);
  sqlite3_bind_int64(insert, 2, a.turn);
  bindText(insert, 3, answeredAt);
  bindText(insert, 4, a.substance);
  bindText(insert, 5, a.facts);
  sqlite3_bind_int64(insert, 6, a.questionId);
  bindText(insert, 7, a.question);
  bindText(insert, 8, a.options);
  sqlite3_bind_int64(insert, 9, a.entry);
  bindText(insert, 10, a.answer);
  sqlite3_bind_int64(insert, 11, a.correct ? 1 : 0);
  sqlite3_bind_int64(insert, 12, a.settled ? 1 : 0);
  // In autocommit mode the step is the commit.
  const int code = sqlite3_step(insert);
  if (code != SQLITE_DONE) reason = failureReason(db_, code);
  sqlite3_reset(insert);
  sqlite3_clear_bindings(insert);
  return code == SQLITE_DONE;
}

}  // namespace quorvel
