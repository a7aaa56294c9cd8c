// The names a record keeps for its students, checked wherever one comes in
// (an option, a login name, a row read back), so that no name can steer or
// mislead the terminal of the teacher who reads it.

#ifndef QUORVEL_KNOWLEDGE_STUDENT_NAME_H_
#define QUORVEL_KNOWLEDGE_STUDENT_NAME_H_

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// A name a record keeps for a student: valid UTF-8 of 1 to 64 code points,
// each one that isSafeText lets reach a terminal (no control, no
// bidirectional control, no line or paragraph separator), with no white
// space at either end.
bool validStudentName(std::string_view name);

// Which rule `name` breaks, as the end of "invalid student name: ...": "it
// is empty", "it is not valid UTF-8", "it holds a control character or an
// invisible one", "it is longer than 64 characters", "it begins or ends
// with white space"; nullopt for a valid name.
std::optional<std::string> studentNameFault(std::string_view name);

}  // namespace quorvel

#endif  // QUORVEL_KNOWLEDGE_STUDENT_NAME_H_
