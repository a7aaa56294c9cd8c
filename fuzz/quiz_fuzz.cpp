// libFuzzer target: one whole quiz session per input, in process, with any
// combination of the quiz's options, and standard input or standard output
// failing where the input says.
//
// Input layout:
//   byte 0      the options: bit 0 strict, bit 1 explain, bit 2 forgiving,
//               bit 3 score, bits 4-6 the number of turns (0 for no limit,
//               else 1 to 7), bit 7 the stream that may fail (0 standard
//               input, 1 standard output)
//   bytes 1-2   the failure point f, little-endian: 0 for no failure;
//               otherwise that stream takes f - 1 characters, then fails
//               (standard input fails at its end if that comes first)
//   byte 3      a count n
//   next 2n     n raw values (little-endian, top bit dropped), replayed in
//               rounds for every draw: round r adds r * 7919 to each, modulo
//               32768, so that no strict turn redraws in a cycle for ever.
//               With n = 0 every raw value is 0.
//   the rest    standard input
//
// The transcript is then checked against what the options make of that
// input: the banner; each turn's facts (from a profile), question (from the
// bank, not a shown fact) and options; the entries the quiz should read,
// formatted integers or lines judged by judgeLine, with the prompts,
// requests to type again and verdicts they get (a correct answer that some
// profile fitting the facts gives, the only one in strict mode); each
// explanation, its substance, after a wrong option the line that says which
// shown fact rules out each other kind of substance giving that option, and
// exactly the profiles that keep the facts from settling the question; the
// number of turns; the score; what the
// answer sink saw; how the session ended (a failing read reported, and the
// transcript ending as at the end of input) and how far it read its input.
// A failing output must hold exactly the characters it took of the whole
// session's transcript, see no write after the refused one, and the quiz
// must read no entry after it.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quorvel/console/quiz.h"
#include "quorvel/knowledge/content.h"
#include "quorvel/turn/draws.h"

namespace {

using namespace quorvel;

[[noreturn]] void violated(const char* what, std::string_view near) {
  std::fprintf(stderr, "invariant broken: %s: \"%.*s\"\n", what,
               static_cast<int>(std::min<std::size_t>(near.size(), 200)),
               near.data());
  std::abort();
}

// Standard input: the input's bytes, then the end of input. A failing one
// gives at most `limit` of them, then fails as a hung-up terminal does:
// errno EIO and an exception from the buffer, which istream turns into
// badbit.
class inputBuf : public std::streambuf {
 public:
  inputBuf(std::string_view bytes, bool fails, std::size_t limit)
      : bytes_(fails ? bytes.substr(0, std::min(limit, bytes.size())) : bytes),
        fails_(fails) {
    setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size());
  }

  // The characters read so far.
  std::size_t consumed() const {
    return static_cast<std::size_t>(gptr() - eback());
  }

 protected:
  int_type underflow() override {
    if (!fails_) return traits_type::eof();
    errno = EIO;
    throw std::runtime_error("read failed");
  }

 private:
  std::string bytes_;
  bool fails_;
};

// Standard output: keeps what it takes, up to `room` characters, and fails
// every write past that as a full disk does (errno ENOSPC), counting the
// writes it refused. At every flush it notes how much it holds and how far
// `input` has been read.
class outputBuf : public std::streambuf {
 public:
  outputBuf(std::size_t room, const inputBuf& input)
      : room_(room), input_(input) {}

  struct flushPoint {
    std::size_t written;
    std::size_t read;
  };
  std::string taken;
  std::vector<flushPoint> flushes;
  std::size_t refused = 0;

 protected:
  std::streamsize xsputn(const char* text, std::streamsize n) override {
    const std::size_t fits =
        std::min(static_cast<std::size_t>(n), room_ - taken.size());
    taken.append(text, fits);
    if (fits < static_cast<std::size_t>(n)) {
      errno = ENOSPC;
      ++refused;
    }
    return static_cast<std::streamsize>(fits);
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof()))
      return traits_type::not_eof(c);
    if (taken.size() >= room_) {
      errno = ENOSPC;
      ++refused;
      return traits_type::eof();
    }
    taken.push_back(traits_type::to_char_type(c));
    return c;
  }
  int sync() override {
    flushes.push_back({taken.size(), input_.consumed()});
    return 0;
  }

 private:
  std::size_t room_;
  const inputBuf& input_;
};

