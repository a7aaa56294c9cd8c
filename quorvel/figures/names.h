// The order in which the report lists students, and the names that may
// be one student's.

#ifndef QUORVEL_FIGURES_NAMES_H_
#define QUORVEL_FIGURES_NAMES_H_

#include <string>
#include <string_view>
#include <vector>

#include "quorvel/figures/figures.h"

namespace quorvel {

// Whether name `a` comes before `b` as a person sorts names: without regard
// to case (foldedCase in quorvel/knowledge/text.h), with each run of digits
// compared as a number ("student2" before "student10"); names that differ
// only in case go bytewise.
bool namedBefore(std::string_view a, std::string_view b);

// The students of `figures` in namedBefore order.
std::vector<const studentFigures*> studentsInNameOrder(
    const recordFigures& figures);

// The students' names that may be one student's, because they differ only
// in case or in the white space around them: each group sorted by
// namedBefore, the groups by their first name.
std::vector<std::vector<std::string>> namesThatMayBeOne(
    const recordFigures& figures);

}  // namespace quorvel

#endif  // QUORVEL_FIGURES_NAMES_H_
