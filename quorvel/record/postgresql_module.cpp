// The PostgreSQL module: libpq behind the table of postgresql_module.h.
// Built as a shared object of its own and opened with dlopen.

#include "quorvel/record/postgresql_module.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace quorvel {
namespace {

bool uriHasPassword(const std::string& uri, bool& hasPassword,
                    std::string& message) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &error);
  if (options == nullptr) {
    message = error != nullptr ? firstMessageLine(error) : "out of memory";
    PQfreemem(error);
    return false;
  }
  hasPassword = false;
  for (const PQconninfoOption* option = options; option->keyword != nullptr;
       ++option) {
    if (std::strcmp(option->keyword, "password") == 0 &&
        option->val != nullptr && option->val[0] != '\0') {
      hasPassword = true;
    }
  }
  PQconninfoFree(options);
  return true;
}

void* connect(const std::string& uri, std::string& message) {
  PGconn* connection = PQconnectdb(uri.c_str());
  if (connection == nullptr) {
    message = "out of memory";
    return nullptr;
  }
  if (PQstatus(connection) != CONNECTION_OK) {
    message = firstMessageLine(PQerrorMessage(connection));
    PQfinish(connection);
    return nullptr;
  }
  // A server's notices are dropped rather than written raw to the terminal
  // by libpq's default printer; what matters comes back as an error.
  PQsetNoticeProcessor(
      connection, [](void*, const char*) {}, nullptr);
  // Only the system catalogue resolves a name, before the first query: a
  // function or an operator that another role made in a schema everyone may
  // write to (public, before PostgreSQL 15) never runs with this role's
  // rights. Every object of ours is named with its schema.
  PGresult* pinned =
      PQexec(connection, "SET search_path = pg_catalog, pg_temp");
  const bool set =
      pinned != nullptr && PQresultStatus(pinned) == PGRES_COMMAND_OK;
  if (!set) message = firstMessageLine(PQerrorMessage(connection));
  PQclear(pinned);
  if (!set) {
    PQfinish(connection);
    return nullptr;
  }
  return connection;
}

void disconnect(void* connection) {
  if (connection != nullptr) PQfinish(static_cast<PGconn*>(connection));
}

// How waiting for a statement's answer ended.
enum class answerWait { answered, failed, interrupted };

// Waits until the statement sent on `connection` has its whole answer,
// calling onSlow once when a second has passed without it, and giving up
// once `interrupted` says so. A signal wakes poll at once (EINTR); the
// quarter-second slices bound the wait for one that came just before it.
answerWait awaitAnswer(PGconn* connection, const std::function<void()>& onSlow,
                       const std::function<bool()>& interrupted,
                       std::string& message) {
  const auto sent = std::chrono::steady_clock::now();
  bool toldSlow = false;
  while (PQisBusy(connection)) {
    if (interrupted && interrupted()) return answerWait::interrupted;
    pollfd socket = {PQsocket(connection), POLLIN, 0};
    const int ready = poll(&socket, 1, 250);
    if (ready < 0 && errno != EINTR) {
      message = std::strerror(errno);
      return answerWait::failed;
    }
    if (!toldSlow &&
        std::chrono::steady_clock::now() - sent >= std::chrono::seconds(1)) {
      toldSlow = true;
      if (onSlow) onSlow();
    }
    if (ready > 0 && PQconsumeInput(connection) == 0) {
      message = firstMessageLine(PQerrorMessage(connection));
      return answerWait::failed;
    }
  }
  return answerWait::answered;
}

