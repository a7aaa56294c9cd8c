#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <ostream>

#include "quorvel/record/record.h"
#include "quorvel/record/testutil.h"

namespace quorvel {

void PrintTo(const studentFigures& s, std::ostream* out) {
  *out << "{" << s.student << ", " << s.sessions << " sessions, " << s.attempts
       << " attempts, " << s.correct << " correct, " << s.lastActive << "}";
}

void PrintTo(const itemFigures& i, std::ostream* out) {
  *out << "{profile " << i.profile << ", question " << i.questionId << ", "
       << i.attempts << " attempts, " << i.correct << " correct, "
       << i.unsettled << " unsettled}";
}

namespace {

// The figures of makeClassRecord.
recordFigures classFigures() {
  recordFigures figures;
  figures.sessions = 4;
  figures.attempts = 34;
  figures.correct = 8;
  figures.students = {{"Ada", 2, 30, 4, "2026-03-09T11:10:00Z"},
                      {"Ben", 1, 4, 4, "2026-03-10T10:02:00Z"},
                      {"Cy", 1, 0, 0, "2026-03-10T11:00:00Z"}};
  // Ionic, Metallic and Dispersion are profiles 0, 2 and 5.
  figures.items = {{0, 9, 20, 1, 12}, {2, 8, 10, 3, 2}, {5, 10, 4, 4, 0}};
  return figures;
}

void expectFigures(const recordFigures& expected, const recordFigures& actual,
                   const std::string& label) {
  EXPECT_EQ(expected.sessions, actual.sessions) << label;
  EXPECT_EQ(expected.attempts, actual.attempts) << label;
  EXPECT_EQ(expected.correct, actual.correct) << label;
  EXPECT_EQ(expected.students, actual.students) << label;
  EXPECT_EQ(expected.items, actual.items) << label;
}

class ReadingTest : public ::testing::Test {
 protected:
  void SetUp() override { copyClassRecord(path); }

  recordFigures read(const std::optional<std::string>& student = {}) {
    recordFigures figures;
    std::string reason;
    EXPECT_TRUE(readRecordAt(path, student, figures, reason)) << reason;
    return figures;
  }

