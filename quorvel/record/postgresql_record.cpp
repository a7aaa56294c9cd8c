#include "quorvel/record/postgresql_record.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "quorvel/knowledge/content.h"
#include "quorvel/knowledge/sha256.h"
#include "quorvel/knowledge/text.h"
#include "quorvel/record/figure_queries.h"
#include "quorvel/record/postgresql_module.h"
#include "quorvel/record/schema.h"
#include "quorvel/record/session_uuid.h"

namespace quorvel {

namespace {

// The schema version of a server record this build writes, with banks. It
// reads version 2 too, from before banks, whose administrator upgrades it
// by running the setup file again.
constexpr long long kServerSchemaVersion = 3;

// SQLSTATEs that mean the database holds no quorvel schema.
bool noSuchObject(const std::string& sqlState) {
  return sqlState == "42P01" || sqlState == "3F000";
}

// The folder of the running program, from /proc/self/exe; empty when it
// cannot be read.
std::string programFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  const std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/'));
}

long long integerOf(const std::optional<std::string>& text) {
  long long value = -1;
  if (!text) return value;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, value);
  return error == std::errc() && stop == end ? value : -1;
}

// A number the server wrote as text; 0 for NULL or anything else.
double realOf(const std::optional<std::string>& text) {
  if (!text) return 0;
  char* end = nullptr;
  const double value = std::strtod(text->c_str(), &end);
  return end != nullptr && *end == '\0' ? value : 0;
}

// Runs `sql` and returns whether it worked; on failure `reason` holds the
// server's words, or kNotARecord when the schema is missing.
bool run(const serverConnection& connection, const std::string& sql,
         const std::vector<std::optional<std::string>>& parameters,
         std::vector<serverRow>& rows, const std::function<void()>& onBusy,
         std::string& reason) {
  const serverOutcome outcome = connection.module()->execute(
      connection.handle(), sql, parameters, rows, onBusy, {});
  if (outcome.ok) return true;
  reason = noSuchObject(outcome.sqlState) ? kNotARecord : outcome.message;
  return false;
}

// The value of one %-encoded URI component.
std::string percentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t at = 0; at < text.size(); ++at) {
    unsigned value = 0;
    if (text[at] == '%' && at + 2 < text.size() &&
        std::from_chars(text.data() + at + 1, text.data() + at + 3, value, 16)
                .ptr == text.data() + at + 3) {
      decoded += static_cast<char>(value);
      at += 2;
    } else {
      decoded += text[at];
    }
  }
  return decoded;
}

// `message` with every value of the URI's query (a socket folder, a
// certificate's path, a service name) replaced by "...", since messages
// name the server without them.
std::string withoutQueryValues(std::string message, std::string_view uri) {
  const std::size_t query = uri.find('?');
  if (query == std::string_view::npos) return message;
  std::string_view rest = uri.substr(query + 1);
  while (!rest.empty()) {
    const std::string_view pair = rest.substr(0, rest.find('&'));
    rest.remove_prefix(std::min(rest.size(), pair.size() + 1));
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string value = percentDecoded(pair.substr(equals + 1));
    if (value.empty()) continue;
    for (std::size_t at; (at = message.find(value)) != std::string::npos;) {
      message.replace(at, value.size(), "...");
    }
  }
  return message;
}

// Connects to `uri` and checks the mark: one row naming quorvel, at a
// version this build reads, which it gives in `version`.
std::unique_ptr<serverConnection> connectToRecord(const std::string& uri,
                                                  long long& version,
                                                  std::string& reason) {
  const postgresqlModule* module = loadPostgresqlModule(reason);
  if (module == nullptr) return nullptr;
  void* handle = module->connect(uri, reason);
  if (handle == nullptr) {
    reason = withoutQueryValues(reason, uri);
    return nullptr;
  }
  auto connection = std::make_unique<serverConnection>(module, handle);
  // A lock that another client holds delays a statement for at most as
  // long as a busy file delays a quiz.
  std::vector<serverRow> rows;
  if (!run(*connection, "SET lock_timeout = '10min'", {}, rows, {}, reason) ||
      !run(*connection,
           "SELECT application, schema_version FROM quorvel.application", {},
           rows, {}, reason)) {
    return nullptr;
  }
  if (rows.size() != 1 || rows[0].size() != 2 || rows[0][0] != "quorvel") {
    reason = kNotARecord;
    return nullptr;
  }
  version = integerOf(rows[0][1]);
  if (version != kServerSchemaVersion && version != 2) {
    reason = version > kServerSchemaVersion ? kNewerRecord : kDamagedRecord;
    return nullptr;
  }
  return connection;
}

