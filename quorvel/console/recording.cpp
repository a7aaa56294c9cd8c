/*
 * Ties a quiz run to its record. openRunRecord opens a writer and begins the session, filling the
 * runRecord that later calls share. After that, answered turns reach the writer by one of two
 * paths. When the writer does not deal, sinkInto's sink adds an attempt built by attemptOf. When
 * it deals, dealerFor's deal and settle closures share one heap-held dealerState, so deal must run
 * before settle for each turn. Both paths report failures as "<location>: <reason>", or as an
 * interrupt once the interrupted callback says true.
 */
#include "quorvel/console/recording.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>

#include "quorvel/cli/cli.h"
#include "quorvel/knowledge/content.h"
#include "quorvel/knowledge/student_name.h"
#include "quorvel/knowledge/text.h"
#include "quorvel/turn/eligibility.h"

namespace quorvel {

attempt attemptOf(const answeredTurn& answered, std::time_t answeredAt) {
  const turn& t = answered.asked;
  attempt a;
  a.turn = static_cast<unsigned>(answered.number);
  a.answeredAt = answeredAt;
  const bank& content = *t.content;
  a.substance = t.drawn().id;
  // The fact lines are joined by "\n" with none after the last, so two facts give "Primary bonding
  // type: covalent\nMelting/boiling point: high".
  appendLines(content, linesOf(content, t.profile, t.facts), "\n", a.facts);
  a.questionId = t.askedId;
  a.question = t.asked.text;
  a.options = joinedOptions(content, t.asked);
  a.entry = answered.entry;
  a.answer = content.answerText(t.profile.getAnswer(t.askedId));
  a.correct = answered.correct;
  // Whether the shown facts settle the asked question under the turn's profile; a single fact may
  // leave it open.
  a.settled = settled(content, t.profile, t.facts, t.askedId);
  return a;
}

std::string loginName() {
  const uid_t user = geteuid();
  const passwd* entry = getpwuid(user);
  // A name the record would refuse is no name.
  if (entry != nullptr && entry->pw_name != nullptr &&
      validStudentName(entry->pw_name))
    return entry->pw_name;
  // A user with no entry, or with a name the record refuses, is recorded by the decimal uid, such
  // as "1000".
  return std::to_string(user);
}

unsigned randomSeed() {
  unsigned seed = 0;
  // A short read or an error (-1) falls through to the clock.
  if (getrandom(&seed, sizeof seed, 0) == static_cast<ssize_t>(sizeof seed)) {
    return seed;
  }
  return static_cast<unsigned>(std::time(nullptr));
}

// gmtime_r fails when the year overflows. A time of -1 gives tm_year 69 and is refused;
// 253402300799 gives 8099 (year 9999) and fits.
bool clockFitsRecord(std::time_t now) {
  std::tm parts{};
  // tm_year counts from 1900.
  return gmtime_r(&now, &parts) != nullptr && parts.tm_year >= 70 &&
         parts.tm_year <= 9999 - 1900;
}

bool standardStreamsOpen() {
  // F_GETFD returns -1 on a descriptor that is not open.
  return fcntl(STDIN_FILENO, F_GETFD) != -1 &&
         fcntl(STDOUT_FILENO, F_GETFD) != -1;
}

// An explicit seed wins; only a recorded run draws from the random source.
unsigned sessionSeed(const quizCommand& command) {
  if (command.seed) return *command.seed;
  if (command.recordPath) return randomSeed();
  return static_cast<unsigned>(std::time(nullptr));
}

std::chrono::milliseconds serverWait() {
  if (const char* seconds = std::getenv("QUORVEL_TEST_SERVER_WAIT")) {
    const std::optional<unsigned> parsed = parseUnsigned(seconds);
    // An unparsable value, or one outside 1 to 600 such as "0" or "601", leaves the ten-minute
    // default.
    if (parsed && *parsed >= 1 && *parsed <= 600)
      return std::chrono::seconds(*parsed);
  }
  return std::chrono::minutes(10);
}

bool openRunRecord(const quizCommand& command, unsigned seed, std::ostream& err,
                   runRecord& record,
                   const std::function<bool()>& interrupted) {
  // Reset first, so every return leaves a null writer unless the session has begun.
  record = runRecord{};
  if (!command.recordPath || !standardStreamsOpen()) return true;
  const std::string shown = printable(shownLocation(*command.recordPath));
  std::string reason;
  const std::string student = command.student ? *command.student : loginName();
  writerWaits waits;
  // Both callbacks hold `err` by reference, so `err` must outlive the writer's waits.
  waits.onBusy = [&err, shown] {
    err << "quorvel: " << shown
        << ": busy, waiting for another program to finish with it\n";
  };
  waits.onServerLost = [&err, shown] {
    err << "quorvel: " << shown
        << ": connection lost, waiting for the server\n";
  };
  waits.interrupted = interrupted;
  waits.serverWait = serverWait();
  std::unique_ptr<recordWriter> writer =
      openRecordWriter(*command.recordPath, reason, waits);
  // The mode is picked in this order: adaptive, kinds, bank, strict, default. A strict run with no
  // recorded bank writes "strict".
  if (writer == nullptr ||
      !writer->beginSession(
          {student, seed,
           command.adaptive ? "adaptive"
           // A file keeps such a session as the bank's; a server deals it
           // as a session that names its kinds.
           : !command.kindIndexes.empty() &&
                   isServerLocation(*command.recordPath)
               ? "kinds"
           : command.recordedBank   ? "bank"
           : command.options.strict ? "strict"
                                    : "default",
           std::time(nullptr),
           command.recordedBank ? &*command.recordedBank : nullptr},
          reason)) {
    err << "quorvel: " << shown << ": " << printable(reason) << '\n';
    return false;
  }
  // The record takes the writer only once beginSession has succeeded.
  record = {std::move(writer), shown, interrupted};
  return true;
}

bool recordDeals(const runRecord& record) {
  return record.writer != nullptr && record.writer->deals();
}

answerSink sinkInto(runRecord& record) {
  // A dealing writer keeps each answer through answerTurn, so no sink is given.
  if (record.writer == nullptr || record.writer->deals()) return {};
  // Captures `record` by reference; the sink reads its writer and interrupted callback at each
  // call.
  return [&record](const answeredTurn& answered) -> std::optional<sinkFailure> {
    std::string failure;
    if (record.writer->addAttempt(attemptOf(answered, std::time(nullptr)),
                                  failure)) {
      return std::nullopt;
    }
    // A wait that an interrupt ended fails with no reason of its own.
    if (record.interrupted && record.interrupted())
      return sinkFailure{{}, true};
    return sinkFailure{record.shown + ": " + printable(failure)};
  };
}

namespace {

// What a dealer keeps between a turn's deal and its answer.
struct dealerState {
  runRecord& record;
  const bank& content;
  dealtChoice choice;
  // The turn last dealt; settle answers by its turn number, so a settle with no deal before it
  // sends a stale or empty turn.
  dealtTurn dealt;
  std::optional<unsigned> namedKind;

