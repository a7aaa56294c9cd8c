// libFuzzer target: one whole quiz session per input, in process.
//
// Input layout: byte 0 is a count n; the next 2n bytes are n raw values
// (little-endian, top bit dropped), replayed in a cycle for every draw; the
// remaining bytes are standard input. With n = 0 every raw value is 0.
// The transcript is then checked against what every session must look like.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "quorvel/console/quiz.h"
#include "quorvel/knowledge/content.h"
#include "quorvel/turn/draws.h"

namespace {

using namespace quorvel;

[[noreturn]] void violated(const char* what, const std::string& line) {
  std::fprintf(stderr, "invariant broken: %s: \"%s\"\n", what, line.c_str());
  std::abort();
}

std::vector<std::string> linesOf(const std::string& transcript) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = transcript.find('\n', start)) != std::string::npos;
       start = at + 1) {
    lines.push_back(transcript.substr(start, at - start));
  }
  if (start != transcript.size())
    violated("output ends mid-line", transcript.substr(start));
  return lines;
}

// The number of turns the input allows: up to and including the first entry
// of 0 or less, or the first that formatted input cannot read.
std::size_t expectedTurns(const std::string& input) {
  std::istringstream in(input);
  std::size_t turns = 0;
  int entry = 0;
  do {
    ++turns;
    if (!(in >> entry)) entry = 0;
  } while (entry >= 1);
  return turns;
}

// A profile that gives every (label, answer) pair shown.
bool fromOneProfile(
    const std::vector<std::pair<std::string, std::string>>& facts) {
  for (const namedProfile& named : kProfiles) {
    bool all = true;
    for (const auto& [label, shown] : facts) {
      bool found = false;
      for (unsigned id : named.profile.questions) {
        found = found || (questionBank.at(id).info == label &&
                          answerText(named.profile.getAnswer(id)) == shown);
      }
      all = all && found;
    }
    if (all) return true;
  }
  return false;
}

void checkTranscript(const std::string& transcript, const std::string& input) {
  const std::vector<std::string> lines = linesOf(transcript);
  std::size_t i = 0;
  auto next = [&](const char* what) -> const std::string& {
    if (i >= lines.size()) violated(what, "<end of output>");
    return lines[i++];
  };
  if (next("banner") != "Year 11 Quorvel v1 (26/03/09)" ||
      next("banner") != "Please report any bugs or unanswerable questions.") {
    violated("banner first", lines.empty() ? "" : lines[0]);
  }

  std::size_t turns = 0;
  while (i < lines.size()) {
    ++turns;
    if (!next("empty line").empty() || !next("empty line").empty()) {
      violated("two empty lines before a turn", lines[i - 1]);
    }
    if (next("heading") != "Mystery Substance:")
      violated("heading", lines[i - 1]);

    std::vector<std::pair<std::string, std::string>> facts;
    std::set<std::string> labels;
    for (std::string line = next("fact"); !line.empty(); line = next("fact")) {
      const std::size_t colon = line.find(": ");
      if (colon == std::string::npos) violated("fact line", line);
      const std::string label = line.substr(0, colon + 1);
      if (!labels.insert(label).second) violated("a label shown twice", line);
      facts.emplace_back(label, line.substr(colon + 2));
    }
    if (facts.empty() || facts.size() > 3) violated("one to three facts", "");
    if (!fromOneProfile(facts))
      violated("facts from one profile", facts[0].second);

    const std::string questionText = next("question");
    std::vector<std::string> options;
    std::string line = next("option or verdict");
    while (line.rfind(std::to_string(options.size() + 1) + ". ", 0) == 0) {
      options.push_back(
          line.substr(std::to_string(options.size() + 1).size() + 2));
      line = next("option or verdict");
    }
    bool asked = false;
    for (const question& entry : questionBank) {
      if (entry.text != questionText) continue;
      std::vector<std::string> offered;
      for (answer a : entry.options) offered.emplace_back(answerText(a));
      if (offered != options) continue;
      asked = true;
      if (labels.count(std::string(entry.info)))
        violated("question is a shown fact", questionText);
    }
    if (!asked) violated("question from the bank", questionText);

    const std::string prefix = "Incorrect, correct answer is ";
    if (line != "Correct.") {
      if (line.rfind(prefix, 0) != 0) violated("verdict", line);
      const std::string named = line.substr(prefix.size());
      bool offered = false;
      for (const std::string& option : options)
        offered = offered || option == named;
      if (!offered) violated("verdict names an option", line);
    }
  }
  if (turns != expectedTurns(input))
    violated("session ends at the first entry of 0 or less", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = data[0];
  if (size < 1 + 2 * count) return 0;
  std::vector<unsigned> raws;
  for (std::size_t k = 0; k < count; ++k) {
    raws.push_back((data[1 + 2 * k] | data[2 + 2 * k] << 8) & kRawMax);
  }
  const std::string input(reinterpret_cast<const char*>(data) + 1 + 2 * count,
                          size - 1 - 2 * count);

  std::size_t next = 0;
  const drawSource source = [&](unsigned n) {
    const unsigned raw = raws.empty() ? 0 : raws[next++ % raws.size()];
    return scaledDraw(raw, n);
  };
  std::istringstream in(input);
  std::ostringstream out;
  if (runQuiz(in, out, {}, source).end != quizResult::finished)
    violated("a string stream always takes output", "");
  checkTranscript(out.str(), input);
  return 0;
}
