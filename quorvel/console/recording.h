// Recording a session: what the quiz hands the record of answers for each
// answered turn, and who the student is when no name is given.

#ifndef QUORVEL_CONSOLE_RECORDING_H_
#define QUORVEL_CONSOLE_RECORDING_H_

#include <chrono>
#include <ctime>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "quorvel/console/quiz.h"
#include "quorvel/console/quiz_command.h"
#include "quorvel/record/record.h"

namespace quorvel {

// The record's attempt for an answered turn, answered at `answeredAt`: the
// substance's identifier, the fact lines as shown, the question and its
// options, the entry, the correct answer's text and whether the shown facts
// settle the question. The texts view the bank's and the profiles' content.
// REQUIRES: InitQuestions has run.
attempt attemptOf(const answeredTurn& answered, std::time_t answeredAt);

// The login name of the effective user, or its number when the user has no
// name.
std::string loginName();

// A seed from the system's random source (getrandom), so that a class whose
// quizzes start in the same second still gets different quizzes; the clock's
// seed when the source fails.
unsigned randomSeed();

// Whether `now` lies in the years 1970 to 9999, the only times a record
// keeps.
bool clockFitsRecord(std::time_t now);

// Whether standard input and output are open descriptors. SQLite puts
// /dev/null on a closed one when it opens a file, which would hide the
// failure of every read or write from the quiz.
bool standardStreamsOpen();

// The seed of a run: --seed's; without it, for a recorded run, one from
// the system's random source, so that a class starting together gets
// different quizzes; else the clock's.
unsigned sessionSeed(const quizCommand& command);

// The record a run keeps, once its session has begun.
struct runRecord {
  std::unique_ptr<recordWriter> writer;  // null for a run that records nothing
  std::string shown;  // the location as messages name it, quoted
  // Whether an interrupt (Ctrl-C under --score) has come, which ends the
  // record's waits; never, when null.
  std::function<bool()> interrupted;
};

// How long a writer waits for a lost server: ten minutes, or, for tests
// only, the whole seconds that QUORVEL_TEST_SERVER_WAIT gives (1 to 600).
std::chrono::milliseconds serverWait();

// Opens the record that `command` names and begins the run's session, with
// `seed`, the mode, and --student or the login name, before the banner: a
// record it refuses costs the student nothing. Writes to `err`, as
// "quorvel: <location>: <text>", that the record keeps the quiz waiting, and
// why it refused, and returns false after a refusal. Records nothing, and
// returns true, when the command names no record, or when standard input or
// output is closed (the run then ends at its first read or write, as it
// would unrecorded). The clock must lie in the years 1970 to 9999. Every
// wait of the record ends once `interrupted` says true; a lost server is
// said once a wait, "quorvel: <location>: connection lost, waiting for the
// server".
bool openRunRecord(const quizCommand& command, unsigned seed, std::ostream& err,
                   runRecord& record,
                   const std::function<bool()>& interrupted = {});

// The sink that adds each answered turn to `record` (answered now) and,
// when that fails, gives "<location>: <reason>", or says it was
// interrupted when an interrupt has come; no sink when the run records
// nothing or its record deals the turns, which keeps every answer itself.
// `record` must outlive the sink.
answerSink sinkInto(runRecord& record);

// Whether the run's record deals its turns (a server's does).
bool recordDeals(const runRecord& record);

// How a run whose record deals its turns chooses among them, for a session
// that names each turn's kind (--adaptive, --kinds).
struct dealtChoice {
  // The kind to deal next: an index into the bank's kinds.
  std::function<unsigned()> kind;
  // Of the questions that the dealt facts settle on that kind, the one to
  // ask; the one dealt when unset.
  std::function<unsigned(unsigned kind, const std::vector<unsigned>&)> question;
};

// The dealer of a run whose record deals its turns, playing `content`:
// each turn's lines as the bank words them, and after the entry its kind
// and facts as the record tells them, failures given as
// "<location>: <reason>" (or, after an interrupt, as a sink's are). With a
// `choice`, it names each turn's kind and picks its question. `record`
// must deal, and outlive the dealer with `content`.
turnDealer dealerFor(runRecord& record, const bank& content,
                     const dealtChoice& choice = {});

}  // namespace quorvel

#endif  // QUORVEL_CONSOLE_RECORDING_H_
