// Where a record is: a file name or a server's URI, how a message shows it,
// and the URIs that may not be used as they are given.

#include <optional>
#include <string>
#include <string_view>

#include "quorvel/record/postgresql_module.h"
#include "quorvel/record/postgresql_record.h"
#include "quorvel/record/record.h"

namespace quorvel {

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

}  // namespace quorvel