// What the quiz should read of the same standard input, one entry at a
// time, as the transcript asks for them: formatted integers, or lines.
class entryModel {
 public:
  entryModel(std::string_view bytes, bool fails, std::size_t limit)
      : buf_(bytes, fails, limit), in_(&buf_) {}

  // The next formatted entry; 0 when none can be read, a number out of
  // range included.
  int nextEntry() {
    int entry = 0;
    if (!(in_ >> entry)) return 0;
    return entry;
  }

  // The next line without its line break, a last one without a break
  // included; nothing when the input ends or fails before any character.
  std::optional<std::string> nextLine() {
    std::string line;
    bool any = false;
    char c;
    while (in_.get(c)) {
      any = true;
      if (c == '\n') return line;
      line += c;
    }
    if (!any) return std::nullopt;
    return line;
  }

  bool failed() const { return in_.bad(); }
  std::size_t consumed() const { return buf_.consumed(); }

 private:
  inputBuf buf_;
  std::istream in_;
};

// Reads a transcript from the front.
class transcriptReader {
 public:
  explicit transcriptReader(std::string_view text) : text_(text) {}

  bool atEnd() const { return at_ == text_.size(); }
  std::string_view rest() const { return text_.substr(at_); }
  bool startsWith(std::string_view expected) const {
    return rest().substr(0, expected.size()) == expected;
  }

  // Takes `expected` when the text goes on with it.
  bool take(std::string_view expected) {
    if (!startsWith(expected)) return false;
    at_ += expected.size();
    return true;
  }
  void expect(std::string_view expected, const char* what) {
    if (!take(expected)) violated(what, rest());
  }

  // Takes a whole line and returns it without its line break.
  std::string_view line(const char* what) {
    const std::size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) violated(what, rest());
    const std::string_view found = text_.substr(at_, end - at_);
    at_ = end + 1;
    return found;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// One answered turn, as the transcript shows it and as the sink sees it.
struct answeredEntry {
  std::uint64_t number;
  unsigned askedId;
  int entry;
  bool correct;
  bool operator==(const answeredEntry&) const = default;
};

// A shown fact: its label, colon included, and the answer shown.
using shownFact = std::pair<std::string, std::string>;

// Whether the profile gives the shown fact: some id it lists has the
// fact's label and gives the shown answer.
bool fitsFact(const bonding& profile, const shownFact& fact) {
  for (unsigned id : profile.questions) {
    if (questionBank.at(id).info == fact.first &&
        answerText(profile.getAnswer(id)) == fact.second)
      return true;
  }
  return false;
}

bool fitsFacts(const bonding& profile, const std::vector<shownFact>& facts) {
  return std::all_of(facts.begin(), facts.end(), [&](const shownFact& fact) {
    return fitsFact(profile, fact);
  });
}

// The texts of the profile's answers under `label`, by id, each once.
std::vector<std::string> textsUnder(const bonding& profile,
                                    std::string_view label) {
  std::vector<std::string> texts;
  for (unsigned id = 0; id < questionBank.size(); ++id) {
    if (questionBank[id].info != label || !profile.lists(id)) continue;
    const std::string text(answerText(profile.getAnswer(id)));
    if (std::find(texts.begin(), texts.end(), text) == texts.end())
      texts.push_back(text);
  }
  return texts;
}

// The line that must follow "It was <kind>." after the wrong option
// `chosen`, with the substance `drawn`; empty when none must. Each other
// profile with `chosen` under the asked label is ruled out by the first
// fact it lacks, and shows instead what it has under that fact's label;
// those that show the same are named together.
std::string expectedWhyNot(unsigned drawn, std::string_view askedLabel,
                           const std::vector<shownFact>& facts,
                           const std::string& chosen) {
  bool anyKind = false;
  std::vector<std::pair<std::string, std::vector<std::string_view>>> shows;
  for (unsigned p = 0; p < kProfiles.size(); ++p) {
    const bonding& kind = kProfiles[p].profile;
    const std::vector<std::string> asked = textsUnder(kind, askedLabel);
    if (p == drawn ||
        std::find(asked.begin(), asked.end(), chosen) == asked.end())
      continue;
    anyKind = true;
    const auto lacked = std::find_if(
        facts.begin(), facts.end(),
        [&](const shownFact& fact) { return !fitsFact(kind, fact); });
    if (lacked == facts.end()) continue;
    std::string what;
    for (const std::string& text : textsUnder(kind, lacked->first))
      what += (what.empty() ? "" : " or ") + text;
    what = what.empty() ? "no \"" + lacked->first + "\" line"
                        : "\"" + lacked->first + " " + what + "\"";
    auto same = std::find_if(shows.begin(), shows.end(),
                             [&](const auto& s) { return s.first == what; });
    if (same == shows.end()) same = shows.insert(shows.end(), {what, {}});
    same->second.push_back(kProfiles[p].kind);
  }
  const std::string start = "Why not " + chosen + ": ";
  if (!anyKind)
    return start + "no kind of substance in this quiz has that answer.\n";
  if (shows.empty()) return "";
  std::string line = start;
  for (const auto& [what, kinds] : shows) {
    if (line != start) line += "; ";
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      if (k > 0) line += k + 1 < kinds.size() ? ", " : " and ";
      line += kinds[k];
    }
    line += " would show " + what;
  }
  return line + ".\n";
}

