// The record's file format and the SQLite plumbing that the writing and the
// reading side share: the marks in the file's header, the schema, the check
// that a file's tables are exactly ours, and a statement handle that
// finalizes itself. Internal to quorvel/record: nothing outside this folder
// includes it, so that sqlite3.h stays in this layer.

#ifndef QUORVEL_RECORD_SCHEMA_H_
#define QUORVEL_RECORD_SCHEMA_H_

#include <sqlite3.h>

#include <array>
#include <ctime>
#include <string>
#include <string_view>

namespace quorvel {

// PRAGMA application_id of every quorvel record: 'QRVL' in ASCII.
constexpr int kApplicationId = 0x5152564C;
// PRAGMA user_version: the schema version this build writes and reads.
constexpr int kSchemaVersion = 1;

// The refusals both sides give, word for word.
constexpr char kNotARecord[] = "not a quorvel record";
constexpr char kNewerRecord[] = "record of a newer version";
constexpr char kDamagedRecord[] = "damaged or altered record";

// The objects the reader relies on, each with the exact text SQLite keeps for
// it in sqlite_schema; a file whose object differs by one character has been
// altered.
struct schemaObject {
  std::string_view type;  // "table" or "index"
  std::string_view name;
  std::string_view sql;
};
extern const std::array<schemaObject, 4> kOwnObjects;

// Creates the whole schema of a new record, kOwnObjects and the `attempts`
// view, and marks it with the application id and the schema version. Returns
// SQLite's code. REQUIRES: inside the write transaction that found the file
// empty.
int createSchema(sqlite3* db);

// What the first 100 bytes of a file say, read with a plain read() before
// SQLite opens it, so that SQLite is never handed a file it would write
// beside (a write-ahead-log database gets -wal and -shm files at once).
struct fileHeader {
  bool empty = false;     // zero bytes: a record not yet created
  bool database = false;  // an SQLite database in rollback-journal mode
  int applicationId = 0;  // meaningful only when `database`
  int schemaVersion = 0;  // PRAGMA user_version; likewise
};

// Reads the header of the regular file at `path`. False, with `reason` set to
// the strerror text, when the file cannot be read.
bool peekHeader(const std::string& path, fileHeader& header,
                std::string& reason);

// Checks that path names a regular file: false with `reason` set otherwise
// ("is a directory", "not a regular file", or the strerror text of stat,
// such as "No such file or directory").
bool isRegularFile(const std::string& path, std::string& reason);

// Applies the settings every connection to a record gets: extended result
// codes, a busy timeout of ten seconds, and a schema that is not trusted, so
// that nothing the file defines can call a function with side effects.
void configureConnection(sqlite3* db);

// Checks, on a connection inside a transaction, that the file holds each of
// kOwnObjects exactly. False, with `reason`, otherwise.
bool checkOwnObjects(sqlite3* db, std::string& reason);

// The refusal for a failed SQLite call: kNotARecord for a file that is no
// database, kDamagedRecord for a corrupt one, a word on the journal when a
// read-only connection finds an unfinished commit, SQLite's own message
// otherwise.
std::string failureReason(sqlite3* db, int code);

// `when` as UTC text, "YYYY-MM-DDTHH:MM:SSZ"; empty when gmtime cannot
// convert it.
std::string utcText(std::time_t when);

// A prepared statement that finalizes itself. Move-only.
class statement {
 public:
  statement() = default;
  // Prepares `sql` on `db`; check ok() afterwards.
  statement(sqlite3* db, std::string_view sql);
  ~statement();
  statement(statement&& other) noexcept;
  statement& operator=(statement&& other) noexcept;
  statement(const statement&) = delete;
  statement& operator=(const statement&) = delete;

  bool ok() const { return handle_ != nullptr; }
  // The code of the prepare, SQLITE_OK when ok().
  int prepareCode() const { return prepareCode_; }
  sqlite3_stmt* get() const { return handle_; }

  // Binds by position, from 1. SQLITE_TRANSIENT: the text is copied.
  void bind(int position, std::string_view text);
  void bind(int position, long long value);
  void bindNull(int position);

  // Steps once: SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  // Resets for the next run and clears the bindings.
  void reset();

  long long integer(int column) const;
  std::string text(int column) const;
  int type(int column) const;

 private:
  sqlite3_stmt* handle_ = nullptr;
  int prepareCode_ = SQLITE_OK;
};

// Runs SQL that returns no rows. Returns SQLite's code.
int execute(sqlite3* db, const char* sql);

}  // namespace quorvel

#endif  // QUORVEL_RECORD_SCHEMA_H_