  // "<location>: <reason>", or an interrupt, whose wait ended the call.
  sinkFailure failure(const std::string& reason) const {
    if (record.interrupted && record.interrupted()) return {{}, true};
    return {record.shown + ": " + printable(reason)};
  }
};

}  // namespace

turnDealer dealerFor(runRecord& record, const bank& content,
                     const dealtChoice& choice) {
  // Shared so that the deal and settle closures, and any copies of the dealer, see the same state.
  auto state = std::make_shared<dealerState>(
      dealerState{record, content, choice, {}, std::nullopt});
  turnDealer dealer;
  dealer.deal = [state](turn& t,
                        factLines& lines) -> std::optional<sinkFailure> {
    const bank& content = state->content;
    // The kind is named afresh for each deal.
    state->namedKind.reset();
    if (state->choice.kind) state->namedKind = state->choice.kind();
    std::string reason;
    // An empty kind id leaves the kind to the writer.
    if (!state->record.writer->dealTurn(
            state->namedKind ? content.kinds.at(*state->namedKind).id
                             : std::string_view(),
            state->dealt, reason))
      return state->failure(reason);
    const dealtTurn& dealt = state->dealt;
    std::optional<factLines> shown = linesFromText(content, dealt.facts);
    // Both checks come before indexing the bank, so a turn the bank cannot show fails instead of
    // being asked.
    if (!shown || dealt.questionId >= content.questions.size())
      return state->failure(
          "the server dealt a turn that its bank cannot show");
    // Cleared so nothing from the previous turn remains; kind, profile and facts stay unset until
    // settle fills them.
    t = turn{};
    t.content = &content;
    t.askedId = dealt.questionId;
    // A session that named the kind asks the question it picks, of those
    // the facts settle; the kind it named is the one dealt.
    if (state->namedKind && state->choice.question)
      t.askedId = state->choice.question(*state->namedKind, dealt.questions);
    t.asked = content.questions.at(t.askedId);
    lines = *shown;
    return std::nullopt;
  };
  dealer.settle = [state](turn& t, const factLines& lines, int entry,
                          bool& correct) -> std::optional<sinkFailure> {
    const bank& content = state->content;
    dealtVerdict verdict;
    std::string reason;
    // The entry is sent with the asked id, which may be the one the choice picked rather than the
    // one dealt.
    if (!state->record.writer->answerTurn(state->dealt.turn, t.askedId, entry,
                                          verdict, reason))
      return state->failure(reason);
    const auto kind = std::find_if(
        content.kinds.begin(), content.kinds.end(),
        [&](const bankKind& k) { return k.id == verdict.substance; });
    std::optional<factList> facts;
    if (kind != content.kinds.end())
      facts = factsShowing(content, kind->profile, lines);
    // An unknown substance leaves `facts` empty, so the short-circuit never dereferences the end
    // iterator.
    if (!facts || !kind->profile.lists(t.askedId))
      return state->failure(
          "the server told a kind that its turn does not fit");
    // The kind's index is its distance from the start of the bank's kinds.
    t.kind = static_cast<unsigned>(kind - content.kinds.begin());
    t.profile = kind->profile;
    t.facts = *facts;
    correct = verdict.correct;
    return std::nullopt;
  };
  return dealer;
}

}  // namespace quorvel
