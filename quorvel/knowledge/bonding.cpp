#include "quorvel/knowledge/bonding.h"

#include "quorvel/knowledge/content.h"

namespace quorvel {

void bonding::add(unsigned Q, answer A) {
  questions.push_back(Q);
  answers.push_back(A);
}

answer bonding::getAnswer(unsigned Q) const {
  answer result = noanswer;
  for (std::size_t k = 0; k < questions.size(); ++k) {
    if (questions[k] == Q) result = answers.at(k);
  }
  return result;
}

void bonding::printCorrect(question Q, std::ostream& out) const {
  for (std::size_t k = 0; k < questions.size(); ++k) {
    if (q.at(questions[k]) == Q) print(answers.at(k), out);
  }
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
