// The quorvel program: the quiz on the real console and the platform's
// generator, seeded from the clock.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

#include "quorvel/console/quiz.h"

int main() {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // std::cout keeps a buffer of its own, flushed once a turn.
  std::ios::sync_with_stdio(false);
  if (quorvel::runQuiz(std::cin, std::cout)) return 0;
  const int error = errno;
  std::fprintf(stderr, "quorvel: write error: %s\n", std::strerror(error));
  return 1;
}
