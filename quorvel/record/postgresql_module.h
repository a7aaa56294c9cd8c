// What the PostgreSQL module offers the record layer: a connection to a
// server, statements with text parameters and text results, and the check of
// a connection URI, all through libpq. The module is a shared object of its
// own (quorvel_postgresql.so) that only a run given a server URI loads, so
// that no other run loads libpq and the many libraries it brings. It is the
// only code that includes libpq-fe.h; this header names no libpq type.
// Internal to quorvel/record.

#ifndef QUORVEL_RECORD_POSTGRESQL_MODULE_H_
#define QUORVEL_RECORD_POSTGRESQL_MODULE_H_

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// One row of a result, each column as the server's text; nullopt for NULL.
using serverRow = std::vector<std::optional<std::string>>;
// The same, as views that live for the call that is given them.
using serverFields = std::vector<std::optional<std::string_view>>;

// How a statement ended.
struct serverOutcome {
  bool ok = false;
  std::string sqlState;  // the server's five-character code when !ok
  std::string message;   // the first line of the server's or libpq's message
  // When !ok: the connection is gone (the server restarted, or ended it),
  // so the statement may or may not have taken effect.
  bool connectionLost = false;
  // When !ok: `interrupted` ended the wait for the answer, which the
  // connection still owes; it serves no further statement.
  bool interrupted = false;
};

// The module's table of functions. The loader checks `version` against
// kPostgresqlModuleVersion, so that a module built from other sources is
// never called.
constexpr unsigned kPostgresqlModuleVersion = 3;
struct postgresqlModule {
  unsigned version = 0;

  // Whether libpq reads a password from `uri` itself (after "user:" or as
  // the password parameter); false, with `message`, for a URI libpq cannot
  // parse.
  bool (*uriHasPassword)(const std::string& uri, bool& hasPassword,
                         std::string& message) = nullptr;

  // Connects to the server `uri` names, with libpq's own defaults and PG*
  // environment variables. An opaque handle, or nullptr with `message`.
  void* (*connect)(const std::string& uri, std::string& message) = nullptr;

  // Closes a handle from connect. Does nothing for nullptr.
  void (*disconnect)(void* connection) = nullptr;

  // Runs one statement with text parameters (nullopt for NULL), in its own
  // transaction unless one is open, and appends its rows to `rows`. When
  // the server has not answered after a second, calls `onSlow` once and goes
  // on waiting: a lock held by another client delays, never fails, a
  // statement (until the session's lock_timeout). While it waits, it asks
  // `interrupted` (when set) every quarter of a second and after every
  // signal, and gives up once it says true.
  serverOutcome (*execute)(
      void* connection, const std::string& sql,
      const std::vector<std::optional<std::string>>& parameters,
      std::vector<serverRow>& rows, const std::function<void()>& onSlow,
      const std::function<bool()>& interrupted) = nullptr;

  // The server's host (or socket folder), port and database, which name the
  // record whatever URI reached it.
  std::string (*identity)(void* connection) = nullptr;

  // Runs one query without parameters as `COPY (sql) TO STDOUT` and gives
  // its rows to `onRow` one at a time as they arrive, so that a result of a
  // million rows is never held whole, and no row costs a result of its own.
  serverOutcome (*stream)(
      void* connection, const std::string& sql,
      const std::function<void(const serverFields&)>& onRow) = nullptr;
};

// One line of COPY's text format, its '\n' included, as fields: split at
// tabs, "\N" a null, and the backslash sequences COPY writes (\b \f \n
// \r \t \v \\) undone into `spare`, one string per field, reused from
// row to row. False for a line COPY does not write.
inline bool copyFields(std::string_view line, std::vector<std::string>& spare,
                       serverFields& fields) {
  if (line.empty() || line.back() != '\n') return false;
  line.remove_suffix(1);
  fields.clear();
  // Sized first: a field's view into `spare` must not move.
  const std::size_t columns =
      1 + static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t'));
  if (spare.size() < columns) spare.resize(columns);
  for (std::size_t column = 0; column < columns; ++column) {
    const std::size_t tab = line.find('\t');
    const std::string_view field = line.substr(0, tab);
    line.remove_prefix(tab == std::string_view::npos ? line.size() : tab + 1);
    if (field == "\\N") {
      fields.emplace_back(std::nullopt);
      continue;
    }
    if (field.find('\\') == std::string_view::npos) {
      fields.emplace_back(field);
      continue;
    }
    std::string& text = spare[column];
    text.clear();
    for (std::size_t at = 0; at < field.size(); ++at) {
      if (field[at] != '\\') {
        text += field[at];
        continue;
      }
      if (++at == field.size()) return false;
      constexpr std::string_view kEscaped = "bfnrtv\\";
      constexpr std::string_view kMeant = "\b\f\n\r\t\v\\";
      const std::size_t sequence = kEscaped.find(field[at]);
      if (sequence == std::string_view::npos) return false;
      text += kMeant[sequence];
    }
    fields.emplace_back(std::string_view(text));
  }
  return true;
}

// The first line of a libpq or server message, without its "ERROR:  " or
// "FATAL:  " prefix: messages end in a line break, and details follow on
// lines of their own. "connection failed" when nothing is left.
inline std::string firstMessageLine(const char* message) {
  std::string line = message != nullptr ? message : "";
  line.resize(std::min(line.size(), line.find('\n')));
  for (const std::string_view prefix : {"ERROR:  ", "FATAL:  "}) {
    if (line.starts_with(prefix)) line.erase(0, prefix.size());
  }
  return line.empty() ? "connection failed" : line;
}

}  // namespace quorvel

// The module's one exported symbol. C linkage keeps its name plain for
// dlsym.
extern "C" const quorvel::postgresqlModule* quorvelPostgresqlModule();

#endif  // QUORVEL_RECORD_POSTGRESQL_MODULE_H_