std::string_view answerFor(unsigned profile, unsigned id) {
  return answerText(kProfiles.at(profile).profile.getAnswer(id));
}

// Checks one turn from its heading up to its options; returns the id of
// the asked question and fills `facts`, `options` and `candidates`, the
// profiles that fit the facts and list that question.
unsigned checkShownTurn(transcriptReader& reader, std::vector<shownFact>& facts,
                        std::vector<std::string>& options,
                        std::vector<unsigned>& candidates) {
  reader.expect("\n\nMystery Substance:\n", "two empty lines and a heading");
  facts.clear();
  std::set<std::string> labels;
  for (std::string_view line = reader.line("a fact"); !line.empty();
       line = reader.line("a fact")) {
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos) violated("fact line", line);
    const std::string label(line.substr(0, colon + 1));
    if (!labels.insert(label).second) violated("a label shown twice", line);
    facts.emplace_back(label, line.substr(colon + 2));
  }
  if (facts.empty() || facts.size() > 3)
    violated("one to three facts", reader.rest());

  const std::string questionText(reader.line("the question"));
  options.clear();
  for (;;) {
    const std::string number = std::to_string(options.size() + 1) + ". ";
    if (!reader.take(number)) break;
    options.emplace_back(reader.line("an option"));
  }
  std::optional<unsigned> asked;
  for (unsigned id = 0; id < questionBank.size(); ++id) {
    const question& entry = questionBank[id];
    std::vector<std::string> offered;
    for (answer a : entry.options) offered.emplace_back(answerText(a));
    if (entry.text == questionText && offered == options) asked = id;
  }
  if (!asked) violated("question from the bank", questionText);
  if (labels.count(std::string(questionBank[*asked].info)))
    violated("question is a shown fact", questionText);

  bool anyFits = false;
  candidates.clear();
  for (unsigned p = 0; p < kProfiles.size(); ++p) {
    if (!fitsFacts(kProfiles[p].profile, facts)) continue;
    anyFits = true;
    if (kProfiles[p].profile.lists(*asked)) candidates.push_back(p);
  }
  if (!anyFits) violated("facts from one profile", facts[0].second);
  if (candidates.empty())
    violated("a profile that fits the facts lists the question", questionText);
  return *asked;
}

// Checks the explanation after a verdict whose correct answer is
// `correctAnswer`: the drawn substance, which must fit the facts and give
// that answer; after the wrong option `wrongChoice` (empty for none), its
// Why-not line, if it has one; and, exactly when some profile that fits the
// facts lists the question and answers it otherwise, each such profile in
// kProfiles' order.
void checkExplanation(transcriptReader& reader, unsigned askedId,
                      const std::vector<shownFact>& facts,
                      const std::vector<unsigned>& candidates,
                      std::string_view correctAnswer,
                      const std::string& wrongChoice, bool strict) {
  reader.expect("It was ", "an explanation");
  const std::string_view kindLine = reader.line("the substance's kind");
  std::optional<unsigned> drawn;
  for (unsigned p : candidates) {
    if (std::string(kProfiles[p].kind) + "." == kindLine) drawn = p;
  }
  if (!drawn)
    violated("the substance fits the facts and lists the question", kindLine);
  if (answerFor(*drawn, askedId) != correctAnswer)
    violated("the substance gives the correct answer", kindLine);
  const std::string whyNot =
      wrongChoice.empty() ? ""
                          : expectedWhyNot(*drawn, questionBank[askedId].info,
                                           facts, wrongChoice);
  if (whyNot.empty()) {
    if (reader.startsWith("Why not "))
      violated("a Why-not line only after a wrong option", reader.rest());
  } else {
    reader.expect(whyNot, "the Why-not line of the wrong option");
  }

  std::vector<unsigned> others;
  for (unsigned p : candidates) {
    if (answerFor(p, askedId) != correctAnswer) others.push_back(p);
  }
  if (!reader.take(
          "The facts shown do not settle this question. They also fit:\n")) {
    if (!others.empty())
      violated("unsettled facts explained as such", reader.rest());
    return;
  }
  if (strict) violated("strict turns are settled", reader.rest());
  if (others.empty()) violated("settled facts explained as such", kindLine);
  for (unsigned p : others) {
    const std::string witness = "  " + std::string(kProfiles[p].kind) + ": " +
                                std::string(answerFor(p, askedId)) + "\n";
    reader.expect(witness, "each other profile that fits, with its answer");
  }
  if (reader.startsWith("  ")) violated("no other witness", reader.rest());
}

