// A student's own progress, for --progress: each session, each kind's fair
// score over the last three sessions against those before, and the command
// that practises the two weakest kinds.

#ifndef QUORVEL_CONSOLE_PROGRESS_H_
#define QUORVEL_CONSOLE_PROGRESS_H_

#include <string>

#include "quorvel/figures/figures.h"

namespace quorvel {

// The progress of `student` (exactly that name) in `builder`'s records, in
// lines of at most 80 terminal columns: texts from the record quoted as the
// report quotes them, times as the report writes them. `record` is the
// --record value the practice command repeats. REQUIRES: InitQuestions has
// run.
std::string progressText(const figureBuilder& builder,
                         const std::string& student, const std::string& record);

}  // namespace quorvel

#endif  // QUORVEL_CONSOLE_PROGRESS_H_
