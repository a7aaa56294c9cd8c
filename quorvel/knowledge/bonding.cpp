#include "quorvel/knowledge/bonding.h"

#include "quorvel/knowledge/content.h"

namespace quorvel {

void bonding::add(unsigned Q, answer A) {
  questions.push_back(Q);
  answers.push_back(A);
}

answer bonding::getAnswer(unsigned Q) const {
  // Searching from the back finds the last position listing Q first.
  for (std::size_t k = questions.size(); k-- > 0;) {
    if (questions[k] == Q) return answers.at(k);
  }
  return noanswer;
}

// Grading takes the asked question by value, as a copy of its own; copies
// of a question allocate nothing.
// cppcheck-suppress passedByValue
void bonding::printCorrect(question Q, std::string& out) const {
  for (std::size_t k = 0; k < questions.size(); ++k) {
    if (q.at(questions[k]) == Q) print(answers.at(k), out);
  }
}

// cppcheck-suppress passedByValue
void bonding::printCorrect(question Q, std::ostream& out) const {
  std::string texts;
  printCorrect(Q, texts);
  out.write(texts.data(), static_cast<std::streamsize>(texts.size()));
}

bool bonding::isCorrect(question Q, unsigned src) const {
  if (src >= Q.options.size()) return false;
  const answer wanted = Q.options[src];
  for (std::size_t k = 0; k < questions.size(); ++k) {
    if (q.at(questions[k]) == Q && answers.at(k) == wanted) return true;
  }
  return false;
}

}  // namespace quorvel