// The login role, in `role`; false, with "ROLE is not a WHO on this
// server", when it is not a member of `group`.
bool loginRoleIn(const serverConnection& connection, const std::string& group,
                 std::string_view who, std::string& role, std::string& reason) {
  std::vector<serverRow> rows;
  if (!run(connection,
           "SELECT session_user,"
           " pg_catalog.pg_has_role(session_user, $1, 'MEMBER')",
           {group}, rows, {}, reason)) {
    return false;
  }
  if (rows.size() != 1 || rows[0].size() != 2 || !rows[0][0] || !rows[0][1]) {
    reason = kDamagedRecord;
    return false;
  }
  role = *rows[0][0];
  if (*rows[0][1] != "t") {
    reason = role + " is not a " + std::string(who) + " on this server";
    return false;
  }
  return true;
}

constexpr char kInsertSession[] =
    "INSERT INTO quorvel.sessions (uuid, seed, mode, started_at, bank)\n"
    "VALUES ($1::uuid, $2, $3, to_timestamp($4), $5)";

// The id of the login role's own session with the UUID $1, or NULL.
constexpr char kOwnSession[] = "SELECT quorvel.own_session($1::uuid)";

// SQLSTATE unique_violation: a row with that key is stored already.
constexpr char kUniqueViolation[] = "23505";

// The session is found by its UUID through quorvel.own_session, which
// answers only for the login role's own sessions: a student reads no row.
constexpr char kInsertAttempt[] =
    "INSERT INTO quorvel.turns (session, turn, answered_at, substance, facts,\n"
    "  question_id, question, options, entry, answer, correct, settled)\n"
    "VALUES (quorvel.own_session($1::uuid), $2, to_timestamp($3), $4, $5,\n"
    "  $6, $7, $8, $9, $10, $11, $12)";

// Whether the login role's own session holds turn $2 with what the quiz
// showed and the student typed: a turn stored before its answer was lost.
constexpr char kSameTurn[] =
    "SELECT quorvel.own_turn_is($1::uuid, $2, $3, $4, $5, $6, $7, $8)";

// The pause before the first new try at a lost server, and the longest.
constexpr std::chrono::milliseconds kFirstPause{250};
constexpr std::chrono::milliseconds kLongestPause{10000};

// Sleeps until `until`, a tenth of a second at a time; false as soon as
// `interrupted` says true.
bool pauseUntil(std::chrono::steady_clock::time_point until,
                const std::function<bool()>& interrupted) {
  for (;;) {
    if (interrupted && interrupted()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return true;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        until - now, std::chrono::milliseconds(100)));
  }
}

// Whether `rows` is one row of one column holding `value`.
bool oneValue(const std::vector<serverRow>& rows, std::string_view value) {
  return rows.size() == 1 && rows[0].size() == 1 && rows[0][0] &&
         *rows[0][0] == value;
}

}  // namespace

const postgresqlModule* loadPostgresqlModule(std::string& reason) {
  const std::string folder = programFolder();
  std::string failure = "cannot find the program's own folder";
  // dlopen of a loaded module gives the same handle again, so nothing needs
  // keeping; the module stays loaded until the program ends.
  for (const char* relative :
       {"/" QUORVEL_MODULE_FOLDER "/quorvel_postgresql.so",
        "/quorvel_postgresql.so"}) {
    if (folder.empty()) break;
    void* library =
        ::dlopen((folder + relative).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* error = ::dlerror();
      failure = error != nullptr ? error : "cannot load it";
      continue;
    }
    using entry = const postgresqlModule* (*)();
    const auto find =
        reinterpret_cast<entry>(::dlsym(library, "quorvelPostgresqlModule"));
    const postgresqlModule* module = find != nullptr ? find() : nullptr;
    if (module == nullptr || module->version != kPostgresqlModuleVersion) {
      failure = "not a module of this version";
      continue;
    }
    return module;
  }
  reason = "PostgreSQL support is not available: " + failure;
  return nullptr;
}

serverConnection::~serverConnection() { module_->disconnect(handle_); }

std::unique_ptr<postgresqlWriter> postgresqlWriter::open(
    const std::string& uri, const writerWaits& waits, std::string& reason) {
  long long version = 0;
  std::unique_ptr<serverConnection> connection =
      connectToRecord(uri, version, reason);
  if (connection == nullptr) return nullptr;
  // The server decides what the role may do; the quiz says plainly when
  // the role is not a student's, or when its name could not be a
  // student's, before the student has answered anything.
  std::string role;
  if (!loginRoleIn(*connection, "quorvel_student", "student", role, reason))
    return nullptr;
  if (const std::optional<std::string> fault = studentNameFault(role)) {
    reason = "the role '" + role + "' cannot be a student's name: " + *fault;
    return nullptr;
  }
  auto writer = std::unique_ptr<postgresqlWriter>(
      new postgresqlWriter(std::move(connection), uri, waits));
  writer->version_ = version;
  return writer;
}

