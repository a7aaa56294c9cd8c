#include "quorvel/console/recording.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include "quorvel/knowledge/content.h"
#include "quorvel/turn/eligibility.h"

namespace quorvel {

attempt attemptOf(const answeredTurn& answered, std::time_t answeredAt) {
  const turn& t = answered.asked;
  attempt a;
  a.turn = static_cast<unsigned>(answered.number);
  a.answeredAt = answeredAt;
  a.substance = t.drawn().name;
  writeFacts(t.profile, t.facts, a.facts);
  if (!a.facts.empty()) a.facts.pop_back();  // joined, not ended, by breaks
  a.questionId = t.askedId;
  a.question = t.asked.text;
  a.options = joinedOptions(t.asked);
  a.entry = answered.entry;
  a.answer = answerText(t.profile.getAnswer(t.askedId));
  a.correct = answered.correct;
  a.settled = settled(t.profile, t.facts, t.askedId);
  return a;
}

std::string loginName() {
  const uid_t user = geteuid();
  const passwd* entry = getpwuid(user);
  // A name the record would refuse is no name.
  if (entry != nullptr && entry->pw_name != nullptr &&
      validStudentName(entry->pw_name))
    return entry->pw_name;
  return std::to_string(user);
}

unsigned randomSeed() {
  unsigned seed = 0;
  if (getrandom(&seed, sizeof seed, 0) == static_cast<ssize_t>(sizeof seed)) {
    return seed;
  }
  return static_cast<unsigned>(std::time(nullptr));
}

bool clockFitsRecord(std::time_t now) {
  std::tm parts{};
  // tm_year counts from 1900.
  return gmtime_r(&now, &parts) != nullptr && parts.tm_year >= 70 &&
         parts.tm_year <= 9999 - 1900;
}

bool standardStreamsOpen() {
  return fcntl(STDIN_FILENO, F_GETFD) != -1 &&
         fcntl(STDOUT_FILENO, F_GETFD) != -1;
}

}  // namespace quorvel
