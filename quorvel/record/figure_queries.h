// The SQL of the report's figures, written once for every back end. Each
// text uses only what SQLite and PostgreSQL both accept (standard
// aggregates, CASE, COALESCE, CAST, derived tables), and names its tables
// and parameters by tokens that a back end's dialect fills in, so that a
// server back end runs the same figures as the SQLite file does. Internal
// to quorvel/record.
//
// Every query that takes students takes `students` parameters, numbered
// from 1, holding the exact names to count; with 0, every student counts.
// The figure queries then take one parameter more: the ids of the sessions
// to leave out (counted already in another record), as the dialect's
// notListed reads them; an empty list leaves none out.

#ifndef QUORVEL_RECORD_FIGURE_QUERIES_H_
#define QUORVEL_RECORD_FIGURE_QUERIES_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

// How one back end names the record's two tables and its parameters.
struct sqlDialect {
  std::string_view sessions;   // e.g. "main.sessions"
  std::string_view turns;      // e.g. "main.turns"
  std::string_view banks;      // e.g. "main.banks"
  std::string_view parameter;  // the mark before a parameter's number
  // What surrounds a time column, so that the back end reads it as it
  // reads its times: SQLite keeps UTC text, PostgreSQL gives seconds.
  std::string_view timeOpen;
  std::string_view timeClose;
  // The test that a session id is none of a list of ids given as one
  // parameter, {list} standing for it: SQLite reads a JSON array, "[3,7]",
  // PostgreSQL an array, "{3,7}".
  std::string_view notListed;
};

// The main schema's own tables, so that nothing in a file (a temporary
// table of the same name) can stand in for them; parameters ?1, ?2, ...
inline constexpr sqlDialect kSqliteDialect = {
    "main.sessions",
    "main.turns",
    "main.banks",
    "?",
    "",
    "",
    "NOT IN (SELECT value FROM json_each({list}))"};
// A school's server: the schema quorvel; parameters $1, $2, ...; times as
// whole seconds since 1970.
inline constexpr sqlDialect kPostgresqlDialect = {
    "quorvel.sessions",
    "quorvel.turns",
    "quorvel.banks",
    "$",
    "CAST(extract(epoch FROM ",
    ") AS bigint)",
    "<> ALL (CAST({list} AS bigint[]))"};

// One row per student name: the name.
std::string studentNamesQuery(const sqlDialect& dialect);

// One row per session of the students: its id and, with `uuid`, its UUID,
// else NULL (a record made before sessions had UUIDs).
std::string sessionIdentitiesQuery(const sqlDialect& dialect,
                                   std::size_t students, bool uuid);

// One row per session of the students: its id, student, started_at, mode,
// seed, then over its turns the attempts, the correct ones, the settled
// ones, the settled correct ones, the latest answered_at (NULL without a
// turn), the number of turns with `correct` or `settled` out of range, and,
// with `bank`, the SHA-256 of its bank, else NULL (a record from before
// banks). Both times are as the dialect's time marks make them.
std::string sessionFiguresQuery(const sqlDialect& dialect, std::size_t students,
                                bool bank);

// One row per session of the students: its id, student, started_at, mode,
// seed and, with `bank`, its bank's row id, else NULL (a record from before
// banks), for a back end that counts the turns in its own pass.
std::string sessionListQuery(const sqlDialect& dialect, std::size_t students,
                             bool bank);

// One row per turn of the students' sessions, in no set order: its
// session, substance, question_id, entry, correct, settled and
// answered_at. For a back
// end whose GROUP BY over these columns must sort every turn (SQLite's,
// which has no index on entry), one pass over these rows gives what
// itemFiguresQuery gives.
std::string turnRowsQuery(const sqlDialect& dialect, std::size_t students);

// One row per item of the students' turns: substance, question_id, the
// attempts, the correct ones, the unsettled ones, the attempts that typed
// 1, 2, 3 and 4 or more, then discriminationSums (record.h) in its order:
// count, sumX, sumY, sumYY, sumXY; then the number of turns with a value
// out of range; last, with `bank`, the SHA-256 of the item's bank, else
// NULL. Items of different banks are different items.
std::string itemFiguresQuery(const sqlDialect& dialect, std::size_t students,
                             bool bank);

}  // namespace quorvel

#endif  // QUORVEL_RECORD_FIGURE_QUERIES_H_