serverOutcome execute(void* handle, const std::string& sql,
                      const std::vector<std::optional<std::string>>& parameters,
                      std::vector<serverRow>& rows,
                      const std::function<void()>& onSlow,
                      const std::function<bool()>& interrupted) {
  PGconn* connection = static_cast<PGconn*>(handle);
  std::vector<const char*> values;
  values.reserve(parameters.size());
  for (const std::optional<std::string>& parameter : parameters) {
    values.push_back(parameter ? parameter->c_str() : nullptr);
  }
  serverOutcome outcome;
  if (PQsendQueryParams(connection, sql.c_str(),
                        static_cast<int>(values.size()), nullptr, values.data(),
                        nullptr, nullptr, 0) == 0) {
    outcome.message = firstMessageLine(PQerrorMessage(connection));
    outcome.connectionLost = PQstatus(connection) == CONNECTION_BAD;
    return outcome;
  }
  std::string waitFailure;
  const answerWait wait =
      awaitAnswer(connection, onSlow, interrupted, waitFailure);
  // The answer may never come (a frozen server): the results are left
  // untaken, and the caller closes the connection.
  if (wait == answerWait::interrupted) {
    outcome.message = "interrupted";
    outcome.interrupted = true;
    return outcome;
  }
  const bool answered = wait == answerWait::answered;
  // Every result must be taken before the connection can be used again;
  // the statement's own is the one that is not null.
  bool sawResult = false;
  outcome.ok = answered;
  while (PGresult* raw = PQgetResult(connection)) {
    const std::unique_ptr<PGresult, decltype(&PQclear)> result(raw, PQclear);
    sawResult = true;
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      outcome.ok = false;
      const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
      outcome.sqlState = state != nullptr ? state : "";
      outcome.message = firstMessageLine(PQresultErrorMessage(result.get()));
      continue;
    }
    for (int row = 0; row < PQntuples(result.get()); ++row) {
      serverRow columns;
      for (int column = 0; column < PQnfields(result.get()); ++column) {
        if (PQgetisnull(result.get(), row, column)) {
          columns.emplace_back(std::nullopt);
        } else {
          columns.emplace_back(PQgetvalue(result.get(), row, column));
        }
      }
      rows.push_back(std::move(columns));
    }
  }
  if (!answered && outcome.message.empty()) outcome.message = waitFailure;
  if (!sawResult && outcome.ok) {
    outcome.ok = false;
    outcome.message = firstMessageLine(PQerrorMessage(connection));
  }
  if (!outcome.ok)
    outcome.connectionLost = PQstatus(connection) == CONNECTION_BAD;
  return outcome;
}

std::string identity(void* handle) {
  PGconn* connection = static_cast<PGconn*>(handle);
  const auto text = [](const char* value) {
    return std::string(value != nullptr ? value : "");
  };
  return "postgresql:" + text(PQhost(connection)) + ":" +
         text(PQport(connection)) + "/" + text(PQdb(connection));
}

serverOutcome stream(void* handle, const std::string& sql,
                     const std::function<void(const serverFields&)>& onRow) {
  PGconn* connection = static_cast<PGconn*>(handle);
  serverOutcome outcome;
  const auto failed = [&](const PGresult* result) {
    outcome.ok = false;
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    outcome.sqlState = state != nullptr ? state : "";
    outcome.message =
        firstMessageLine(result != nullptr ? PQresultErrorMessage(result)
                                           : PQerrorMessage(connection));
  };
  const std::string copy = "COPY (" + sql + ") TO STDOUT (FORMAT binary)";
  if (PQsendQuery(connection, copy.c_str()) == 0) {
    outcome.message = firstMessageLine(PQerrorMessage(connection));
    // Whatever was sent is answered before the connection is used again.
    while (PGresult* raw = PQgetResult(connection)) PQclear(raw);
    return outcome;
  }
  {
    const std::unique_ptr<PGresult, decltype(&PQclear)> started(
        PQgetResult(connection), PQclear);
    if (PQresultStatus(started.get()) != PGRES_COPY_OUT) {
      failed(started.get());
      while (PGresult* raw = PQgetResult(connection)) PQclear(raw);
      return outcome;
    }
  }
  outcome.ok = true;
  serverFields fields;
  bool headerRead = false;
  bool ended = false;
  char* data = nullptr;
  int length;
  // PQgetCopyData waits for each message, which the server sends a row to;
  // every one is taken, after a fault too.
  while ((length = PQgetCopyData(connection, &data, 0)) > 0) {
    const std::unique_ptr<char, decltype(&PQfreemem)> held(data, PQfreemem);
    if (!outcome.ok) continue;
    const copyMessage read =
        ended ? copyMessage::unreadable
              : binaryCopyFields(
                    std::string_view(data, static_cast<std::size_t>(length)),
                    headerRead, fields);
    if (read == copyMessage::row) {
      onRow(fields);
    } else if (read == copyMessage::end) {
      ended = true;
    } else if (read == copyMessage::unreadable) {
      outcome.ok = false;
      outcome.message = "the server sent a row that is not COPY's binary form";
    }
  }
  if (length == -2 && outcome.ok) failed(nullptr);
  // The end of the copy: its status, an error's too.
  while (PGresult* raw = PQgetResult(connection)) {
    const std::unique_ptr<PGresult, decltype(&PQclear)> result(raw, PQclear);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK && outcome.ok)
      failed(result.get());
  }
  // A copy the server calls complete ends in the trailer.
  if (outcome.ok && !ended) {
    outcome.ok = false;
    outcome.message = "the server's rows ended without COPY's trailer";
  }
  return outcome;
}

constexpr postgresqlModule kModule = {
    kPostgresqlModuleVersion,
    uriHasPassword,
    connect,
    disconnect,
    execute,
    identity,
    stream,
};

}  // namespace
}  // namespace quorvel

extern "C" const quorvel::postgresqlModule* quorvelPostgresqlModule() {
  return &quorvel::kModule;
}
