#include "quorvel/console/quiz.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <ios>

#include "quorvel/cli/cli.h"
#include "quorvel/knowledge/content.h"
#include "quorvel/knowledge/text.h"
#include "quorvel/turn/eligibility.h"

namespace quorvel {

int readEntry(std::istream& in) {
  // On overflow operator>> stores INT_MAX or INT_MIN and fails; every
  // failure counts as 0. Its sentry turns a throwing read into badbit.
  int entry = 0;
  if (!(in >> entry)) return 0;
  return entry;
}

consoleInput::int_type consoleInput::underflow() {
  for (;;) {
    if (interrupt_ != 0) {
      errno = EINTR;
      throw std::ios_base::failure("read interrupted");
    }
    const ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
    if (got > 0) {
      setg(buffer_, buffer_, buffer_ + got);
      return traits_type::to_int_type(buffer_[0]);
    }
    if (got == 0) return traits_type::eof();
    // Interrupted by a signal that did not set `interrupt`: read again.
    if (errno != EINTR) throw std::ios_base::failure("read failed");
  }
}

lineEntry judgeLine(std::string_view line, std::size_t optionCount) {
  if (line.size() > kLongestLine) return {};
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const std::size_t first = line.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  line = line.substr(first, line.find_last_not_of(kSpace) - first + 1);

  const bool negative = line.front() == '-';
  if (negative || line.front() == '+') line.remove_prefix(1);
  if (line.empty() || line.find_first_not_of("0123456789") != line.npos)
    return {};
  // A whole number of any length: only its sign and size matter.
  const std::size_t significant = line.find_first_not_of('0');
  if (negative || significant == line.npos) return {lineEntry::stop};
  unsigned long long value = 0;
  const auto [stop, error] =
      std::from_chars(line.data(), line.data() + line.size(), value);
  if (error != std::errc() || value > optionCount) return {};
  return {lineEntry::answer, static_cast<int>(value)};
}

unsigned optionIndex(int entry) {
  // Unsigned arithmetic wraps: no signed overflow for INT_MIN.
  return static_cast<std::uint32_t>(entry) - 1u;
}

void writeFacts(const bank& content, const bonding& profile,
                const factList& facts, std::string& out) {
  if (facts.empty()) return;
  appendLines(content, linesOf(content, profile, facts), "\n", out);
  out += '\n';
}

namespace {

// writeTurn, with the turn's fact lines given.
void writeTurn(const turn& t, const factLines& lines, std::string& out) {
  out += "\n\nMystery Substance:\n";
  if (!lines.empty()) {
    appendLines(*t.content, lines, "\n", out);
    out += '\n';
  }
  out += '\n';
  t.asked.printAndOptions(*t.content, out);
}

}  // namespace

void writeTurn(const turn& t, std::string& out) {
  writeTurn(t, linesOf(*t.content, t.profile, t.facts), out);
}

bool writeVerdict(const turn& t, int entry, std::string& out) {
  if (t.profile.isCorrect(*t.content, t.asked, optionIndex(entry))) {
    out += "Correct.\n";
    return true;
  }
  out += "Incorrect, correct answer is ";
  t.profile.printCorrect(*t.content, t.asked, out);
  out += '\n';
  return false;
}

namespace {

// The kinds of `kinds`, as "A", "A and B", "A, B and C".
void appendKinds(const bank& content, const profileIndexes& kinds,
                 std::string& out) {
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (k > 0) out += k + 1 == kinds.size() ? " and " : ", ";
    out += content.kinds.at(kinds[k]).is;
  }
}

// The line "Why not <chosen>: ..." for the option `chosen`, if it has one.
void writeWhyNot(const turn& t, const factLines& lines, answer chosen,
                 std::string& out) {
  const bank& content = *t.content;
  const whyNot reasons =
      whyNotAnswer(content, t.kind, lines, t.askedId, chosen);
  if (reasons.anyKind && reasons.groups.empty()) return;
  out += "Why not ";
  content.print(chosen, out);
  out += ": ";
  if (!reasons.anyKind) {
    out += "no kind of substance in this quiz has that answer.\n";
    return;
  }
  for (std::size_t g = 0; g < reasons.groups.size(); ++g) {
    const ruledOut& group = reasons.groups[g];
    if (g > 0) out += "; ";
    appendKinds(content, group.kinds, out);
    out += " would show ";
    if (group.instead.empty()) {
      out += "no \"";
      out += group.label;
      out += "\" line";
      continue;
    }
    out += '"';
    out += group.label;
    out += ' ';
    for (std::size_t k = 0; k < group.instead.size(); ++k) {
      if (k > 0) out += " or ";
      content.print(group.instead[k], out);
    }
    out += '"';
  }
  out += ".\n";
}

// writeExplanation, with the turn's fact lines and whether the option
// `entry` names is the substance's answer given.
void explain(const turn& t, const factLines& lines, int entry, bool correct,
             std::string& out) {
  const bank& content = *t.content;
  out += "It was ";
  out += t.drawn().is;
  out += ".\n";
  // The bank's reason for the answer, before anything rules out another.
  const bankKind& drawn = t.drawn();
  for (std::size_t k = 0; k < drawn.because.size(); ++k) {
    if (drawn.profile.questions[k] != t.askedId || drawn.because[k].empty())
      continue;
    out += "Why ";
    content.print(drawn.profile.answers[k], out);
    out += ": ";
    out += drawn.because[k];
    out += ".\n";
  }
  const unsigned chosen = optionIndex(entry);
  if (!correct && chosen < t.asked.options.size())
    writeWhyNot(t, lines, t.asked.options[chosen], out);
  const profileIndexes others =
      unsettlingProfiles(content, t.profile, lines, t.askedId);
  if (others.empty()) return;
  out += "The facts shown do not settle this question. They also fit:\n";
  for (unsigned p : others) {
    out += "  ";
    out += content.kinds[p].is;
    out += ": ";
    content.print(content.kinds[p].profile.getAnswer(t.askedId), out);
    out += '\n';
  }
}

}  // namespace

