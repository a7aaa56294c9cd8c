// quorvel_practice_read URI [SHA256]: what openPracticeReader gives the
// login role of URI, for the student-reading test. Without SHA256 it prints
// the student's own rows (readOwnRows), one line each:
//
//   bank SHA256 NAME
//   session UUID STUDENT SEED MODE BANK_SHA256 STARTED_AT
//   attempt UUID TURN SUBSTANCE QUESTION_ID ENTRY CORRECT SETTLED ANSWERED_AT
//   FACTS out of range: SESSIONS sessions, ATTEMPTS attempts
//
// (times as seconds since 1970, the facts' lines joined by " | "); with it,
// the counts of that bank's items (readItemCounts):
//
//   item SUBSTANCE QUESTION_ID ATTEMPTS CORRECT
//
// A refusal is "quorvel_practice_read: REASON" with status 1.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "quorvel/record/record.h"

namespace {

int refused(const std::string& reason) {
  std::cerr << "quorvel_practice_read: " << reason << '\n';
  return 1;
}

std::string joinedLines(std::string_view facts) {
  std::string joined;
  for (const char c : facts) {
    if (c == '\n') {
      joined += " | ";
    } else {
      joined += c;
    }
  }
  return joined;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvel;
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: quorvel_practice_read URI [SHA256]\n";
    return 2;
  }
  std::string reason;
  const std::unique_ptr<practiceReader> reader =
      openPracticeReader(argv[1], reason);
  if (reader == nullptr) return refused(reason);
  if (argc == 3) {
    std::vector<itemCount> counts;
    if (!reader->readItemCounts(argv[2], counts, reason))
      return refused(reason);
    for (const itemCount& item : counts) {
      std::cout << "item " << item.substance << ' ' << item.questionId << ' '
                << item.attempts << ' ' << item.correct << '\n';
    }
    return 0;
  }
  recordRows rows;
  // The sink's views live for the call alone: each line is made there.
  struct line {
    std::size_t session;
    std::string rest;
  };
  std::vector<line> attempts;
  if (!reader->readOwnRows(
          rows,
          [&](const attemptRow& a) {
            attempts.push_back(
                {a.session,
                 std::to_string(a.turn) + ' ' + std::string(a.substance) + ' ' +
                     std::to_string(a.questionId) + ' ' +
                     std::to_string(a.entry) + ' ' + (a.correct ? "1" : "0") +
                     ' ' + (a.settled ? "1" : "0") + ' ' +
                     std::to_string(a.answeredAt) + ' ' +
                     joinedLines(a.facts)});
          },
          reason)) {
    return refused(reason);
  }
  for (const storedBank& bank : rows.banks) {
    std::cout << "bank " << bank.sha256 << ' ' << bank.name << '\n';
  }
  for (const sessionRow& session : rows.sessions) {
    std::cout << "session " << session.identity << ' ' << session.student << ' '
              << session.seed << ' ' << session.mode << ' ' << session.bank
              << ' ' << session.startedAt << '\n';
  }
  for (const line& a : attempts) {
    std::cout << "attempt " << rows.sessions.at(a.session).identity << ' '
              << a.rest << '\n';
  }
  std::cout << "out of range: " << rows.sessionsOutOfRange << " sessions, "
            << rows.attemptsOutOfRange << " attempts\n";
  return 0;
}
