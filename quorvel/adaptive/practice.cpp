/*
 * Builds one student's practice plan over a bank. The constructor first seeds item difficulties
 * from the other students' counts, then replays the student's own attempts as Elo updates, then
 * caches each kind's mean predicted success. compose draws a kind, weighted toward low cached
 * success, and keeps selecting facts until some question is settled; it asks the settled question
 * nearest the target. learn applies the answer and refreshes that kind's cache. Abilities and item
 * levels sit in flat vectors indexed by kind and question, so predictions need no lookups.
 */
#include "quorvel/adaptive/practice.h"

#include <cmath>
#include <optional>
#include <utility>

#include "quorvel/turn/compose.h"
#include "quorvel/turn/eligibility.h"

namespace quorvel {

practicePlan::practicePlan(const bank& content, const practiceHistory& history,
                           double target, std::vector<unsigned> kinds)
    : content_(content),
      target_(target),
      kinds_(std::move(kinds)),
      abilities_(content.kinds.size()),
      items_(content.kinds.size() * content.questions.size()) {
  // An empty list means every kind of the bank, in bank order.
  if (kinds_.empty()) {
    for (unsigned k = 0; k < content_.kinds.size(); ++k) kinds_.push_back(k);
  }
  const auto kindOf = [&](const std::string& id) -> std::optional<unsigned> {
    for (unsigned k = 0; k < content_.kinds.size(); ++k)
      if (content_.kinds[k].id == id) return k;
    return std::nullopt;
  };
  // Counts with an unknown kind id, no attempts or an out-of-range question are skipped. A seeded
  // item keeps the class's attempt count, so the student's first answer steps it by K(attempts),
  // not K(0). Seeding must come before the own attempts so that those update from the class
  // difficulty.
  for (const itemCount& count : history.others) {
    const std::optional<unsigned> kind = kindOf(count.substance);
    if (!kind || count.attempts <= 0 ||
        count.questionId >= content_.questions.size())
      continue;
    item(*kind, count.questionId) = {
        difficultyFromCounts(
            count.correct, count.attempts,
            content_.questions[count.questionId].options.size()),
        count.attempts};
  }
  // Own attempts replay in the given order and move the item too, so a different order gives
  // different levels.
  for (const practiceAttempt& attempt : history.own) {
    const std::optional<unsigned> kind = kindOf(attempt.kind);
    if (!kind || attempt.question >= content_.questions.size()) continue;
    updateLevels(abilities_[*kind], item(*kind, attempt.question),
                 content_.questions[attempt.question].options.size(),
                 attempt.correct);
  }
  // Cached for every kind of the bank, not only kinds_, because learn indexes it by the turn's
  // kind.
  for (unsigned k = 0; k < content_.kinds.size(); ++k)
    kindSuccess_.push_back(meanSuccess(k));
}

eloLevel& practicePlan::item(unsigned kind, unsigned question) {
  // Row-major layout: with 10 questions, kind 2 question 3 is slot 23.
  return items_[kind * content_.questions.size() + question];
}

const eloLevel& practicePlan::item(unsigned kind, unsigned question) const {
  return items_[kind * content_.questions.size() + question];
}

double practicePlan::predicted(unsigned kind, unsigned question) const {
  return chanceCorrect(abilities_[kind].level, item(kind, question).level,
                       content_.questions[question].options.size());
}

double practicePlan::meanSuccess(unsigned kind) const {
  const idList& listed = content_.kinds[kind].profile.questions;
  double sum = 0;
  for (unsigned question : listed) sum += predicted(kind, question);
  return sum / static_cast<double>(listed.size());
}

std::vector<double> practicePlan::kindWeights() const {
  std::vector<double> weights;
  weights.reserve(kinds_.size());
  double total = 0;
  for (unsigned kind : kinds_) {
    // Lower success gives more weight: a kind 0.1 lower weighs e times as much. Dividing by the
    // total makes the weights sum to 1.
    weights.push_back(std::exp(-kindSuccess_[kind] / kKindTemperature));
    total += weights.back();
  }
  for (double& weight : weights) weight /= total;
  return weights;
}

std::size_t practicePlan::drawPosition(const drawSource& source) const {
  const std::vector<double> weights = kindWeights();
  // One raw draw, scaled by kRawMax + 1 into a share u of the whole range.
  const double u = static_cast<double>(source(kRawMax)) / (kRawMax + 1.0);
  std::size_t pick = 0;
  // Walks the running sum until it passes u; the last position takes any u left over by rounding.
  // Example: weights 0.2, 0.5, 0.3 and u = 0.6 give sums 0.2 then 0.7, so pick 1.
  for (double sum = weights[0]; pick + 1 < weights.size() && u >= sum;)
    sum += weights[++pick];
  return pick;
}

unsigned practicePlan::nearestTarget(
    unsigned kind, const std::vector<unsigned>& questions) const {
  // Starting from the first entry means a tie keeps the earliest; at() throws on an empty list.
  unsigned chosen = questions.at(0);
  double nearest = std::abs(predicted(kind, chosen) - target_);
  for (unsigned id : questions) {
    const double distance = std::abs(predicted(kind, id) - target_);
    if (distance < nearest) {
      nearest = distance;
      chosen = id;
    }
  }
  return chosen;
}

void practicePlan::compose(turn& t, const drawSource& source) const {
  const std::size_t pick = drawPosition(source);
  t.content = &content_;
  t.profileDraw = static_cast<unsigned>(pick);
  t.kind = kinds_[pick];
  t.profile = content_.kinds[t.kind].profile;
  // Each pass draws fresh facts from source, so identical turns need the same draw sequence and
  // history.
  for (;;) {
    idList pool;
    t.facts = selectFacts(content_, t.profile, pool, source);
    const profileIndexes fitting =
        fittingProfiles(content_, linesOf(content_, t.profile, t.facts));
    bool found = false;
    double nearest = 0;
    for (unsigned id : pool) {
      if (!settled(content_, t.profile, fitting, id)) continue;
      const double distance = std::abs(predicted(t.kind, id) - target_);
      // Strict < keeps the first question in pool order on a tie.
      if (!found || distance < nearest) {
        found = true;
        nearest = distance;
        t.askedId = id;
      }
    }
    if (found) break;
  }
  t.asked = content_.questions.at(t.askedId);
}

void practicePlan::learn(const turn& t, bool correct) {
  // The item's count grows with every answer, so repeated asks of one question move it less each
  // time.
  updateLevels(abilities_[t.kind], item(t.kind, t.askedId),
               content_.questions.at(t.askedId).options.size(), correct);
  // The answer moved the kind's ability and one of its items alone.
  kindSuccess_[t.kind] = meanSuccess(t.kind);
}

}  // namespace quorvel
