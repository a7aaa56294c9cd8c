// The one choice of a back end: a server URI opens the PostgreSQL record,
// every other location an SQLite file.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "quorvel/record/postgresql_record.h"
#include "quorvel/record/record.h"
#include "quorvel/record/sqlite_record.h"

namespace quorvel {

namespace {
constexpr char kDealsNothing[] = "this record does not deal turns";
}  // namespace

bool recordWriter::dealTurn(std::string_view, dealtTurn&, std::string& reason) {
  reason = kDealsNothing;
  return false;
}

bool recordWriter::answerTurn(unsigned, unsigned, long long, dealtVerdict&,
                              std::string& reason) {
  reason = kDealsNothing;
  return false;
}

std::unique_ptr<recordWriter> openRecordWriter(const std::string& location,
                                               std::string& reason,
                                               const writerWaits& waits) {
  if (isServerLocation(location)) {
    return postgresqlWriter::open(location, waits, reason);
  }
  return sqliteWriter::open(location, waits, reason);
}

std::unique_ptr<recordReader> openRecordReader(
    const std::string& location, std::string& reason,
    const std::function<void()>& onBusy) {
  // A server's reader reads a snapshot, which no quiz's insert holds up.
  if (isServerLocation(location)) {
    return postgresqlReader::open(location, reason);
  }
  return sqliteReader::open(location, onBusy, reason);
}

std::unique_ptr<practiceReader> openPracticeReader(const std::string& uri,
                                                   std::string& reason) {
  if (!isServerLocation(uri)) {
    reason = "a practice reader reads a server";
    return nullptr;
  }
  return postgresqlPracticeReader::open(uri, reason);
}

}  // namespace quorvel
