#include "quorvel/record/figure_queries.h"

namespace quorvel {

namespace {

// The texts' tokens: {sessions} and {turns} name the tables, {names} the
// students' parameters ("?1, ?2"), {time}...{/time} surround a time,
// {not-listed} tests a session id against the list of those left out;
// {if-students}...{end} is kept only when students are named.
constexpr char kStudentNames[] = "SELECT DISTINCT student FROM {sessions}";

constexpr char kSessionIdentities[] =
    "SELECT id, {uuid} FROM {sessions}\n"
    "{if-students}WHERE student IN ({names})\n{end}";

// The turns are counted per session first and then joined: a GROUP BY
// over the join would look each session's turns up one by one.
constexpr char kSessionFigures[] =
    "SELECT s.id, s.student, {time}s.started_at{/time}, s.mode, s.seed,\n"
    "  coalesce(t.attempts, 0), coalesce(t.correct, 0),\n"
    "  coalesce(t.settled, 0), coalesce(t.settled_correct, 0),\n"
    "  {time}t.last_answer{/time}, coalesce(t.out_of_range, 0), {bank}\n"
    "FROM {sessions} AS s LEFT JOIN\n"
    "  (SELECT session, count(*) AS attempts, sum(correct) AS correct,\n"
    "    sum(settled) AS settled, sum(correct * settled) AS settled_correct,\n"
    "    max(answered_at) AS last_answer,\n"
    "    sum(CASE WHEN correct NOT IN (0, 1) OR settled NOT IN (0, 1)\n"
    "      THEN 1 ELSE 0 END) AS out_of_range\n"
    "  FROM {turns} GROUP BY session) AS t ON t.session = s.id\n"
    "WHERE s.id {not-listed}\n"
    "{if-students}  AND s.student IN ({names})\n{end}";

constexpr char kSessionList[] =
    "SELECT s.id, s.student, {time}s.started_at{/time}, s.mode, s.seed,\n"
    "  {bank}\n"
    "FROM {sessions} AS s\n"
    "WHERE s.id {not-listed}\n"
    "{if-students}  AND s.student IN ({names})\n{end}";

constexpr char kTurnRows[] =
    "SELECT t.session, t.substance, t.question_id, t.entry, t.correct,\n"
    "  t.settled, {time}t.answered_at{/time}\n"
    "FROM {turns} AS t\n"
    "WHERE t.session {not-listed}\n"
    "{if-students}  AND t.session IN\n"
    "    (SELECT id FROM {sessions} WHERE student IN ({names}))\n{end}";

// y, the share correct of the session's other attempts, for the attempts of
// sessions with at least 2 of them; NULL for the others, which count, sum
// and coalesce then leave out.
constexpr char kItemFigures[] =
    "SELECT substance, question_id, count(*), sum(correct),\n"
    "  sum(CASE WHEN settled = 0 THEN 1 ELSE 0 END),\n"
    "  sum(CASE WHEN entry = 1 THEN 1 ELSE 0 END),\n"
    "  sum(CASE WHEN entry = 2 THEN 1 ELSE 0 END),\n"
    "  sum(CASE WHEN entry = 3 THEN 1 ELSE 0 END),\n"
    "  sum(CASE WHEN entry > 3 THEN 1 ELSE 0 END),\n"
    "  count(y), coalesce(sum(CASE WHEN y IS NULL THEN 0 ELSE correct END), "
    "0),\n"
    "  coalesce(sum(y), 0), coalesce(sum(y * y), 0),\n"
    "  coalesce(sum(correct * y), 0),\n"
    "  sum(CASE WHEN correct NOT IN (0, 1) OR settled NOT IN (0, 1)\n"
    "    OR entry < 1 THEN 1 ELSE 0 END), bank\n"
    "FROM (SELECT t.substance AS substance, t.question_id AS question_id,\n"
    "    {turn-bank} AS bank,\n"
    "    t.correct AS correct, t.settled AS settled, t.entry AS entry,\n"
    "    CAST(o.correct - t.correct AS DOUBLE PRECISION) / (o.answered - 1)\n"
    "      AS y\n"
    "  FROM {turns} AS t\n"
    "  LEFT JOIN (SELECT session, count(*) AS answered,\n"
    "      sum(correct) AS correct\n"
    "    FROM {turns} GROUP BY session HAVING count(*) >= 2) AS o\n"
    "    ON o.session = t.session\n"
    "  WHERE t.session {not-listed}\n"
    "{if-students}    AND t.session IN\n"
    "      (SELECT id FROM {sessions} WHERE student IN ({names}))\n{end}"
    ") AS a\n"
    "GROUP BY bank, substance, question_id";

void replaceAll(std::string& text, std::string_view token,
                std::string_view by) {
  for (std::size_t at = text.find(token); at != std::string::npos;
       at = text.find(token, at + by.size())) {
    text.replace(at, token.size(), by);
  }
}

std::string filled(std::string_view pattern, const sqlDialect& dialect,
                   std::size_t students) {
  std::string text(pattern);
  constexpr std::string_view kIf = "{if-students}", kEnd = "{end}";
  for (std::size_t at = text.find(kIf); at != std::string::npos;
       at = text.find(kIf, at)) {
    const std::size_t end = text.find(kEnd, at);
    if (students == 0) {
      text.erase(at, end + kEnd.size() - at);
    } else {
      text.erase(end, kEnd.size());
      text.erase(at, kIf.size());
    }
  }
  std::string names;
  for (std::size_t number = 1; number <= students; ++number) {
    if (number > 1) names += ", ";
    names.append(dialect.parameter).append(std::to_string(number));
  }
  replaceAll(text, "{not-listed}", dialect.notListed);
  replaceAll(text, "{list}",
             std::string(dialect.parameter) + std::to_string(students + 1));
  replaceAll(text, "{names}", names);
  replaceAll(text, "{time}", dialect.timeOpen);
  replaceAll(text, "{/time}", dialect.timeClose);
  replaceAll(text, "{sessions}", dialect.sessions);
  replaceAll(text, "{turns}", dialect.turns);
  return text;
}

}  // namespace

std::string studentNamesQuery(const sqlDialect& dialect) {
  return filled(kStudentNames, dialect, 0);
}

std::string sessionIdentitiesQuery(const sqlDialect& dialect,
                                   std::size_t students, bool uuid) {
  std::string text = filled(kSessionIdentities, dialect, students);
  replaceAll(text, "{uuid}", uuid ? "uuid" : "NULL");
  return text;
}

// The SHA-256 of the bank of the session `session` names, for a record
// with banks; NULL for one from before them.
std::string bankOf(const sqlDialect& dialect, std::string_view session,
                   bool bank) {
  if (!bank) return "NULL";
  return "(SELECT b.sha256 FROM " + std::string(dialect.banks) +
         " AS b WHERE b.id = (SELECT s2.bank FROM " +
         std::string(dialect.sessions) +
         " AS s2 WHERE s2.id = " + std::string(session) + "))";
}

std::string sessionFiguresQuery(const sqlDialect& dialect, std::size_t students,
                                bool bank) {
  std::string text = filled(kSessionFigures, dialect, students);
  replaceAll(text, "{bank}", bankOf(dialect, "s.id", bank));
  return text;
}

std::string sessionListQuery(const sqlDialect& dialect, std::size_t students,
                             bool bank) {
  std::string text = filled(kSessionList, dialect, students);
  replaceAll(text, "{bank}", bank ? "s.bank" : "NULL");
  return text;
}

std::string turnRowsQuery(const sqlDialect& dialect, std::size_t students) {
  return filled(kTurnRows, dialect, students);
}

std::string itemFiguresQuery(const sqlDialect& dialect, std::size_t students,
                             bool bank) {
  std::string text = filled(kItemFigures, dialect, students);
  replaceAll(text, "{turn-bank}", bankOf(dialect, "t.session", bank));
  return text;
}

}  // namespace quorvel
