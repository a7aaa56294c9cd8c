#include "tests/honest_turn.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "quorvel/knowledge/content.h"
#include "quorvel/turn/eligibility.h"

namespace quorvel {

namespace {

// The facts, as the record keeps them, of the first set of one to three of
// `kind`'s facts other than those under question `id`'s label, in profile
// order, that settle `id` or leave it open, as `settle` asks; nullopt when
// no set does.
std::optional<std::string> factsFor(const bank& content, const bankKind& kind,
                                    unsigned id, bool settle) {
  const idList& listed = kind.profile.questions;
  const std::size_t n = listed.size();
  for (std::size_t size = 1; size <= 3 && size <= n; ++size) {
    std::vector<std::size_t> pick(size);
    for (std::size_t k = 0; k < size; ++k) pick[k] = k;
    for (;;) {
      factList shown;
      bool usable = true;
      for (std::size_t k : pick) {
        usable = usable && !content.shareLabel(listed[k], id);
        shown.push_back(listed[k]);
      }
      if (usable && settled(content, kind.profile, shown, id) == settle) {
        std::string facts;
        appendLines(content, linesOf(content, kind.profile, shown), "\n",
                    facts);
        return facts;
      }
      // The next combination of `size` of the n positions.
      std::size_t k = size;
      while (k > 0 && pick[k - 1] == n - size + k - 1) --k;
      if (k == 0) break;
      ++pick[k - 1];
      for (std::size_t j = k; j < size; ++j) pick[j] = pick[j - 1] + 1;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<attempt> honestAttempt(unsigned turn, std::string_view substance,
                                     unsigned questionId, bool correct,
                                     bool settled) {
  const bank& content = builtInBank();
  const auto kind =
      std::find_if(content.kinds.begin(), content.kinds.end(),
                   [&](const bankKind& k) { return k.id == substance; });
  if (kind == content.kinds.end() || questionId >= content.questions.size() ||
      !kind->profile.lists(questionId))
    return std::nullopt;
  // Each search is made once; a filled record asks the same ones again.
  static std::map<std::tuple<std::string, unsigned, bool>,
                  std::optional<std::string>>
      found;
  const auto factsOf = [&](bool settle) -> const std::optional<std::string>& {
    const auto key =
        std::make_tuple(std::string(substance), questionId, settle);
    auto place = found.find(key);
    if (place == found.end())
      place = found.emplace(key, factsFor(content, *kind, questionId, settle))
                  .first;
    return place->second;
  };
  attempt a;
  a.turn = turn;
  a.answeredAt = 1773050400 + 30 * static_cast<std::time_t>(turn);
  a.substance = kind->id;
  a.questionId = questionId;
  a.settled = settled;
  const std::optional<std::string>* facts = &factsOf(settled);
  if (!*facts) {
    a.settled = !settled;
    facts = &factsOf(!settled);
  }
  if (!*facts) return std::nullopt;
  const question& asked = content.questions[questionId];
  const answer right = kind->profile.getAnswer(questionId);
  a.facts = **facts;
  a.question = asked.text;
  a.options = joinedOptions(content, asked);
  a.answer = content.answerText(right);
  a.correct = correct;
  for (std::size_t k = 0; k < asked.options.size(); ++k) {
    if ((asked.options[k] == right) == correct) {
      a.entry = static_cast<long long>(k + 1);
      return a;
    }
  }
  return std::nullopt;
}

}  // namespace quorvel