postgresqlWriter::tried postgresqlWriter::runOnce(
    const std::string& sql,
    const std::vector<std::optional<std::string>>& parameters,
    std::vector<serverRow>& rows, std::string& reason, std::string* sqlState) {
  if (connection_ == nullptr) {
    reason = "no connection to the server";
    return tried::lost;
  }
  const serverOutcome outcome =
      connection_->module()->execute(connection_->handle(), sql, parameters,
                                     rows, waits_.onBusy, waits_.interrupted);
  if (outcome.ok) return tried::done;
  reason = noSuchObject(outcome.sqlState) ? kNotARecord : outcome.message;
  if (sqlState != nullptr) *sqlState = outcome.sqlState;
  // A connection that still owes an answer serves nothing more.
  if (outcome.interrupted || outcome.connectionLost) connection_.reset();
  return outcome.connectionLost && !outcome.interrupted ? tried::lost
                                                        : tried::failed;
}

postgresqlWriter::tried postgresqlWriter::storeSession(std::string& reason) {
  // A first insert whose answer was lost may have been committed, or may
  // still be, by the server's end of the lost connection: the unique UUID
  // then refuses the second, and the session is the one already stored.
  for (bool again = false;; again = true) {
    std::vector<serverRow> rows;
    tried outcome = runOnce(kOwnSession, {session_[0]}, rows, reason);
    if (outcome != tried::done) return outcome;
    if (rows.size() == 1 && rows[0].size() == 1 && rows[0][0])
      return tried::done;
    if (again) return tried::failed;
    std::string sqlState;
    outcome = runOnce(kInsertSession, session_, rows, reason, &sqlState);
    if (outcome != tried::failed || sqlState != kUniqueViolation)
      return outcome;
  }
}

