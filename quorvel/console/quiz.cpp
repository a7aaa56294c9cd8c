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

unsigned optionIndex(int entry) {
  // Unsigned arithmetic wraps: no signed overflow for INT_MIN.
  return static_cast<std::uint32_t>(entry) - 1u;
}

void writeFacts(const bonding& B, const factList& info, std::string& out) {
  for (unsigned j = 0; j < info.size(); ++j) {
    const unsigned id = info[j];
    out += q.at(id).info;
    out += ' ';
    print(B.getAnswer(id), out);
    out += '\n';
  }
}

void writeTurn(const turn& t, std::string& out) {
  out += "\n\nMystery Substance:\n";
  writeFacts(t.B, t.info, out);
  out += '\n';
  t.theq.printAndOptions(out);
}

bool writeVerdict(const turn& t, int entry, std::string& out) {
  if (t.B.isCorrect(t.theq, optionIndex(entry))) {
    out += "Correct.\n";
    return true;
  }
  out += "Incorrect, correct answer is ";
  t.B.printCorrect(t.theq, out);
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
  unsigned asked = 0, correct = 0;
  int inp = 0;
  for (;;) {
    if (options.strict) {
      composeStrictTurn(t);
    } else {
      composeTurn(t);
    }
    writeTurn(t, pending);
    if (!send(pending, out)) return {quizResult::writeFailed, errno};
    errno = 0;
    inp = readEntry(in);
    if (in.bad()) {
      // A stream that failed without saying why is reported as an I/O error.
      result = {quizResult::readFailed, errno != 0 ? errno : EIO};
    }
    // Sent with the next turn, or at the end.
    const bool right = writeVerdict(t, inp, pending);
    if (inp < 1) break;
    ++asked;
    if (right) ++correct;
  }
  if (options.score) {
    pending += "Score: " + std::to_string(correct) + " of " +
               std::to_string(asked) + " correct.\n";
  }
  if (!send(pending, out)) return {quizResult::writeFailed, errno};
  return result;
}

}  // namespace quorvel
