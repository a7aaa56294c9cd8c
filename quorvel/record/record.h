// The record of sessions and attempts: an SQLite file that a class's quizzes
// share, one session per run and one row per answered turn. The interface is
// three calls, open, begin a session and add an attempt, so that a server
// database could stand behind the same calls one day.
//
// A file is used only if it is a quorvel record (its application id and
// schema version say so) or empty; a new record gets its schema in the same
// write transaction that found it empty, so that quizzes started at the same
// moment agree on it. Each attempt is committed, with synchronous=FULL, before
// addAttempt returns, so a killed session or a power cut keeps every answered
// turn. The file keeps SQLite's default rollback journal. Every value is a
// bound parameter.
//
// People may query the view `attempts`, one row per answered turn, with the
// columns student, session, seed, turn, mode, answered_at, substance, facts,
// question_id, question, options, entry, answer, correct, settled and
// started_at.

#ifndef QUORVEL_RECORD_RECORD_H_
#define QUORVEL_RECORD_RECORD_H_

#include <ctime>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace quorvel {

// A name a record keeps for a student: 1 to 64 characters (UTF-8 sequences
// count as one), none of them a control character (C0, DEL or C1), so that
// no name can steer the terminal of the teacher who reads it.
bool validStudentName(std::string_view name);

// What a run records about itself once, before its first turn.
struct sessionStart {
  std::string student;    // 1 to 64 characters, no control characters
  unsigned seed = 0;      // the generator's seed: replays the session
  std::string_view mode;  // "default" or "strict"
  std::time_t startedAt = 0;
};

// One answered turn (entry 1 or more). The views need to live only for the
// call that stores the attempt.
struct attempt {
  unsigned turn = 0;  // 1, 2, ... within the session
  std::time_t answeredAt = 0;
  std::string_view substance;  // profile identifier, e.g. "Covalent_Network"
  // The shown fact lines exactly as displayed, joined by '\n'.
  std::string facts;
  unsigned questionId = 0;    // 0..11
  std::string_view question;  // the question's text
  // The options' texts in display order, joined by " / ".
  std::string options;
  long long entry = 0;      // the number typed
  std::string_view answer;  // the correct answer's text
  bool correct = false;
  bool settled = false;  // the shown facts settle the question
};

// A record file of sessions and attempts. Move-only; closes on destruction.
// Not thread-safe: one recordFile belongs to one thread. Any number of
// processes may record into one file at once; each waits up to ten seconds
// for the others' commits.
class recordFile {
 public:
  recordFile() = default;
  ~recordFile();
  recordFile(recordFile&& other) noexcept;
  recordFile& operator=(recordFile&& other) noexcept;
  recordFile(const recordFile&) = delete;
  recordFile& operator=(const recordFile&) = delete;

  // Opens `path` for recording, closing any file open before. A missing file
  // is created, readable and writable by its owner only (it holds students'
  // results); an existing one is never truncated. On failure returns false
  // and sets `reason` to a short text: "not a quorvel record" (a text file,
  // another program's SQLite file), "record of a newer version", "damaged or
  // altered record", "is a directory", "not a regular file", the strerror
  // text of a failed system call ("No such file or directory" for a missing
  // folder) or SQLite's message. A refused file is left unchanged with
  // nothing beside it, and a file this call created is removed again.
  bool open(const std::string& path, std::string& reason);

  // Stores one session; later attempts belong to it. False, with `reason`,
  // when the commit fails. REQUIRES: open succeeded; start.student is 1 to
  // 64 characters with no control characters; start.mode is "default" or
  // "strict".
  bool beginSession(const sessionStart& start, std::string& reason);

  // Stores and commits one attempt of the current session before returning
  // (synchronous=FULL). False, with `reason`, when there is no session or the
  // commit fails (disk full, read-only file, a turn number used twice, a
  // value outside its range). REQUIRES: a.entry >= 1.
  bool addAttempt(const attempt& a, std::string& reason);

  // Closes the file. Does nothing when none is open.
  void close();

  bool isOpen() const { return db_ != nullptr; }
  // The current session's id, unique within the file; 0 before
  // beginSession.
  long long session() const { return session_; }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insertSession_ = nullptr;
  sqlite3_stmt* insertAttempt_ = nullptr;
  long long session_ = 0;
};

}  // namespace quorvel

#endif  // QUORVEL_RECORD_RECORD_H_
