/*
 * Implements a bank's lookups and index(), which builds labelOf and everyKind once the questions
 * and kinds are complete.
 */
#include "quorvel/knowledge/bank.h"

namespace quorvel {

std::string_view bank::answerText(answer a) const {
  // Compared as unsigned so that negative values fall outside too.
  const auto value = static_cast<unsigned>(a);
  if (value >= answerTexts.size()) return "<error>";
  return answerTexts[value];
}

unsigned bank::kindForDraw(unsigned outcome) const {
  return drawOrder.at(outcome);
}

void bank::index() {
  labelOf.assign(questions.size(), 0);
  for (unsigned id = 0; id < questions.size(); ++id) {
    unsigned first = 0;
    while (questions[first].info != questions[id].info) ++first;
    labelOf[id] = first;
  }
  everyKind.clear();
  for (unsigned k = 0; k < kinds.size(); ++k) everyKind.push_back(k);
}

}  // namespace quorvel
