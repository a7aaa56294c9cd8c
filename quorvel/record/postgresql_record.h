// The PostgreSQL back end of the record: a writer and a reader of a record
// on a server, reached by a libpq connection URI. The schema quorvel, its
// roles and their rights come from the setup file
// (doc/quorvel-postgresql.sql); the server, not this code, decides who may
// read or write a row, and names the student by the login role. libpq is
// reached only through the PostgreSQL module, which these load on first use.
// Internal to quorvel/record; everything else reaches it through
// openRecordWriter and openRecordReader in record.h.

#ifndef QUORVEL_RECORD_POSTGRESQL_RECORD_H_
#define QUORVEL_RECORD_POSTGRESQL_RECORD_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quorvel/record/record.h"

namespace quorvel {

struct postgresqlModule;

// `message` with every value of the URI's query (a socket folder, a
// certificate's path, a service name), %-decoded, replaced by "..."
// wherever it stands, since messages name the server without them.
std::string withoutQueryValues(std::string message, std::string_view uri);

// The module, loaded from beside the program (the build tree) or from
// the package's folder of the library folder beside it, such as
// ../lib/x86_64-linux-gnu/quorvel/ (an installed program); never from a path
// the environment names. nullptr, with `reason`, when it cannot be loaded.
const postgresqlModule* loadPostgresqlModule(std::string& reason);

// A connection opened through the module; closes itself.
class serverConnection {
 public:
  serverConnection(const postgresqlModule* module, void* handle)
      : module_(module), handle_(handle) {}
  ~serverConnection();
  serverConnection(const serverConnection&) = delete;
  serverConnection& operator=(const serverConnection&) = delete;

  const postgresqlModule* module() const { return module_; }
  void* handle() const { return handle_; }

 private:
  const postgresqlModule* module_;
  void* handle_;
};

// Records into a server's quorvel schema, as the login role.
class postgresqlWriter final : public recordWriter {
 public:
  // Connects and checks the mark (as openRecordWriter says). `onBusy` is
  // called once for each statement that the server has not answered after
  // a second. nullptr, with `reason`, when refused.
  static std::unique_ptr<postgresqlWriter> open(
      const std::string& uri, const std::function<void()>& onBusy,
      std::string& reason);

  // Adds a session of the login role's own; start.student is not sent, since
  // the server takes the login role.
  bool beginSession(const sessionStart& start, std::string& reason) override;
  bool addAttempt(const attempt& a, std::string& reason) override;

 private:
  explicit postgresqlWriter(std::unique_ptr<serverConnection> connection,
                            std::function<void()> onBusy)
      : connection_(std::move(connection)), onBusy_(std::move(onBusy)) {}

  std::unique_ptr<serverConnection> connection_;
  std::function<void()> onBusy_;
  std::string sessionUuid_;  // empty before beginSession
  long long version_ = 0;    // the server record's schema version
};

// Reads a server's quorvel schema, as a teacher's login role.
class postgresqlReader final : public recordReader {
 public:
  static std::unique_ptr<postgresqlReader> open(const std::string& uri,
                                                std::string& reason);

  const std::string& identity() const override { return identity_; }
  bool readRows(recordRows& rows, const attemptSink& onAttempt,
                std::string& reason) override;

 private:
  explicit postgresqlReader(std::unique_ptr<serverConnection> connection,
                            std::string identity)
      : connection_(std::move(connection)), identity_(std::move(identity)) {}

  std::unique_ptr<serverConnection> connection_;
  std::string identity_;
  long long version_ = 0;  // the server record's schema version
};

}  // namespace quorvel

#endif  // QUORVEL_RECORD_POSTGRESQL_RECORD_H_
