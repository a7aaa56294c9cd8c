#include "quorvel/console/quiz.h"

#include <cerrno>
#include <cstdint>

#include "quorvel/knowledge/content.h"

namespace quorvel {

int readEntry(std::istream& in) {
  // On overflow operator>> stores INT_MAX or INT_MIN and fails; every
  // failure counts as 0. Its sentry turns a throwing read into badbit.
  int entry = 0;
  if (!(in >> entry)) return 0;
  return entry;
}

int streamError() { return errno != 0 ? errno : EIO; }

unsigned optionIndex(int entry) {
  // Unsigned arithmetic wraps: no signed overflow for INT_MIN.
  return static_cast<std::uint32_t>(entry) - 1u;
}

void writeFacts(const bonding& B, const factList& info, std::string& out) {
  for (unsigned j = 0; j < info.size(); ++j) {
    const unsigned id = info[j];
    out += questionBank.at(id).info;
    out += ' ';
    print(B.getAnswer(id), out);
    out += '\n';
  }
}

void writeTurn(const turn& t, std::string& out) {
  out += "\n\nMystery Substance:\n";
  writeFacts(t.profile, t.facts, out);
  out += '\n';
  t.asked.printAndOptions(out);
}

bool writeVerdict(const turn& t, int entry, std::string& out) {
  if (t.profile.isCorrect(t.asked, optionIndex(entry))) {
    out += "Correct.\n";
    return true;
  }
  out += "Incorrect, correct answer is ";
  t.profile.printCorrect(t.asked, out);
  out += '\n';
  return false;
}

namespace {

// Writes what `pending` holds and flushes it; false if out failed.
bool send(std::string& pending, std::ostream& out) {
  out.write(pending.data(), static_cast<std::streamsize>(pending.size()));
  pending.clear();
  return static_cast<bool>(out.flush());
}

}  // namespace

quizResult runQuiz(std::istream& in, std::ostream& out,
                   const quizOptions& options) {
  InitQuestions();
  std::string pending =
      "Year 11 Quorvel v1 (26/03/09)\n"
      "Please report any bugs or unanswerable questions.\n";
  quizResult result;
  // One turn's storage, reused by every turn.
  turn t;
  std::uint64_t answered = 0, correct = 0;
  int entry = 0;
  for (;;) {
    if (options.strict) {
      composeStrictTurn(t);
    } else {
      composeTurn(t);
    }
    writeTurn(t, pending);
    errno = 0;
    if (!send(pending, out)) return {quizResult::writeFailed, streamError()};
    errno = 0;
    entry = readEntry(in);
    if (in.bad()) result = {quizResult::readFailed, streamError()};
    // Sent with the next turn, or at the end.
    const bool right = writeVerdict(t, entry, pending);
    if (entry < 1) break;
    ++answered;
    if (right) ++correct;
  }
  if (options.score) {
    pending += "Score: " + std::to_string(correct) + " of " +
               std::to_string(answered) + " correct.\n";
  }
  errno = 0;
  if (!send(pending, out)) return {quizResult::writeFailed, streamError()};
  return result;
}

}  // namespace quorvel
