#include "quorvel/record/record.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <tuple>
#include <utility>

#include "quorvel/knowledge/content.h"
#include "quorvel/knowledge/sha256.h"
#include "quorvel/knowledge/text.h"
#include "quorvel/record/postgresql_module.h"
#include "quorvel/record/postgresql_record.h"
#include "quorvel/record/sqlite_record.h"

namespace quorvel {

namespace {

// Unicode's white space beyond the controls, which isSafeText refuses.
bool isWhiteSpace(char32_t codePoint) {
  return codePoint == 0x20 || codePoint == 0xa0 || codePoint == 0x1680 ||
         (codePoint >= 0x2000 && codePoint <= 0x200a) || codePoint == 0x202f ||
         codePoint == 0x205f || codePoint == 0x3000;
}

}  // namespace

std::optional<std::string> studentNameFault(std::string_view name) {
  if (name.empty()) return "it is empty";
  bool valid = true;
  for (std::size_t at = 0; at < name.size() && valid;) {
    const utf8Step step = decodeUtf8(name, at);
    valid = step.valid;
    at += step.length;
  }
  if (!valid) return "it is not valid UTF-8";
  if (!isSafeText(name))
    return "it holds a control character or an invisible one";
  if (characterCount(name) > 64) return "it is longer than 64 characters";
  // The last code point starts at the last byte that is no continuation.
  std::size_t last = name.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(name[last]) & 0xc0) == 0x80) {
    --last;
  }
  if (isWhiteSpace(decodeUtf8(name, 0).codePoint) ||
      isWhiteSpace(decodeUtf8(name, last).codePoint))
    return "it begins or ends with white space";
  return std::nullopt;
}

bool validStudentName(std::string_view name) {
  return !studentNameFault(name).has_value();
}

const storedBank& classicBank() {
  static const storedBank classic = [] {
    const bank& built = builtInBank();
    const std::string_view text = classicBankText();
    return storedBank{sha256Hex(text), std::string(built.name),
                      std::string(built.title), std::string(text)};
  }();
  return classic;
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