  temporaryFolder folder;
  const std::string path = folder.file("class.db");
};

TEST_F(ReadingTest, CountsSessionsStudentsAndItems) {
  expectFigures(classFigures(), read(), "whole record");
}

TEST_F(ReadingTest, LimitsEverythingToOneStudent) {
  recordFigures ada;
  ada.sessions = 2;
  ada.attempts = 30;
  ada.correct = 4;
  ada.students = {classFigures().students[0]};
  ada.items = {{0, 9, 20, 1, 12}, {2, 8, 10, 3, 2}};
  expectFigures(ada, read("Ada"), "Ada");
  expectFigures(recordFigures{}, read("Eve"), "a student with no session");
  // The name is a bound value, not SQL.
  expectFigures(recordFigures{}, read("x' OR '1'='1"), "a quoted name");
}

TEST_F(ReadingTest, AddsRecordsByStudentAndItem) {
  const std::string other = folder.file("other.db");
  {
    std::string reason;
    const std::unique_ptr<recordWriter> record =
        openRecordWriter(other, reason);
    ASSERT_NE(nullptr, record) << reason;
    ASSERT_TRUE(record->beginSession({"Ada", 3, "default", 1773223200}, reason))
        << reason;
    attempt a = scriptedAttempt(1, "Metallic", 8, true, false);
    a.answeredAt = 1773223230;
    ASSERT_TRUE(record->addAttempt(a, reason)) << reason;
    ASSERT_TRUE(record->beginSession({"Dan", 4, "default", 1773050400}, reason))
        << reason;
    a = scriptedAttempt(1, "Covalent_Network", 11, false, true);
    ASSERT_TRUE(record->addAttempt(a, reason)) << reason;
  }
  const recordFigures classRecord = read();
  recordFigures more;
  std::string reason;
  ASSERT_TRUE(readRecordAt(other, {}, more, reason)) << reason;
  recordFigures total = classRecord;
  addFigures(total, more);
  // Ada's later activity is in the other record, whichever comes first.
  recordFigures newerFirst = more;
  addFigures(newerFirst, classRecord);

  recordFigures expected = classFigures();
  expected.sessions = 6;
  expected.attempts = 36;
  expected.correct = 9;
  expected.students = {{"Ada", 3, 31, 5, "2026-03-11T10:00:30Z"},
                       {"Ben", 1, 4, 4, "2026-03-10T10:02:00Z"},
                       {"Cy", 1, 0, 0, "2026-03-10T11:00:00Z"},
                       {"Dan", 1, 1, 0, "2026-03-09T10:00:30Z"}};
  expected.items = {
      {0, 9, 20, 1, 12}, {1, 11, 1, 0, 0}, {2, 8, 11, 4, 3}, {5, 10, 4, 4, 0}};
  expectFigures(expected, total, "two records");
  expectFigures(expected, newerFirst, "two records, the newer first");
}

// A session counts once however many records hold it: a copy of the class
// record adds nothing, and a copy with one more session adds only that
// session; the sessions left out are the repeated ones. One student's
// sessions are sorted the same way.
TEST_F(ReadingTest, CountsEachSessionOnceOverRecordsThatHoldIt) {
  const std::string copy = folder.file("copy.db");
  const std::string grown = folder.file("grown.db");
  std::filesystem::copy_file(path, copy);
  std::filesystem::copy_file(path, grown);
  {
    std::string reason;
    const std::unique_ptr<recordWriter> record =
        openRecordWriter(grown, reason);
    ASSERT_NE(nullptr, record) << reason;
    ASSERT_TRUE(
        record->beginSession({"Ada", 11, "default", 1773050400}, reason))
        << reason;
    ASSERT_TRUE(record->addAttempt(
        scriptedAttempt(1, "Metallic", 8, false, true), reason))
        << reason;
  }
  // Reads `file` into `figures` after the sessions counted so far.
  const auto readAfter = [](const std::string& file,
                            const std::optional<std::string>& student,
                            countedSessions& sessions, recordFigures& figures) {
    std::string reason;
    const std::unique_ptr<recordReader> reader = openRecordReader(file, reason);
    ASSERT_NE(nullptr, reader) << reason;
    EXPECT_TRUE(reader->readFigures(student, sessions, figures, reason))
        << reason;
  };

  countedSessions sessions;
  recordFigures first, again, more;
  readAfter(path, {}, sessions, first);
  expectFigures(classFigures(), first, "the class record");
  EXPECT_EQ(4u, sessions.counted.size());
  EXPECT_TRUE(sessions.repeated.empty());
  readAfter(copy, {}, sessions, again);
  expectFigures(recordFigures{}, again, "its copy after it");
  EXPECT_EQ(sessions.counted, sessions.repeated);
  readAfter(grown, {}, sessions, more);
  recordFigures oneMore;
  oneMore.sessions = 1;
  oneMore.attempts = 1;
  oneMore.students = {{"Ada", 1, 1, 0, "2026-03-09T10:00:30Z"}};
  oneMore.items = {{2, 8, 1, 0, 0}};
  expectFigures(oneMore, more, "a copy with one more session");
  EXPECT_EQ(5u, sessions.counted.size());
  EXPECT_EQ(4u, sessions.repeated.size());

  countedSessions adas;
  recordFigures ada, adaAgain;
  readAfter(path, "Ada", adas, ada);
  EXPECT_EQ(2, ada.sessions);
  readAfter(grown, "Ada", adas, adaAgain);
  expectFigures(oneMore, adaAgain, "Ada's sessions of the grown copy");
  EXPECT_EQ(3u, adas.counted.size());
  EXPECT_EQ(2u, adas.repeated.size());
}

// Leaves a journal beside the record that SQLite must roll back, as a quiz
// killed in the middle of a large commit would: a child fills more pages
// than its cache holds, so they spill into the file, and dies.
void leaveHotJournal(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA cache_size = 2; BEGIN;"
                 " CREATE TABLE filler (x);"
                 " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1"
                 "   FROM n WHERE i < 200)"
                 " INSERT INTO filler SELECT randomblob(2000) FROM n",
                 nullptr, nullptr, nullptr);
    raise(SIGKILL);
  }
  int status = 0;
  waitpid(child, &status, 0);
}

struct refusalCase {
  const char* name;
  // Spoils the class record at the path, or puts something else there.
  std::function<void(const temporaryFolder&, const std::string&)> spoil;
  const char* reason;
};

void replaceBy(const std::string& path, std::string_view bytes) {
  std::filesystem::remove(path);
  writeFile(path, bytes);
}

