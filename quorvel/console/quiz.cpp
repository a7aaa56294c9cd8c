#include "quorvel/console/quiz.h"

#include <cstdint>

#include "quorvel/knowledge/content.h"

namespace quorvel {

int readEntry(std::istream& in) {
  int entry = 0;
  // On overflow libstdc++ stores INT_MAX or INT_MIN and sets failbit; any
  // failure counts as 0, which also ends the quiz before the stream is read
  // again.
  if (!(in >> entry)) return 0;
  return entry;
}

unsigned optionIndex(int entry) {
  // Unsigned arithmetic wraps: no signed overflow for INT_MIN.
  return static_cast<std::uint32_t>(entry) - 1u;
}

void writeFacts(const bonding& B, const std::vector<unsigned>& info,
                std::ostream& out) {
  for (unsigned j = 0; j < info.size(); ++j) {
    const unsigned id = info[j];
    out << q.at(id).info << ' ';
    print(B.getAnswer(id), out);
    out << '\n';
  }
}

void writeTurn(const turn& t, std::ostream& out) {
  out << "\n\nMystery Substance:\n";
  writeFacts(t.B, t.info, out);
  out << '\n';
  t.theq.printAndOptions(out);
}

void writeVerdict(const turn& t, int entry, std::ostream& out) {
  if (t.B.isCorrect(t.theq, optionIndex(entry))) {
    out << "Correct.\n";
  } else {
    out << "Incorrect, correct answer is ";
    t.B.printCorrect(t.theq, out);
    out << '\n';
  }
}

bool runQuiz(std::istream& in, std::ostream& out) {
  InitQuestions();
  out << "Year 11 Quorvel v1 (26/03/09)\n"
         "Please report any bugs or unanswerable questions.\n";
  int inp = 0;
  do {
    const turn t = composeTurn();
    writeTurn(t, out);
    if (!out.flush()) return false;
    inp = readEntry(in);
    writeVerdict(t, inp, out);
  } while (inp >= 1);
  return static_cast<bool>(out.flush());
}

}  // namespace quorvel
