// The SQLite record's file format and the plumbing that its writing and its
// reading share: the marks in the file's header, the schema, the one
// decision of what a file is, and RAII handles for a connection and a
// statement. Internal to quorvel/record: nothing outside this folder
// includes it, so that sqlite3.h stays in this layer.

#ifndef QUORVEL_RECORD_SCHEMA_H_
#define QUORVEL_RECORD_SCHEMA_H_

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "quorvel/record/record.h"

namespace quorvel {

// PRAGMA application_id of every quorvel record: 'QRVL' in ASCII.
constexpr int kApplicationId = 0x5152564C;
// PRAGMA user_version: the schema version this build writes, whose sessions
// name their banks. It reads versions 1 (sessions without a UUID) and 2
// (without banks) too; a writer upgrades them.
constexpr int kSchemaVersion = 3;

// The refusals both sides give, word for word.
constexpr char kNotARecord[] = "not a quorvel record";
constexpr char kNewerRecord[] = "record of a newer version";
constexpr char kDamagedRecord[] = "damaged or altered record";
constexpr char kJournalNotAFile[] =
    "the journal beside it is not a regular file";
constexpr char kWalMode[] =
    "an SQLite database in WAL (write-ahead log) mode; a quorvel record "
    "keeps SQLite's rollback journal";
constexpr char kWalBeside[] =
    "a WAL (write-ahead log) file beside it; a quorvel record keeps "
    "SQLite's rollback journal";

// Every object of a record, each with the exact text SQLite keeps for it in
// sqlite_schema; a file with an object more or less, or one that differs by
// one character, has been altered.
struct schemaObject {
  std::string_view type;  // "table", "index" or "view"
  std::string_view name;
  std::string_view table;  // the table it belongs to; its own name otherwise
  std::string_view sql;    // empty for an index SQLite makes itself
};
extern const std::array<schemaObject, 9> kOwnObjects;
// The objects of records of versions 1 and 2, as those versions wrote them.
extern const std::array<schemaObject, 6> kVersion1Objects;
extern const std::array<schemaObject, 7> kVersion2Objects;

// A connection that closes itself.
struct databaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using database = std::unique_ptr<sqlite3, databaseCloser>;

// How a connection waits while another program holds a lock on its file:
// SQLite's busy handler, of our own, sleeps in steps that grow from 1 ms to
// 100 ms and gives up after ten minutes, so that a quiz outlasts a long
// report or a class committing at once rather than losing a turn. Once a
// wait has lasted a second, it calls `onBusy` (when set), once for that
// wait. It gives up, too, once `interrupted` (when set) says true: a step
// later, at most. Not thread-safe, like the connection it serves.
class busyWaiter {
 public:
  explicit busyWaiter(std::function<void()> onBusy = {},
                      std::function<bool()> interrupted = {})
      : onBusy_(std::move(onBusy)), interrupted_(std::move(interrupted)) {}
  busyWaiter(const busyWaiter&) = delete;
  busyWaiter& operator=(const busyWaiter&) = delete;

  // Makes this the busy handler of `db`. REQUIRES: this outlives every use
  // of `db`.
  void install(sqlite3* db);

 private:
  // SQLite's callback: `count` is how often it has been called for this
  // wait before. Returns nonzero to try the lock again, 0 to give up.
  static int wait(void* self, int count);

  std::function<void()> onBusy_;
  std::function<bool()> interrupted_;
  std::chrono::steady_clock::time_point started_;
  bool told_ = false;
};

// Opens `path` with SQLite's `flags` into `db` and applies the settings every
// connection to a record gets: extended result codes, `waiter` as its busy
// handler, defensive mode, SQLite's check of every cell of each b-tree page
// it reads (cell_size_check), and a schema that is not trusted, so that
// nothing the file defines can call a function with side effects. False, with
// `reason`, when SQLite cannot open it. REQUIRES: `waiter` outlives `db`.
bool openDatabase(const std::string& path, int flags, busyWaiter& waiter,
                  database& db, std::string& reason);

// A prepared statement that finalizes itself. Move-only.
class statement {
 public:
  // Prepares `sql` on `db`. False, with `reason`, when SQLite refuses it.
  bool prepare(sqlite3* db, std::string_view sql, std::string& reason);

  // Binds by position, from 1; the text is copied, and an empty view binds
  // the empty text, never NULL.
  void bind(int position, std::string_view text);
  void bind(int position, long long value);
  void bindNull(int position);