const refusalCase kRefusals[] = {
    {"missing",
     [](const temporaryFolder&, const std::string& path) {
       std::filesystem::remove(path);
     },
     "No such file or directory"},
    {"directory",
     [](const temporaryFolder&, const std::string& path) {
       std::filesystem::remove(path);
       std::filesystem::create_directory(path);
     },
     "is a directory"},
    {"text", [](auto&, const std::string& path) { replaceBy(path, "Ada,3\n"); },
     "not a quorvel record"},
    {"empty", [](auto&, const std::string& path) { replaceBy(path, ""); },
     "not a quorvel record"},
    {"foreign SQLite",
     [](auto&, const std::string& path) {
       std::filesystem::remove(path);
       runSql(path, "CREATE TABLE turns (a)");
     },
     "not a quorvel record"},
    // Marked as ours ('QRVL'), so that only its journal mode refuses it.
    {"foreign SQLite in WAL mode",
     [](auto&, const std::string& path) {
       std::filesystem::remove(path);
       runSql(path,
              "PRAGMA journal_mode = WAL; PRAGMA application_id = 1364350540;"
              " CREATE TABLE turns (a)");
     },
     "not a quorvel record"},
    {"newer schema",
     [](auto&, const std::string& path) {
       runSql(path, "PRAGMA user_version = 3");
     },
     "record of a newer version"},
    {"table replaced by a view",
     [](auto&, const std::string& path) {
       runSql(path,
              "DROP TABLE turns; CREATE VIEW turns AS SELECT 1 AS session,"
              " 1 AS turn, 'Ionic' AS substance, 0 AS question_id,"
              " 1 AS correct, 1 AS settled, '' AS answered_at");
     },
     "damaged or altered record"},
    {"dropped column",
     [](auto&, const std::string& path) {
       runSql(path, "DROP VIEW attempts; ALTER TABLE turns DROP COLUMN facts");
     },
     "damaged or altered record"},
    {"question id out of range",
     [](auto&, const std::string& path) {
       runSql(path,
              "PRAGMA ignore_check_constraints = ON;"
              " UPDATE turns SET question_id = 12 WHERE turn = 3");
     },
     "damaged or altered record"},
    {"unknown substance",
     [](auto&, const std::string& path) {
       runSql(path,
              "PRAGMA ignore_check_constraints = ON;"
              " UPDATE turns SET substance = 'Plasma' WHERE turn = 3");
     },
     "damaged or altered record"},
    {"correct out of range",
     [](auto&, const std::string& path) {
       runSql(path,
              "PRAGMA ignore_check_constraints = ON;"
              " UPDATE turns SET correct = 2 WHERE turn = 3");
     },
     "damaged or altered record"},
    {"turns without a session",
     [](auto&, const std::string& path) {
       runSql(path, "DELETE FROM sessions WHERE student = 'Ben'");
     },
     "damaged or altered record"},
    {"a UUID not in its canonical form",
     [](auto&, const std::string& path) {
       runSql(path, "UPDATE sessions SET uuid = upper(uuid) WHERE id = 1");
     },
     "damaged or altered record"},
    {"control character in a name",
     [](auto&, const std::string& path) {
       runSql(path,
              "UPDATE sessions SET student = 'Ben' || char(27) || '[2J'"
              " WHERE student = 'Ben'");
     },
     "damaged or altered record"},
    // The item counts read the index alone; its page's cell pointers are
    // overwritten, so that every cell points past the page's end. SQLite's
    // check of each page it reads finds it.
    {"index page with cells out of bounds",
     [](auto&, const std::string& path) {
       const auto number = [&](const char* sql) {
         return std::stoll(querySql(path, sql).at(0).at(0));
       };
       const long long pageSize = number("PRAGMA page_size");
       const long long root = number(
           "SELECT rootpage FROM sqlite_schema WHERE name = 'turns_by_item'");
       std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
       // A leaf page's header takes 8 bytes; its cell pointers follow.
       file.seekp((root - 1) * pageSize + 8);
       const std::string beyond(16, '\xff');
       file.write(beyond.data(), static_cast<std::streamsize>(beyond.size()));
     },
     "damaged or altered record"},
    // A schema that is not trusted may call no function that SQLite has not
    // audited as harmless, json_quote() among them: the file is refused as
    // damaged rather than run.
    {"index on an unaudited function",
     [](auto&, const std::string& path) {
       runSql(path, "CREATE INDEX by_facts ON turns (json_quote(facts))");
     },
     "damaged or altered record"},
    {"truncated to half",
     [](auto&, const std::string& path) {
       std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
     },
     "damaged or altered record"},
    {"unfinished commit",
     [](auto&, const std::string& path) { leaveHotJournal(path); },
     "unfinished commit in a journal beside it; the next quiz that records "
     "into it rolls the commit back"},
};

TEST(ReadingRefusalTest, RefusesWhatIsNotAnIntactRecordAndLeavesItAlone) {
  for (const refusalCase& row : kRefusals) {
    temporaryFolder folder;
    const std::string path = folder.file("class.db");
    copyClassRecord(path);
    row.spoil(folder, path);
    const std::set<std::string> namesBefore = folder.names();
    const std::string bytesBefore = fileBytes(path);
    const std::string journalBefore = fileBytes(path + "-journal");

    recordFigures figures;
    figures.sessions = 99;
    std::string reason;
    EXPECT_FALSE(readRecordAt(path, {}, figures, reason)) << row.name;
    EXPECT_EQ(row.reason, reason) << row.name;
    expectFigures(recordFigures{}, figures, row.name);
    EXPECT_EQ(namesBefore, folder.names()) << row.name;
    EXPECT_EQ(bytesBefore, fileBytes(path)) << row.name;
    EXPECT_EQ(journalBefore, fileBytes(path + "-journal")) << row.name;
  }
}

TEST(ReadingRefusalTest, AnUnfinishedCommitIsRolledBackByTheNextQuiz) {
  temporaryFolder folder;
  const std::string path = folder.file("class.db");
  copyClassRecord(path);
  leaveHotJournal(path);
  ASSERT_TRUE(std::filesystem::exists(path + "-journal"));
  {
    std::string reason;
    const std::unique_ptr<recordWriter> record = openRecordWriter(path, reason);
    ASSERT_NE(nullptr, record) << reason;
  }
  EXPECT_EQ(std::set<std::string>{"class.db"}, folder.names());
  recordFigures figures;
  std::string reason;
  ASSERT_TRUE(readRecordAt(path, {}, figures, reason)) << reason;
  expectFigures(classFigures(), figures, "after the roll-back");
}

}  // namespace
}  // namespace quorvel