// Checks a whole transcript against what the quiz should read through
// `model`; returns the answered turns.
std::vector<answeredEntry> checkTranscript(std::string_view transcript,
                                           const quizOptions& options,
                                           entryModel& model) {
  transcriptReader reader(transcript);
  reader.expect(
      "Year 11 Quorvel v1 (26/03/09)\n"
      "Please report any bugs or unanswerable questions.\n",
      "banner first");

  std::vector<answeredEntry> answered;
  std::vector<shownFact> facts;
  std::vector<std::string> shownOptions;
  std::vector<unsigned> candidates;
  for (std::uint64_t number = 1;; ++number) {
    const unsigned askedId =
        checkShownTurn(reader, facts, shownOptions, candidates);
    const std::size_t count = shownOptions.size();

    int entry = 0;
    bool graded = true, ends = false;
    if (options.forgiving) {
      const std::string prompt =
          "Your answer (1-" + std::to_string(count) + ", or 0 to stop): ";
      const std::string again = "Please type a number from 1 to " +
                                std::to_string(count) + ", or 0 to stop.\n";
      for (;;) {
        reader.expect(prompt, "the forgiving prompt");
        const std::optional<std::string> line = model.nextLine();
        if (!line) {
          reader.expect("\n", "a line break at the end of input");
          graded = false;
          ends = true;
          break;
        }
        const lineEntry judged = judgeLine(*line, count);
        if (judged.what == lineEntry::answer) {
          entry = judged.option;
          break;
        }
        if (judged.what == lineEntry::stop) {
          graded = false;
          ends = true;
          break;
        }
        reader.expect(again, "asked again after a line that names no option");
      }
    } else {
      entry = model.nextEntry();
      ends = entry < 1;
    }

    if (graded) {
      const bool inRange =
          entry >= 1 && static_cast<std::size_t>(entry) <= count;
      const std::string_view verdict = reader.line("a verdict");
      std::string correctAnswer;
      const bool right = verdict == "Correct.";
      if (right) {
        if (!inRange) violated("Correct. only for an option", verdict);
        correctAnswer = shownOptions[static_cast<std::size_t>(entry) - 1];
      } else {
        const std::string_view prefix = "Incorrect, correct answer is ";
        if (verdict.substr(0, prefix.size()) != prefix)
          violated("verdict", verdict);
        correctAnswer = verdict.substr(prefix.size());
        if (std::find(shownOptions.begin(), shownOptions.end(),
                      correctAnswer) == shownOptions.end())
          violated("verdict names an option", verdict);
        if (inRange &&
            shownOptions[static_cast<std::size_t>(entry) - 1] == correctAnswer)
          violated("the right option is Correct.", verdict);
      }
      // Some profile that fits the facts gives the correct answer; in
      // strict mode every one that lists the question does.
      std::size_t giving = 0;
      for (unsigned p : candidates) {
        if (answerFor(p, askedId) == correctAnswer) ++giving;
      }
      if (giving == 0) violated("the answer fits the facts", verdict);
      if (options.strict && giving != candidates.size())
        violated("strict turns are settled", verdict);
      const std::string wrongChoice =
          inRange && !right ? shownOptions[static_cast<std::size_t>(entry) - 1]
                            : "";
      if (options.explain)
        checkExplanation(reader, askedId, facts, candidates, correctAnswer,
                         wrongChoice, options.strict);
      if (entry >= 1) answered.push_back({number, askedId, entry, right});
    }
    if (ends || number == options.turns) break;
  }

  if (options.score) {
    const auto correct = static_cast<std::size_t>(
        std::count_if(answered.begin(), answered.end(),
                      [](const answeredEntry& a) { return a.correct; }));
    reader.expect("Score: " + std::to_string(correct) + " of " +
                      std::to_string(answered.size()) + " correct.\n",
                  "the score of the answered turns");
  }
  if (!reader.atEnd()) violated("nothing after the end", reader.rest());
  return answered;
}

