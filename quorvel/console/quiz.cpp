#include "quorvel/console/quiz.h"

#include <climits>
#include <cstdint>

#include "quorvel/knowledge/content.h"

namespace quorvel {

namespace {

// White space as formatted input skips it in the classic locale.
bool isSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

}  // namespace

int readEntry(std::istream& in) {
  // Formatted integer input, read straight from the stream's buffer: white
  // space skipped, an optional sign, then decimal digits up to the first
  // character that is not one, which stays unread. Unlike operator>>, which
  // stores INT_MAX or INT_MIN on overflow, every failure gives 0; the failbit
  // it sets ends the reading for good.
  using traits = std::istream::traits_type;
  std::streambuf* buf = in.rdbuf();
  if (!in.good() || buf == nullptr) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  traits::int_type c = buf->sgetc();
  while (!traits::eq_int_type(c, traits::eof()) && isSpace(c))
    c = buf->snextc();
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    c = buf->snextc();
  }
  constexpr std::int64_t kLimit = std::int64_t{INT_MAX} + 1;
  std::int64_t magnitude = 0;
  bool digits = false;
  while (c >= '0' && c <= '9') {
    digits = true;
    // Past the limit the value is out of range whatever follows.
    if (magnitude <= kLimit) magnitude = magnitude * 10 + (c - '0');
    c = buf->snextc();
  }
  if (traits::eq_int_type(c, traits::eof())) in.setstate(std::ios::eofbit);
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (!digits || value > INT_MAX || value < INT_MIN) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  return static_cast<int>(value);
}

unsigned optionIndex(int entry) {
  // Unsigned arithmetic wraps: no signed overflow for INT_MIN.
  return static_cast<std::uint32_t>(entry) - 1u;
}

void writeFacts(const bonding& B, const idList& info, std::string& out) {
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

void writeVerdict(const turn& t, int entry, std::string& out) {
  if (t.B.isCorrect(t.theq, optionIndex(entry))) {
    out += "Correct.\n";
  } else {
    out += "Incorrect, correct answer is ";
    t.B.printCorrect(t.theq, out);
    out += '\n';
  }
}

namespace {

// Writes what `pending` holds and flushes it; false if out failed.
bool send(std::string& pending, std::ostream& out) {
  out.write(pending.data(), static_cast<std::streamsize>(pending.size()));
  pending.clear();
  return static_cast<bool>(out.flush());
}

}  // namespace

bool runQuiz(std::istream& in, std::ostream& out) {
  InitQuestions();
  std::string pending =
      "Year 11 Quorvel v1 (26/03/09)\n"
      "Please report any bugs or unanswerable questions.\n";
  // One turn's storage, reused by every turn.
  turn t;
  int inp = 0;
  do {
    composeTurn(t);
    writeTurn(t, pending);
    if (!send(pending, out)) return false;
    inp = readEntry(in);
    // Sent with the next turn, or at the end.
    writeVerdict(t, inp, pending);
  } while (inp >= 1);
  return send(pending, out);
}

}  // namespace quorvel