void writeExplanation(const turn& t, int entry, std::string& out) {
  const unsigned chosen = optionIndex(entry);
  const bool correct =
      chosen < t.asked.options.size() &&
      t.asked.options[chosen] == t.profile.getAnswer(t.askedId);
  explain(t, linesOf(*t.content, t.profile, t.facts), entry, correct, out);
}

namespace {

// One line of wrappedLines, without its line break.
void wrapLine(std::string_view line, std::size_t width, std::string& out) {
  if (terminalColumns(line) <= width) {
    out += line;
    return;
  }
  const std::size_t lead = std::min(line.find_first_not_of(' '), line.size());
  const bool endsInSpace = line.back() == ' ';
  std::string current(line.substr(0, lead));
  std::size_t used = lead;
  bool wordOnLine = false;
  std::string_view rest = line.substr(lead);
  while (!rest.empty()) {
    const std::size_t space = rest.find(' ');
    const std::string_view word = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view()
                                           : rest.substr(space + 1);
    if (word.empty()) continue;
    const std::size_t columns = terminalColumns(word);
    if (wordOnLine && used + 1 + columns > width) {
      out += current;
      out += '\n';
      current = "  ";
      used = 2;
      wordOnLine = false;
    }
    if (wordOnLine) {
      current += ' ';
      ++used;
    }
    current += word;
    used += columns;
    wordOnLine = true;
  }
  if (endsInSpace) current += ' ';
  out += current;
}

}  // namespace

std::string wrappedLines(std::string_view text, std::size_t width) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    wrapLine(text.substr(0, end), width, out);
    if (end == std::string_view::npos) break;
    out += '\n';
    text.remove_prefix(end + 1);
  }
  return out;
}

namespace {

// Writes what `pending` holds, wrapped at `wrapWidth` columns unless it is
// 0, and flushes it; false if out failed. errno is cleared first, so that a
// failure's errno is its own.
bool send(std::string& pending, std::ostream& out, std::size_t wrapWidth = 0) {
  if (wrapWidth > 0) pending = wrappedLines(pending, wrapWidth);
  errno = 0;
  out.write(pending.data(), static_cast<std::streamsize>(pending.size()));
  pending.clear();
  return static_cast<bool>(out.flush());
}

// Reads one line, without its line break, into `line`, keeping at most
// kLongestLine + 1 characters of it: enough to tell an over-long line, and
// memory stays bounded whatever the input. False at the end of input or a
// failing read before any character; a last line without a line break
// still counts.
bool readLine(std::istream& in, std::string& line) {
  line.clear();
  bool any = false;
  char c;
  while (in.get(c)) {
    any = true;
    if (c == '\n') return true;
    if (line.size() <= kLongestLine) line += c;
  }
  return any;
}

// How one turn's entry came out.
struct entryOutcome {
  int entry = 0;
  bool graded = true;  // the turn gets a verdict
  bool ends = false;   // the quiz ends after this turn
  int readError = 0;   // the errno of a failing read (streamError), or 0
  bool sent = true;    // false when `out` failed to take the turn
};

// The read that just ran on `in`, judged: its errno if it failed.
int readErrorOf(const std::istream& in) { return in.bad() ? streamError() : 0; }

// An interrupted read stops the quiz as the end of input does at the
// forgiving prompt: no verdict, and a line break after whatever the terminal
// echoed.
entryOutcome interruptedEntry(std::string& pending) {
  pending += '\n';
  return {.graded = false, .ends = true, .readError = EINTR};
}

// Sends the turn in `pending`, then reads one formatted entry.
entryOutcome plainEntry(std::istream& in, std::ostream& out,
                        std::string& pending, std::size_t wrapWidth) {
  entryOutcome got;
  if (!send(pending, out, wrapWidth)) return {.sent = false};
  errno = 0;
  got.entry = readEntry(in);
  got.readError = readErrorOf(in);
  if (got.readError == EINTR) return interruptedEntry(pending);
  got.ends = got.entry < 1;
  return got;
}

// Prompts after the turn in `pending` and reads lines until one answers or
// stops; the end of input stops too, after a line break that leaves the
// shell's prompt on a line of its own. Asking again draws nothing.
entryOutcome forgivingEntry(std::istream& in, std::ostream& out,
                            std::string& pending, std::size_t optionCount,
                            std::size_t wrapWidth) {
  char digits[24];
  const std::string_view count(
      digits,
      static_cast<std::size_t>(
          std::to_chars(digits, digits + sizeof digits, optionCount).ptr -
          digits));
  std::string line;
  // A line cut short by a failing read is still judged; the failure's errno
  // is kept for when the next read finds the stream bad.
  int readError = 0;
  for (;;) {
    // Appended piece by piece: a joined temporary would take the heap.
    pending += "Your answer (1-";
    pending += count;
    pending += ", or 0 to stop): ";
    if (!send(pending, out, wrapWidth)) return {.sent = false};
    errno = 0;
    const bool read = readLine(in, line);
    const int error = readErrorOf(in);
    if (error == EINTR) return interruptedEntry(pending);
    if (readError == 0) readError = error;
    if (!read) {
      pending += '\n';
      return {.graded = false, .ends = true, .readError = readError};
    }
    const lineEntry judged = judgeLine(line, optionCount);
    if (judged.what == lineEntry::answer)
      return {.entry = judged.option, .readError = readError};
    if (judged.what == lineEntry::stop)
      return {.graded = false, .ends = true, .readError = readError};
    pending += "Please type a number from 1 to ";
    pending += count;
    pending += ", or 0 to stop.\n";
  }
}

// How a quiz ends after a sink or a dealer failed: interrupted, with what
// waits in `pending` on a line of its own after whatever the terminal
// echoed, or with the failure's reason.
quizResult failed(sinkFailure failure, std::string& pending) {
  if (failure.interrupted) {
    pending.insert(0, 1, '\n');
    return {quizResult::interrupted, EINTR, {}};
  }
  return {quizResult::sinkFailed, 0, std::move(failure.reason)};
}

}  // namespace