  // Steps once: SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  // Steps a statement that returns no rows, then resets it for the next run.
  // False, with `reason`, when the step fails.
  bool run(std::string& reason);
  // Resets for the next run and clears the bindings.
  void reset();

  long long integer(int column) const;
  double real(int column) const;
  std::string text(int column) const;
  // The same text without a copy; valid until the next step or reset.
  std::string_view textView(int column) const;
  int type(int column) const;

 private:
  struct finalizer {
    void operator()(sqlite3_stmt* handle) const { sqlite3_finalize(handle); }
  };
  std::unique_ptr<sqlite3_stmt, finalizer> handle_;
};

// Prepares `sql` on `db` and steps it to its first row, left in `row`.
// False, with `reason`, when it cannot be prepared or stepped, and with
// kDamagedRecord when it gives no row.
bool singleRow(sqlite3* db, std::string_view sql, statement& row,
               std::string& reason);

// Runs SQL that returns no rows. Returns SQLite's code.
int execute(sqlite3* db, const char* sql);

// Checks that path names a regular file: false with `reason` set otherwise
// ("is a directory", "not a regular file", or the strerror text of stat,
// such as "No such file or directory").
bool isRegularFile(const std::string& path, std::string& reason);

// Whether what lies beside the record at `path` may be left to SQLite:
// false, with `reason`, for a journal that is not a regular file (a FIFO
// would keep SQLite's read of it waiting for ever, a link would send its
// writes elsewhere) and for any write-ahead log.
bool besideIsSafe(const std::string& path, std::string& reason);

// Whether SQLite may be handed the file at `path`, judged from its first
// bytes with a plain read(): a regular file that is empty or an SQLite
// database in rollback-journal mode. SQLite is never handed another file,
// since it would write beside some (a write-ahead-log database gets -wal and
// -shm files at once), nor one with unsafe files beside it (besideIsSafe).
// False, with `reason` ("is a directory", "not a regular file", kNotARecord,
// kWalMode, besideIsSafe's, or the strerror text of a failed call), when it
// may not; `empty` tells a file of zero bytes.
bool sqliteMayOpen(const std::string& path, bool& empty, std::string& reason);

// What a file opened by SQLite turned out to be.
enum class fileKind {
  blank,     // no marks and no objects: a record not yet created
  record,    // a quorvel record of this version, its objects exactly ours
  version1,  // a quorvel record of version 1, its objects exactly that
             // version's
  version2,  // the same of version 2
};

// The one decision of what the file on `db` is, from its marks and its
// schema, which must hold kOwnObjects (kVersion1Objects or kVersion2Objects
// for an older version) and nothing else. False, with `reason`,
// for a file that is neither kind: kNotARecord, kNewerRecord, kDamagedRecord,
// or SQLite's refusal. REQUIRES: inside a transaction on `db`, so that the
// decision and what follows see the same file.
bool admitFile(sqlite3* db, fileKind& kind, std::string& reason);

// Creates the whole schema of a new record, kOwnObjects, and marks it with the
// application id and the schema version. False, with `reason`, on failure.
// REQUIRES: inside the write transaction that found the file blank.
bool createSchema(sqlite3* db, std::string& reason);

// Upgrades a record of version 1 or 2 (`from`) to this version: the banks
// table holds the classic bank, every session refers to it, a session of
// version 1 gets a new random UUID (newSessionUuid), and every other value
// is kept as it was. False, with `reason`, on failure, when the caller rolls
// back. REQUIRES: inside the write transaction that found the file of that
// version, with foreign keys off (both tables are made anew).
bool upgradeRecord(sqlite3* db, fileKind from, std::string& reason);

// Stores `stored` in the banks table unless it holds that SHA-256 already,
// and gives its row's id. False, with `reason`, on failure. REQUIRES: inside
// a write transaction on a record of this version.
bool storeBank(sqlite3* db, const storedBank& stored, long long& id,
               std::string& reason);

// The refusal for a failed SQLite call: kNotARecord for a file that is no
// database, kDamagedRecord for a corrupt one, a word on the journal when a
// read-only connection finds an unfinished commit, SQLite's own message
// otherwise.
std::string failureReason(sqlite3* db, int code);

// Whether `mode` is one a record's sessions may hold, on a file or a
// server: "default", "strict", "bank" or "adaptive", and "kinds" on a
// server.
bool validMode(std::string_view mode);

// `when` as UTC text, "YYYY-MM-DDTHH:MM:SSZ"; empty when gmtime cannot
// convert it.
std::string utcText(std::time_t when);

}  // namespace quorvel

#endif  // QUORVEL_RECORD_SCHEMA_H_