// The source of the layout: the raw values in rounds, round r adding
// r * 7919; every raw value 0 when there are none.
drawSource roundsOf(const std::vector<unsigned>& raws) {
  return [&raws, next = std::size_t{0}](unsigned n) mutable {
    if (raws.empty()) return scaledDraw(0, n);
    const std::size_t at = next++;
    const auto round = static_cast<unsigned>(at / raws.size());
    return scaledDraw((raws[at % raws.size()] + round * 7919u) & kRawMax, n);
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 4) return 0;
  const std::uint8_t settings = data[0];
  quizOptions options;
  options.strict = (settings & 1) != 0;
  options.explain = (settings & 2) != 0;
  options.forgiving = (settings & 4) != 0;
  options.score = (settings & 8) != 0;
  options.turns = (settings >> 4) & 7;
  const unsigned failurePoint = data[1] | data[2] << 8;
  const bool outputFails = failurePoint != 0 && (settings & 0x80) != 0;
  const bool inputFails = failurePoint != 0 && !outputFails;
  // The characters the failing stream takes before it fails.
  const std::size_t limit = failurePoint == 0 ? 0 : failurePoint - 1;

  const std::size_t count = data[3];
  if (size < 4 + 2 * count) return 0;
  std::vector<unsigned> raws;
  for (std::size_t k = 0; k < count; ++k) {
    raws.push_back((data[4 + 2 * k] | data[5 + 2 * k] << 8) & kRawMax);
  }
  const std::string_view input(
      reinterpret_cast<const char*>(data) + 4 + 2 * count,
      size - 4 - 2 * count);

  // The whole session, with standard input failing if it is to fail.
  inputBuf inBuf(input, inputFails, limit);
  std::istream in(&inBuf);
  outputBuf whole(std::numeric_limits<std::size_t>::max(), inBuf);
  std::ostream out(&whole);
  std::vector<answeredEntry> sunk;
  const quizResult result =
      runQuiz(in, out, options, roundsOf(raws),
              [&](const answeredTurn& a) -> std::optional<sinkFailure> {
                sunk.push_back({a.number, a.asked.askedId, a.entry, a.correct});
                return std::nullopt;
              });

  entryModel model(input, inputFails, limit);
  if (checkTranscript(whole.taken, options, model) != sunk)
    violated("the sink sees each answered turn", "");
  if (model.failed()) {
    if (result.end != quizResult::readFailed || result.error != EIO)
      violated("a failing read is reported", whole.taken);
  } else if (result.end != quizResult::finished) {
    violated("the session finishes", whole.taken);
  }
  if (inBuf.consumed() != model.consumed())
    violated("reads as far as its entries and no further", input);

  if (!outputFails) return 0;
  // The same session on an output that takes `limit` characters: it must
  // write a prefix of the whole transcript, and stop at the failing write,
  // reading no entry after it.
  inputBuf again(input, false, 0);
  std::istream againIn(&again);
  outputBuf shortOutput(limit, again);
  std::ostream shortOut(&shortOutput);
  const quizResult cut = runQuiz(againIn, shortOut, options, roundsOf(raws));
  if (whole.taken.size() <= limit) {
    if (cut.end != quizResult::finished || shortOutput.taken != whole.taken)
      violated("an output with room enough takes the whole session",
               shortOutput.taken);
    return 0;
  }
  if (cut.end != quizResult::writeFailed || cut.error != ENOSPC)
    violated("a failing write is reported", shortOutput.taken);
  if (shortOutput.taken != whole.taken.substr(0, limit))
    violated("a failing output holds a prefix of the session",
             shortOutput.taken);
  if (shortOutput.refused != 1)
    violated("writes nothing after a refused write", "");
  const auto failing = std::find_if(
      whole.flushes.begin(), whole.flushes.end(),
      [&](const outputBuf::flushPoint& p) { return p.written > limit; });
  if (failing == whole.flushes.end() || again.consumed() != failing->read)
    violated("stops at the failing write", input);
  return 0;
}
