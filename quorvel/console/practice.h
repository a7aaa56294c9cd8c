// What --adaptive and --kinds make of a session: the student's history read
// from the record, and the turn composer that aims at the student's weak
// kinds or keeps to the kinds asked for.

#ifndef QUORVEL_CONSOLE_PRACTICE_H_
#define QUORVEL_CONSOLE_PRACTICE_H_

#include <optional>
#include <string>
#include <vector>

#include "quorvel/adaptive/practice.h"
#include "quorvel/figures/figures.h"
#include "quorvel/knowledge/bank.h"

namespace quorvel {

// The kinds of `content` that a --kinds value names ("ID,ID,..."), as
// indexes in the order given; nullopt, with `fault` naming the first id the
// bank lacks and the bank's ids, for an unknown or repeated id or an empty
// one.
std::optional<std::vector<unsigned>> kindsNamed(const bank& content,
                                                std::string_view list,
                                                std::string& fault);

// Reads into `builder` the rows a student may read of the record at
// `location`: a file whole, a server's own sessions of the login role
// (openPracticeReader), whose login role it then gives in `role`. False,
// with the record's `reason`, when it is refused.
bool readOwnRecord(const std::string& location, figureBuilder& builder,
                   std::string& role, std::string& reason);

// Reads what practice knows of `student` on the bank whose SHA-256 is
// `sha256` from the record at `location`: the student's own settled
// attempts, marked again against the bank, in time order, and the other
// students' settled attempts per item: on a file every other student's; on
// a server, whose login role is the student, the counts the server gives
// of the items that at least 5 others answered.
// False, with the record's `reason`, when it is refused; a record that
// does not exist yet has no history.
bool readPracticeHistory(const std::string& location,
                         const std::string& student, const std::string& sha256,
                         practiceHistory& history, std::string& reason);

}  // namespace quorvel

#endif  // QUORVEL_CONSOLE_PRACTICE_H_