quizResult runQuiz(std::istream& in, std::ostream& out,
                   const quizOptions& options, const drawSource& source,
                   const answerSink& onAnswered) {
  InitQuestions();
  const bank& content =
      options.content != nullptr ? *options.content : builtInBank();
  // A bank without the built-in rules has no default mode.
  const bool strict = options.strict || !content.rules;
  std::string pending =
      "Year 11 Quorvel v1 (26/03/09)\n"
      "Please report any bugs or unanswerable questions.\n";
  quizResult result;
  // One turn's storage, reused by every turn.
  turn t;
  std::uint64_t answered = 0, correct = 0;
  for (std::uint64_t number = 1;; ++number) {
    // The fact lines, shown now and explained after the verdict.
    factLines lines;
    if (options.dealer) {
      if (std::optional<sinkFailure> failure = options.dealer->deal(t, lines)) {
        result = failed(std::move(*failure), pending);
        break;
      }
    } else {
      if (options.compose) {
        options.compose(t, source);
      } else if (strict) {
        composeStrictTurn(t, content, source);
      } else {
        composeTurn(t, content, source);
      }
      lines = linesOf(content, t.profile, t.facts);
    }
    writeTurn(t, lines, pending);
    const entryOutcome got =
        options.forgiving
            ? forgivingEntry(in, out, pending, t.asked.options.size(),
                             options.wrapWidth)
            : plainEntry(in, out, pending, options.wrapWidth);
    if (!got.sent) return {quizResult::writeFailed, streamError(), {}};
    // The first failing read is the one reported.
    if (got.readError != 0 && result.end == quizResult::finished) {
      result = {got.readError == EINTR ? quizResult::interrupted
                                       : quizResult::readFailed,
                got.readError,
                {}};
    }

    // Sent with the next turn, or at the end.
    if (got.graded) {
      // A dealt turn's kind is told once the dealer has the entry, and its
      // verdict must be the dealer's.
      bool marked = false;
      if (options.dealer) {
        if (std::optional<sinkFailure> failure =
                options.dealer->settle(t, lines, got.entry, marked)) {
          result = failed(std::move(*failure), pending);
          break;
        }
      }
      // A verdict is shown only once the record has kept the answer.
      const std::size_t verdictAt = pending.size();
      const bool right = writeVerdict(t, got.entry, pending);
      if (options.dealer && right != marked) {
        result = {quizResult::sinkFailed, 0,
                  "the record marked turn " + std::to_string(number) +
                      " otherwise than its bank does"};
        break;
      }
      if (options.explain) explain(t, lines, got.entry, right, pending);
      if (got.entry >= 1) {
        if (onAnswered) {
          if (auto failure = onAnswered({t, number, got.entry, right})) {
            pending.resize(verdictAt);
            result = failed(std::move(*failure), pending);
            break;
          }
        }
        ++answered;
        if (right) ++correct;
      }
    }
    if (got.ends || number == options.turns) break;
  }
  if (options.score) {
    pending += "Score: " + std::to_string(correct) + " of " +
               std::to_string(answered) + " correct.\n";
  }
  if (!send(pending, out, options.wrapWidth))
    return {quizResult::writeFailed, streamError(), {}};
  return result;
}

}  // namespace quorvel