bool postgresqlWriter::persist(const std::function<tried(std::string&)>& write,
                               std::string& reason) {
  tried outcome = write(reason);
  if (outcome != tried::lost) return outcome == tried::done;
  // Failing for good, the quiz gives the reason the connection went.
  const std::string lost = reason;
  const auto deadline = std::chrono::steady_clock::now() + waits_.serverWait;
  std::chrono::milliseconds pause = kFirstPause;
  bool told = false;
  for (;;) {
    // At once the first time: a server that ended only this connection
    // answers a new one.
    if (waits_.interrupted && waits_.interrupted()) break;
    std::string ignored;
    long long version = 0;
    connection_ = connectToRecord(uri_, version, ignored);
    if (connection_ != nullptr) {
      version_ = version;
      outcome = sessionStored_ ? storeSession(reason) : tried::done;
      if (outcome == tried::done) outcome = write(reason);
      if (outcome != tried::lost) return outcome == tried::done;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    if (!told) {
      told = true;
      if (waits_.onServerLost) waits_.onServerLost();
    }
    if (!pauseUntil(std::min(now + pause, deadline), waits_.interrupted)) break;
    pause = std::min(pause * 2, kLongestPause);
  }
  connection_.reset();
  reason = lost;
  return false;
}

bool postgresqlWriter::beginSession(const sessionStart& start,
                                    std::string& reason) {
  if (version_ < kServerSchemaVersion) {
    reason =
        "this server's record is of version 2, from before banks; its "
        "administrator upgrades it by running the setup file again";
    return false;
  }
  session_.clear();
  sessionStored_ = false;
  // Only the administrator installs a bank; a student names one the server
  // holds.
  const storedBank& played =
      start.bank != nullptr ? *start.bank : classicBank();
  std::vector<serverRow> rows;
  if (!persist(
          [&](std::string& why) {
            rows.clear();
            return runOnce("SELECT id FROM quorvel.banks WHERE sha256 = $1",
                           {played.sha256}, rows, why);
          },
          reason)) {
    return false;
  }
  if (rows.size() != 1 || rows[0].size() != 1 || !rows[0][0]) {
    reason = "this server does not hold the bank " + played.name + " (" +
             played.sha256.substr(0, 8) +
             "); its administrator installs it with: quorvel-audit --bank "
             "FILE --sql | psql -d DATABASE";
    return false;
  }
  std::string uuid;
  if (!newSessionUuid(uuid, reason)) return false;
  session_ = {uuid, std::to_string(start.seed), std::string(start.mode),
              std::to_string(start.startedAt), *rows[0][0]};
  if (!persist([&](std::string& why) { return storeSession(why); }, reason)) {
    session_.clear();
    return false;
  }
  sessionStored_ = true;
  return true;
}

bool postgresqlWriter::addAttempt(const attempt& a, std::string& reason) {
  if (!sessionStored_) {
    reason = "no session begun";
    return false;
  }
  const std::optional<std::string> uuid = session_[0];
  const std::vector<std::optional<std::string>> values = {
      uuid,
      std::to_string(a.turn),
      std::to_string(a.answeredAt),
      std::string(a.substance),
      a.facts,
      std::to_string(a.questionId),
      std::string(a.question),
      a.options,
      std::to_string(a.entry),
      std::string(a.answer),
      a.correct ? "1" : "0",
      a.settled ? "1" : "0"};
  // What the quiz showed and the student typed; the answer, the marks and
  // the time follow from them or are the server's.
  const std::vector<std::optional<std::string>> shown = {
      values[0], values[1], values[3], values[4],
      values[5], values[6], values[7], values[8]};
  return persist(
      [&](std::string& why) {
        // Autocommit: the insert is committed when the server answers.
        std::vector<serverRow> rows;
        std::string sqlState;
        tried outcome = runOnce(kInsertAttempt, values, rows, why, &sqlState);
        if (outcome != tried::failed || sqlState != kUniqueViolation)
          return outcome;
        // Stored already: the same turn, when its first insert's answer
        // was lost; else a turn number used twice.
        const std::string duplicate = why;
        outcome = runOnce(kSameTurn, shown, rows, why);
        if (outcome != tried::done) return outcome;
        if (oneValue(rows, "t")) return tried::done;
        why = duplicate;
        return tried::failed;
      },
      reason);
}

std::unique_ptr<postgresqlReader> postgresqlReader::open(const std::string& uri,
                                                         std::string& reason) {
  long long version = 0;
  std::unique_ptr<serverConnection> connection =
      connectToRecord(uri, version, reason);
  if (connection == nullptr) return nullptr;
  std::string identity = connection->module()->identity(connection->handle());
  std::string role;
  if (!loginRoleIn(*connection, "quorvel_teacher", "teacher", role, reason))
    return nullptr;
  auto reader = std::unique_ptr<postgresqlReader>(
      new postgresqlReader(std::move(connection), std::move(identity)));
  reader->version_ = version;
  return reader;
}

bool postgresqlReader::readFigures(const std::optional<std::string>& student,
                                   countedSessions& sessions,
                                   recordFigures& figures,
                                   std::string& reason) {
  figures = recordFigures{};
  std::vector<serverRow> nameRows, sessionRows, itemRows, bankRows;
  // One snapshot for every count, even while quizzes add turns.
  if (!run(*connection_, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", {},
           nameRows, {}, reason)) {
    return false;
  }
  // The names that match without regard to case, as the file record's
  // reader matches them.
  std::vector<std::optional<std::string>> names;
  bool read = true;
  if (student) {
    read = run(*connection_, studentNamesQuery(kPostgresqlDialect), {},
               nameRows, {}, reason);
    const std::string folded = foldedCase(*student);
    for (const serverRow& row : nameRows) {
      if (!row.empty() && row[0] && foldedCase(*row[0]) == folded)
        names.push_back(*row[0]);
    }
  }
  std::vector<std::string> fresh, again;
  std::string leftOut = "{";
  std::vector<serverRow> identityRows;
  if (read && (!student || !names.empty())) {
    read = run(*connection_,
               sessionIdentitiesQuery(kPostgresqlDialect, names.size(), true),
               names, identityRows, {}, reason);
    for (const serverRow& row : identityRows) {
      if (!read) break;
      if (row.size() != 2 || !row[0] || !row[1] || integerOf(row[0]) < 0) {
        reason = kDamagedRecord;
        read = false;
      } else if (sessions.counted.contains(*row[1])) {
        if (leftOut.size() > 1) leftOut += ',';
        leftOut += *row[0];
        again.push_back(*row[1]);
      } else {
        fresh.push_back(*row[1]);
      }
    }
    leftOut += '}';
    std::vector<std::optional<std::string>> filter = names;
    filter.emplace_back(leftOut);
    const bool banked = version_ >= 3;
    read =
        read &&
        run(*connection_,
            sessionFiguresQuery(kPostgresqlDialect, names.size(), banked),
            filter, sessionRows, {}, reason) &&
        run(*connection_,
            itemFiguresQuery(kPostgresqlDialect, names.size(), banked), filter,
            itemRows, {}, reason) &&
        (!banked || run(*connection_,
                        "SELECT sha256, name, title, text FROM quorvel.banks",
                        {}, bankRows, {}, reason));
  }
  std::vector<serverRow> none;
  std::string ignored;
  run(*connection_, "COMMIT", {}, none, {}, ignored);
  if (!read) return false;

  recordFigures counted;
  // Every bank, each checked; a server from before banks holds the classic
  // bank's sessions alone.
  std::map<std::string, storedBank> banks;
  for (const serverRow& row : bankRows) {
    if (row.size() != 4 || !row[0] || !row[1] || !row[2] || !row[3] ||
        sha256Hex(*row[3]) != *row[0] || row[1]->empty() ||
        !isSafeText(*row[1]) || !isSafeText(*row[2])) {
      reason = kDamagedRecord;
      return false;
    }
    banks.emplace(*row[0], storedBank{*row[0], *row[1], *row[2], *row[3]});
  }
  if (version_ < 3) banks.emplace(classicBank().sha256, classicBank());
  // The bank of a session or an item: its SHA-256, which must be a bank's.
  const auto bankNamed =
      [&](const std::optional<std::string>& sha256) -> const storedBank* {
    const auto found = banks.find(sha256 ? *sha256 : classicBank().sha256);
    return found != banks.end() ? &found->second : nullptr;
  };
  for (const serverRow& row : sessionRows) {
    // A role's name is the server's to give: one that could not be a
    // student's is shown quoted, never a reason to refuse the server.
    if (row.size() != 12 || !row[1] || row[1]->empty() || !row[2] || !row[3] ||
        integerOf(row[10]) != 0 || !bankNamed(row[11])) {
      reason = kDamagedRecord;
      return false;
    }
    sessionFigures session;
    session.student = *row[1];
    session.startedAt = static_cast<std::time_t>(integerOf(row[2]));
    session.mode = *row[3];
    session.seed = static_cast<unsigned>(integerOf(row[4]));
    const storedBank& bank = *bankNamed(row[11]);
    session.bank = bank.sha256;
    if (std::none_of(
            counted.banks.begin(), counted.banks.end(),
            [&](const storedBank& b) { return b.sha256 == bank.sha256; }))
      counted.banks.push_back(bank);
    session.attempts = integerOf(row[5]);
    session.correct = integerOf(row[6]);
    session.settledAttempts = integerOf(row[7]);
    session.settledCorrect = integerOf(row[8]);
    session.lastActive =
        row[9] ? std::max(session.startedAt,
                          static_cast<std::time_t>(integerOf(row[9])))
               : session.startedAt;
    counted.sessionList.push_back(std::move(session));
  }
  countSessions(counted);
  std::sort(counted.banks.begin(), counted.banks.end(),
            [](const storedBank& a, const storedBank& b) {
              return a.sha256 < b.sha256;
            });
  for (const serverRow& row : itemRows) {
    const long long questionId =
        row.size() == 16 && row[0] ? integerOf(row[1]) : -1;
    if (questionId < 0 || questionId >= 64 || integerOf(row[14]) != 0 ||
        !bankNamed(row[15])) {
      reason = kDamagedRecord;
      return false;
    }
    itemFigures item;
    item.bank = bankNamed(row[15])->sha256;
    item.substance = *row[0];
    item.questionId = static_cast<unsigned>(questionId);
    item.attempts = integerOf(row[2]);
    item.correct = integerOf(row[3]);
    item.unsettled = integerOf(row[4]);
    for (std::size_t number = 0; number < item.typed.size(); ++number)
      item.typed[number] = integerOf(row[5 + number]);
    item.pairs.count = integerOf(row[9]);
    item.pairs.sumX = integerOf(row[10]);
    item.pairs.sumY = realOf(row[11]);
    item.pairs.sumYY = realOf(row[12]);
    item.pairs.sumXY = realOf(row[13]);
    counted.items.push_back(item);
  }
  std::sort(counted.items.begin(), counted.items.end(),
            [](const itemFigures& a, const itemFigures& b) {
              return std::tie(a.bank, a.substance, a.questionId) <
                     std::tie(b.bank, b.substance, b.questionId);
            });
  figures = std::move(counted);
  sessions.counted.insert(fresh.begin(), fresh.end());
  sessions.repeated.insert(again.begin(), again.end());
  return true;
}

}  // namespace quorvel
