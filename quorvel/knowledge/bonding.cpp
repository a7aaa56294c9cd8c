#include "quorvel/knowledge/bonding.h"

#include "quorvel/knowledge/bank.h"

namespace quorvel {

void bonding::add(unsigned id, answer given) {
  questions.push_back(id);
  answers.push_back(given);
}

answer bonding::getAnswer(unsigned id) const {
  // Searching from the back finds the last position listing id first. The
  // lists are parallel, so a position found in one is in the other.
  for (std::size_t k = questions.size(); k-- > 0;) {
    if (questions.begin()[k] == id) return answers.begin()[k];
  }
  return noanswer;
}

// Grading takes the asked question by value, as a copy of its own; copies
// of a question allocate nothing.
// cppcheck-suppress passedByValue
void bonding::printCorrect(const bank& content, question asked,
                           std::string& out) const {
  for (std::size_t k = 0; k < questions.size(); ++k) {
    if (content.questions.at(questions[k]) == asked)
      content.print(answers[k], out);
  }
}

bool bonding::isCorrect(const bank& content, question asked,
                        unsigned optionIndex) const {
  if (optionIndex >= asked.options.size()) return false;
  const answer wanted = asked.options[optionIndex];
  for (std::size_t k = 0; k < questions.size(); ++k) {
    if (content.questions.at(questions[k]) == asked && answers[k] == wanted)
      return true;
  }
  return false;
}

}  // namespace quorvel
