#include "quorvel/record/schema.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace quorvel {

// The texts are the file format: SQLite keeps each one verbatim, and the
// reader compares them character for character. Change one only with a new
// kSchemaVersion.
const std::array<schemaObject, 4> kOwnObjects = {{
    {"table", "sessions",
     "CREATE TABLE sessions (\n"
     "  id INTEGER PRIMARY KEY,\n"
     "  student TEXT NOT NULL,\n"
     "  seed INTEGER NOT NULL CHECK (seed BETWEEN 0 AND 4294967295),\n"
     "  mode TEXT NOT NULL CHECK (mode IN ('default', 'strict')),\n"
     "  started_at TEXT NOT NULL\n"
     ") STRICT"},
    {"table", "turns",
     "CREATE TABLE turns (\n"
     "  session INTEGER NOT NULL REFERENCES sessions (id),\n"
     "  turn INTEGER NOT NULL CHECK (turn >= 1),\n"
     "  answered_at TEXT NOT NULL,\n"
     "  substance TEXT NOT NULL CHECK (substance IN ('Ionic',\n"
     "    'Covalent_Network', 'Metallic', 'Dipole_Dipole',\n"
     "    'Hydrogen_Bonding', 'Dispersion')),\n"
     "  facts TEXT NOT NULL,\n"
     "  question_id INTEGER NOT NULL CHECK (question_id BETWEEN 0 AND 11),\n"
     "  question TEXT NOT NULL,\n"
     "  options TEXT NOT NULL,\n"
     "  entry INTEGER NOT NULL CHECK (entry >= 1),\n"
     "  answer TEXT NOT NULL,\n"
     "  correct INTEGER NOT NULL CHECK (correct IN (0, 1)),\n"
     "  settled INTEGER NOT NULL CHECK (settled IN (0, 1)),\n"
     "  PRIMARY KEY (session, turn)\n"
     ") STRICT"},
    // The report's per-item GROUP BY reads this index alone.
    {"index", "turns_by_item",
     "CREATE INDEX turns_by_item ON turns (substance, question_id, correct, "
     "settled)"},
    {"index", "sessions_by_student",
     "CREATE INDEX sessions_by_student ON sessions (student)"},
}};

namespace {

// For people and their own queries; the reader never reads it.
constexpr char kAttemptsView[] =
    "CREATE VIEW attempts AS\n"
    "SELECT s.student AS student, s.id AS session, s.seed AS seed,\n"
    "  t.turn AS turn, s.mode AS mode, t.answered_at AS answered_at,\n"
    "  t.substance AS substance, t.facts AS facts,\n"
    "  t.question_id AS question_id, t.question AS question,\n"
    "  t.options AS options, t.entry AS entry, t.answer AS answer,\n"
    "  t.correct AS correct, t.settled AS settled,\n"
    "  s.started_at AS started_at\n"
    "FROM turns AS t JOIN sessions AS s ON s.id = t.session";

constexpr unsigned char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                      'o', 'r', 'm', 'a', 't', ' ', '3', 0};

int bigEndian(const unsigned char* bytes) {
  return static_cast<int>((static_cast<unsigned>(bytes[0]) << 24) |
                          (static_cast<unsigned>(bytes[1]) << 16) |
                          (static_cast<unsigned>(bytes[2]) << 8) |
                          static_cast<unsigned>(bytes[3]));
}

}  // namespace

int createSchema(sqlite3* db) {
  for (const schemaObject& object : kOwnObjects) {
    const int code = execute(db, std::string(object.sql).c_str());
    if (code != SQLITE_OK) return code;
  }
  const int code = execute(db, kAttemptsView);
  if (code != SQLITE_OK) return code;
  // Both pragmas write the header inside the open transaction.
  const std::string marks =
      "PRAGMA application_id = " + std::to_string(kApplicationId) +
      "; PRAGMA user_version = " + std::to_string(kSchemaVersion);
  return execute(db, marks.c_str());
}

