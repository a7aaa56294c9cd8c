// The teachers' report on quorvel records: totals, each student, and each
// item (one question on one substance), hardest first, with its facility
// (the share of its attempts answered correctly), the 95% Wilson interval of
// that share, the chance level and the share of its attempts whose shown
// facts did not settle the question. As text for reading, or as CSV.

#ifndef QUORVEL_TOOLS_REPORT_REPORT_H_
#define QUORVEL_TOOLS_REPORT_REPORT_H_

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/record/record.h"

namespace quorvel {

// A share's 95% Wilson score interval, within [0, 1].
struct shareInterval {
  double low = 0;
  double high = 0;
};

// The 95% Wilson score interval of `correct` successes in `attempts`
// trials (z = 1.959964). REQUIRES: 0 <= correct <= attempts, attempts > 0.
shareInterval wilsonInterval(long long correct, long long attempts);

// One item's figures with what the report derives from them.
struct rankedItem {
  itemFigures figures;
  double facility = 0;  // correct / attempts
  shareInterval interval;
  double chance = 0;     // 1 / the question's number of options
  double unsettled = 0;  // unsettled / attempts
  // Flags: the whole interval lies at or below chance (high <= chance), or
  // more than half of the attempts were unsettled.
  bool atOrBelowChance = false;
  bool mostlyUnsettled = false;
};

// The items of `figures`, hardest first: lowest facility first, then the one
// with more attempts, then by profile and question id.
// REQUIRES: InitQuestions has run.
std::vector<rankedItem> rankItems(const recordFigures& figures);

// An item in words, from the built-in content: the substance's kind, the
// question and its options, e.g. "a metal · Is it more likely to be malleable
// or brittle? (malleable / brittle)". REQUIRES: InitQuestions has run;
// profile < 6 and questionId < kQuestionCount.
std::string itemName(unsigned profile, unsigned questionId);

// What the report covers, for its heading.
struct reportScope {
  std::size_t records = 0;
  std::optional<std::string> student;
  // Sessions found in more than one record, each counted once.
  std::size_t repeatedSessions = 0;
};

// The readable report. REQUIRES: InitQuestions has run.
void writeReport(const recordFigures& figures, const reportScope& scope,
                 std::ostream& out);

// The header "substance,question_id,question,options,attempts,correct,
// facility,facility_low,facility_high,chance,unsettled" and one row per item
// with attempts, ordered by profile and question id, each line ended by CRLF
// as RFC 4180 says. The shares are fractions with 4 decimals. REQUIRES:
// InitQuestions has run.
void writeCsv(const recordFigures& figures, std::ostream& out);

// Reads and adds up the records at `paths` (openRecordReader and addFigures
// in quorvel/record/record.h); a record named twice, by any path, counts
// once, and so does a session that several records hold (`repeatedSessions`
// of them). `onBusy` is called with a path each time its record has kept
// the read waiting for a second.
// On the first refusal returns false with that file's path in `refused` and
// the reason in `reason`, and `figures` holds nothing.
bool gatherFigures(
    const std::vector<std::string>& paths,
    const std::optional<std::string>& student, recordFigures& figures,
    std::size_t& records, std::size_t& repeatedSessions, std::string& refused,
    std::string& reason,
    const std::function<void(const std::string& path)>& onBusy = {});

}  // namespace quorvel

#endif  // QUORVEL_TOOLS_REPORT_REPORT_H_
