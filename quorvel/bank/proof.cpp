#include "quorvel/bank/proof.h"

#include <algorithm>
#include <functional>
#include <string>

#include "quorvel/cli/cli.h"
#include "quorvel/turn/eligibility.h"

namespace quorvel {

namespace {

// A turn shows up to three facts under labels of their own and asks about a
// fourth.
constexpr std::size_t kFewestLabels = 4;

// Calls visit(facts) for every set of one to three of `ids` whose labels
// differ: every set of facts that a turn can show.
void eachFactSet(const bank& content, const idList& ids,
                 const std::function<void(const factList&)>& visit) {
  factList facts;
  const std::function<void(std::size_t)> extend = [&](std::size_t from) {
    for (std::size_t k = from; k < ids.size(); ++k) {
      const unsigned id = ids[k];
      if (std::any_of(facts.begin(), facts.end(), [&](unsigned shown) {
            return content.shareLabel(shown, id);
          }))
        continue;
      facts.push_back(id);
      visit(facts);
      if (facts.size() < 3) extend(k + 1);
      facts.pop_back();
    }
  };
  extend(0);
}

std::string kindsInWords(const bank& content,
                         const std::vector<unsigned>& kinds) {
  std::string words;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (k > 0) words += k + 1 == kinds.size() ? " and " : ", ";
    words += quoted(content.kinds[kinds[k]].id);
  }
  return words;
}

// Why kind `drawn` is never asked question `id` settled, in words.
std::string whyNeverSettled(const bank& content, unsigned drawn, unsigned id) {
  const bankKind& kind = content.kinds[drawn];
  const std::string asked = quoted(kind.id) + " is never asked " +
                            quoted(content.questions[id].text) + " settled: ";
  std::vector<unsigned> inDoubt, ruledOutAlone;
  for (unsigned other :
       answeringOtherwise(content, kind.profile, id, content.everyKind)) {
    const bonding& profile = content.kinds[other].profile;
    bool ruledOut = false;
    for (unsigned fact : kind.profile.questions) {
      if (content.shareLabel(fact, id)) continue;
      const factList one = {fact};
      if (!fits(content, profile, linesOf(content, kind.profile, one)))
        ruledOut = true;
    }
    (ruledOut ? ruledOutAlone : inDoubt).push_back(other);
  }
  if (inDoubt.empty()) {
    return asked + "no three of its facts rule out all of " +
           kindsInWords(content, ruledOutAlone) + ", which answer it otherwise";
  }
  const unsigned first = inDoubt.front();
  std::string words = asked + kindsInWords(content, inDoubt) +
                      (inDoubt.size() > 1 ? " show" : " shows") +
                      " every other fact it shows and " +
                      (inDoubt.size() > 1 ? "answer" : "answers") +
                      " it otherwise; ";
  // A question the kind in doubt answers and this one does not: answering
  // it for this kind would tell them apart.
  for (unsigned other : content.kinds[first].profile.questions) {
    if (!kind.profile.lists(other) && !content.shareLabel(other, id)) {
      return words + quoted(content.kinds[first].id) + " answers " +
             quoted(content.questions[other].text) + ", which " +
             quoted(kind.id) + " does not";
    }
  }
  return words + "they differ on no other question";
}

}  // namespace

bankProof proveBank(const loadedBank& loaded) {
  const bank& content = loaded.content;
  bankProof proof;
  for (unsigned drawn = 0; drawn < content.kinds.size(); ++drawn) {
    const bankKind& kind = content.kinds[drawn];
    std::vector<unsigned> labels;
    for (unsigned id : kind.profile.questions) {
      if (std::find(labels.begin(), labels.end(), content.labelOf[id]) ==
          labels.end())
        labels.push_back(content.labelOf[id]);
    }
    if (labels.size() < kFewestLabels) {
      proof.refusals.push_back(
          {loaded.kindAt[drawn],
           "the kind " + quoted(kind.id) + " answers questions under " +
               std::to_string(labels.size()) +
               (labels.size() == 1 ? " label" : " labels") +
               "; a turn shows up to three facts and asks about a fourth, so "
               "a kind needs at least four"});
      continue;
    }
    // Whether some set of facts settles each question, by position in the
    // kind's list.
    std::vector<bool> settledOnce(kind.profile.questions.size());
    eachFactSet(content, kind.profile.questions, [&](const factList& facts) {
      const profileIndexes fitting =
          fittingProfiles(content, linesOf(content, kind.profile, facts));
      for (std::size_t k = 0; k < settledOnce.size(); ++k) {
        const unsigned id = kind.profile.questions[k];
        if (settledOnce[k] ||
            std::any_of(facts.begin(), facts.end(), [&](unsigned shown) {
              return content.shareLabel(shown, id);
            }))
          continue;
        settledOnce[k] = settled(content, kind.profile, fitting, id);
      }
    });
    if (std::none_of(settledOnce.begin(), settledOnce.end(),
                     [](bool b) { return b; })) {
      proof.refusals.push_back(
          {loaded.kindAt[drawn],
           "no facts of the kind " + quoted(kind.id) +
               " settle any question it answers, so the quiz could never "
               "ask it one"});
    }
    for (std::size_t k = 0; k < settledOnce.size(); ++k) {
      if (settledOnce[k]) continue;
      const unsigned id = kind.profile.questions[k];
      proof.warnings.push_back(
          {loaded.questionAt[id], whyNeverSettled(content, drawn, id)});
    }
    for (unsigned earlier = 0; earlier < drawn; ++earlier) {
      const bonding& twin = content.kinds[earlier].profile;
      if (twin.questions == kind.profile.questions &&
          twin.answers == kind.profile.answers) {
        proof.refusals.push_back(
            {loaded.kindAt[drawn],
             "the kind " + quoted(kind.id) +
                 " answers the same questions alike as " +
                 quoted(content.kinds[earlier].id) + " (line " +
                 std::to_string(loaded.kindAt[earlier].line) +
                 "), so no turn can tell them apart"});
      }
    }
  }
  const auto byPosition = [](const bankFault& a, const bankFault& b) {
    return std::pair(a.at.line, a.at.column) <
           std::pair(b.at.line, b.at.column);
  };
  std::stable_sort(proof.refusals.begin(), proof.refusals.end(), byPosition);
  std::stable_sort(proof.warnings.begin(), proof.warnings.end(), byPosition);
  return proof;
}

}  // namespace quorvel
