// The SQLite back end of the record: a writer and a reader of one record
// file. Internal to quorvel/record; everything else reaches it through
// openRecordWriter and openRecordReader in record.h.

#ifndef QUORVEL_RECORD_SQLITE_RECORD_H_
#define QUORVEL_RECORD_SQLITE_RECORD_H_

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "quorvel/record/record.h"
#include "quorvel/record/schema.h"

namespace quorvel {

// The tests' way to a file's connection: declared here, defined only in the
// tests and benchmarks, so that no program's code can reach the connection.
struct sqliteTestAccess;

// Whether `type`, a file system's magic number as statfs gives it in
// f_type, is NFS's, SMB's, SMB2's or CIFS's: network file systems, whose
// locks SQLite cannot trust, so that the writer refuses a record on one.
bool isNetworkFileSystemType(unsigned long type);

// Records into one SQLite file, with the two inserts prepared once. Before
// each write it checks that the path still names the file it opened.
class sqliteWriter final : public recordWriter {
 public:
  // Opens or creates the file at `path` (as openRecordWriter says), waiting
  // as `waits` says. nullptr, with `reason`, when it is refused.
  static std::unique_ptr<sqliteWriter> open(const std::string& path,
                                            const writerWaits& waits,
                                            std::string& reason);

  bool beginSession(const sessionStart& start, std::string& reason) override;
  bool addAttempt(const attempt& a, std::string& reason) override;

 private:
  friend struct sqliteTestAccess;

  // Only open makes one, having admitted the file.
  sqliteWriter(const std::string& path, const writerWaits& waits)
      : waiter_(waits.onBusy, waits.interrupted), path_(path) {}

  // Keeps the identity of the file opened. False, with kMovedRecord, when
  // its path names another file already. REQUIRES: inside a transaction.
  bool noteIdentity(std::string& reason);
  // False, with kMovedRecord, when `path_` names another file than the one
  // opened, or none.
  bool stillInPlace(std::string& reason) const;

  busyWaiter waiter_;  // declared first, so that it outlives the connection
  database db_;
  std::string path_;
  // The device and inode of the file opened, as its path named it while
  // the first write transaction held it.
  dev_t device_ = 0;
  ino_t inode_ = 0;
  statement insertSession_;
  statement insertAttempt_;
  long long session_ = 0;  // the current session's row id; 0 before one
};

// Reads one SQLite file, read-only.
class sqliteReader final : public recordReader {
 public:
  // Opens the file at `path` (as openRecordReader says), calling `onBusy`
  // as openRecordReader says. nullptr, with `reason`, when it is refused.
  static std::unique_ptr<sqliteReader> open(const std::string& path,
                                            const std::function<void()>& onBusy,
                                            std::string& reason);

  const std::string& identity() const override { return identity_; }
  bool readRows(recordRows& rows, const attemptSink& onAttempt,
                std::string& reason) override;

 private:
  friend struct sqliteTestAccess;

  // Only open makes one, having judged the file.
  explicit sqliteReader(const std::function<void()>& onBusy)
      : waiter_(onBusy), laterWaiter_(onBusy) {}

  // Declared first, so that they outlive the connections.
  busyWaiter waiter_;
  busyWaiter laterWaiter_;
  database db_;
  // Counts the index and reads the later part of the turns while db_ reads
  // the earlier part.
  database laterDb_;
  std::string identity_;  // the file's device and inode
  // A file of no bytes, as a teacher makes one for the class to record
  // into: a record with no sessions yet, which no connection need read.
  bool empty_ = false;
};

}  // namespace quorvel

#endif  // QUORVEL_RECORD_SQLITE_RECORD_H_