bool isRegularFile(const std::string& path, std::string& reason) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    reason = "is a directory";
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    reason = "not a regular file";
    return false;
  }
  return true;
}

bool peekHeader(const std::string& path, fileHeader& header,
                std::string& reason) {
  header = fileHeader{};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  unsigned char bytes[100];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t got = ::read(fd, bytes + filled, sizeof bytes - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  header.empty = filled == 0;
  // Bytes 18 and 19 are the write and read versions: 1 for the rollback
  // journal, 2 for a write-ahead log.
  header.database = filled == sizeof bytes &&
                    std::memcmp(bytes, kMagic, sizeof kMagic) == 0 &&
                    bytes[18] == 1 && bytes[19] == 1;
  if (header.database) {
    header.schemaVersion = bigEndian(bytes + 60);
    header.applicationId = bigEndian(bytes + 68);
  }
  return true;
}

void configureConnection(sqlite3* db) {
  sqlite3_extended_result_codes(db, 1);
  // Several quizzes may record into one file at once; a writer waits for
  // the others' commits rather than failing.
  sqlite3_busy_timeout(db, 10000);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
}

bool checkOwnObjects(sqlite3* db, std::string& reason) {
  statement find(db,
                 "SELECT type, sql FROM main.sqlite_schema WHERE name = ?1");
  if (!find.ok()) {
    reason = failureReason(db, find.prepareCode());
    return false;
  }
  for (const schemaObject& object : kOwnObjects) {
    find.bind(1, object.name);
    const int code = find.step();
    if (code != SQLITE_ROW) {
      reason = code == SQLITE_DONE ? kDamagedRecord : failureReason(db, code);
      return false;
    }
    if (find.text(0) != object.type || find.text(1) != object.sql) {
      reason = kDamagedRecord;
      return false;
    }
    find.reset();
  }
  return true;
}

std::string failureReason(sqlite3* db, int code) {
  // A read-only connection cannot roll a hot journal back.
  if (code == SQLITE_READONLY_ROLLBACK) {
    return "unfinished commit in a journal beside it";
  }
  switch (code & 0xff) {
    case SQLITE_NOTADB:
      return kNotARecord;
    case SQLITE_CORRUPT:
      return kDamagedRecord;
    default:
      return sqlite3_errmsg(db);
  }
}

std::string utcText(std::time_t when) {
  std::tm parts{};
  if (gmtime_r(&when, &parts) == nullptr) return "";
  char text[32];
  const std::size_t length =
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return std::string(text, length);
}

statement::statement(sqlite3* db, std::string_view sql) {
  prepareCode_ = sqlite3_prepare_v2(
      db, sql.data(), static_cast<int>(sql.size()), &handle_, nullptr);
  if (prepareCode_ != SQLITE_OK) {
    sqlite3_finalize(handle_);
    handle_ = nullptr;
  }
}

statement::~statement() { sqlite3_finalize(handle_); }

statement::statement(statement&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      prepareCode_(other.prepareCode_) {}

statement& statement::operator=(statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    prepareCode_ = other.prepareCode_;
  }
  return *this;
}

void statement::bind(int position, std::string_view text) {
  sqlite3_bind_text(handle_, position, text.data(),
                    static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void statement::bind(int position, long long value) {
  sqlite3_bind_int64(handle_, position, value);
}

void statement::bindNull(int position) { sqlite3_bind_null(handle_, position); }

int statement::step() { return sqlite3_step(handle_); }

void statement::reset() {
  sqlite3_reset(handle_);
  sqlite3_clear_bindings(handle_);
}

long long statement::integer(int column) const {
  return sqlite3_column_int64(handle_, column);
}

std::string statement::text(int column) const {
  const unsigned char* characters = sqlite3_column_text(handle_, column);
  if (characters == nullptr) return "";
  return std::string(
      reinterpret_cast<const char*>(characters),
      static_cast<std::size_t>(sqlite3_column_bytes(handle_, column)));
}

int statement::type(int column) const {
  return sqlite3_column_type(handle_, column);
}

int execute(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

}  // namespace quorvel
