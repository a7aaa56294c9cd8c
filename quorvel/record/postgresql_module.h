// What the PostgreSQL module offers the record layer: a connection to a
// server, statements with text parameters and text results, rows streamed in
// COPY's binary format, and the check of a connection URI, all through
// libpq. The module is a shared object of its own (quorvel_postgresql.so)
// that only a run given a server URI loads, so that no other run loads libpq
// and the many libraries it brings. It is the only code that includes
// libpq-fe.h; this header names no libpq type.
// Internal to quorvel/record.

#ifndef QUORVEL_RECORD_POSTGRESQL_MODULE_H_
#define QUORVEL_RECORD_POSTGRESQL_MODULE_H_

#include <algorithm>
#include <cstdint>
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
constexpr unsigned kPostgresqlModuleVersion = 4;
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

  // Runs one query without parameters as `COPY (sql) TO STDOUT (FORMAT
  // binary)` and gives its rows to `onRow` one at a time as they arrive, as
  // binaryCopyFields reads them, so that a result of a million rows is never
  // held whole, no row costs a result of its own, and the server turns no
  // value into text.
  serverOutcome (*stream)(
      void* connection, const std::string& sql,
      const std::function<void(const serverFields&)>& onRow) = nullptr;
};

// The big-endian integer of the `Size` bytes at `bytes`; a fixed size, so
// that the loop unrolls into a load and a byte swap.
template <std::size_t Size>
std::uint64_t bigEndian(const char* bytes) {
  std::uint64_t value = 0;
  for (std::size_t at = 0; at < Size; ++at)
    value = value << 8 | static_cast<unsigned char>(bytes[at]);
  return value;
}

// What one message of COPY's binary format held.
enum class copyMessage { row, headerAlone, end, unreadable };

// Reads one message of `COPY ... TO STDOUT (FORMAT binary)`: a row, each of
// its fields as the bytes of the server's binary form of its type (nullopt
// for a null), or the trailer. The first message opens with the format's
// header, which `headerRead` then records; a flag the reader must know
// makes it unreadable.
inline copyMessage binaryCopyFields(std::string_view message, bool& headerRead,
                                    serverFields& fields) {
  fields.clear();
  // Takes the message's next 2 or 4 bytes as a number.
  const auto take = [&](std::size_t size, std::uint64_t& value) {
    if (message.size() < size) return false;
    value =
        size == 2 ? bigEndian<2>(message.data()) : bigEndian<4>(message.data());
    message.remove_prefix(size);
    return true;
  };
  std::uint64_t value = 0;
  if (!headerRead) {
    constexpr std::string_view kSignature("PGCOPY\n\377\r\n\0", 11);
    std::uint64_t flags = 0;
    if (!message.starts_with(kSignature)) return copyMessage::unreadable;
    message.remove_prefix(kSignature.size());
    // Bits 0 to 15 are flags a reader must understand, 16 the rows' OIDs.
    if (!take(4, flags) || (flags & 0x1ffffU) != 0 || !take(4, value) ||
        value > message.size())
      return copyMessage::unreadable;
    message.remove_prefix(value);  // the header's extension, unused
    headerRead = true;
    if (message.empty()) return copyMessage::headerAlone;
  }
  if (!take(2, value)) return copyMessage::unreadable;
  if (value == 0xffffU)
    return message.empty() ? copyMessage::end : copyMessage::unreadable;
  const std::size_t count = value;
  for (std::size_t field = 0; field < count; ++field) {
    if (!take(4, value)) return copyMessage::unreadable;
    if (value == 0xffffffffU) {
      fields.emplace_back(std::nullopt);
      continue;
    }
    if (value > message.size()) return copyMessage::unreadable;
    fields.emplace_back(message.substr(0, value));
    message.remove_prefix(value);
  }
  return message.empty() ? copyMessage::row : copyMessage::unreadable;
}

// A field of a binary row as an integer: the server's smallint, integer or
// bigint. nullopt for a null or a field of another size.
inline std::optional<long long> binaryInteger(
    const std::optional<std::string_view>& field) {
  if (!field) return std::nullopt;
  // Each from two's complement in the type's own width.
  switch (field->size()) {
    case 2:
      return static_cast<std::int16_t>(bigEndian<2>(field->data()));
    case 4:
      return static_cast<std::int32_t>(bigEndian<4>(field->data()));
    case 8:
      return static_cast<long long>(bigEndian<8>(field->data()));
    default:
      return std::nullopt;
  }
}

// A timestamptz field of a binary row (microseconds since 2000-01-01 UTC) as
// whole seconds since 1970, rounded down. nullopt for a null, for either
// infinity, and for a field that is not 8 bytes.
inline std::optional<long long> binarySeconds(
    const std::optional<std::string_view>& field) {
  if (!field || field->size() != 8) return std::nullopt;
  const std::optional<long long> micros = binaryInteger(field);
  constexpr long long kInfinity = 0x7fffffffffffffffLL;
  if (*micros == kInfinity || *micros == -kInfinity - 1) return std::nullopt;
  constexpr long long kMillennium = 946684800;  // 2000-01-01, since 1970
  const long long seconds = *micros / 1000000 - (*micros % 1000000 < 0 ? 1 : 0);
  return seconds + kMillennium;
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
