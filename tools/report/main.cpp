// quorvel-report: the teachers' report on one or more quorvel records, read
// read-only.

#include <ctime>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "quorvel/cli/cli.h"
#include "quorvel/knowledge/content.h"
#include "quorvel/record/record.h"
#include "tools/report/report.h"

namespace {

constexpr std::string_view kProgram = "quorvel-report";

const char kHelp[] =
    "usage: quorvel-report [--csv[=TABLE] | --html] [--student NAME]\n"
    "                      [--since DATE] [--until DATE] FILE...\n"
    "Reports on quorvel records, read-only: totals, each student with the\n"
    "fair score, and each item (a question on a substance), question and\n"
    "kind of substance, hardest first, with its facility, its 95% Wilson\n"
    "interval, the chance level, the share of unsettled attempts, its\n"
    "discrimination and the shares of the numbers typed.\n"
    "\n"
    "  --csv[=TABLE]   one CSV table instead of the report: items (the\n"
    "                  default), questions, kinds, students or sessions\n"
    "  --html          one HTML page with charts instead of the report\n"
    "  --student NAME  count only the sessions of the student NAME, in any\n"
    "                  case, and list them\n"
    "  --since DATE    count only the answers given on or after DATE:\n"
    "                  YYYY-MM-DD (local time), or 7d or 4w back from now\n"
    "  --until DATE    count only the answers given on or before DATE\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n";

constexpr quorvel::longOption kOptions[] = {
    {"csv", false, true}, {"html", false}, {"student", true},
    {"since", true},      {"until", true}};

int run(int argc, char** argv) {
  using namespace quorvel;
  const programInfo program = {kProgram, kHelp,
                               "quorvel-report " QUORVEL_VERSION "\n"};
  std::optional<csvTable> csv;
  bool html = false;
  std::optional<std::string> student;
  std::optional<std::time_t> since, until;
  const std::time_t now = std::time(nullptr);
  const parsedCommand command = parseCommandLine(
      program, argc, argv, kOptions,
      [&](std::size_t index,
          std::string_view value) -> std::optional<complaint> {
        if (index == 0) {
          csv = csvTableNamed(value.empty() ? "items" : value);
          if (!csv) {
            return complaint{"unknown table " + quoted(value) +
                             " for --csv; the tables are items, questions, "
                             "kinds, students and sessions"};
          }
        } else if (index == 1) {
          html = true;
        } else if (index == 3 || index == 4) {
          const std::optional<std::time_t> bound =
              spanBound(value, index == 4, now);
          if (!bound) {
            return complaint{"invalid date " + quoted(value) + " for --" +
                             (index == 3 ? "since" : "until") +
                             "; give YYYY-MM-DD, or a number of days or "
                             "weeks back: 7d, 4w"};
          }
          (index == 3 ? since : until) = bound;
        } else {
          if (!validStudentName(value))
            return complaint{
                "invalid student name: " + *studentNameFault(value), false};
          student = std::string(value);
        }
        return std::nullopt;
      },
      /*takesOperands=*/true);
  if (command.exitStatus) return *command.exitStatus;
  if (csv && html)
    return misuse(kProgram, "--csv and --html exclude each other");
  if (since && until && *since > *until)
    return misuse(kProgram, "--since is later than --until");
  if (command.operands.empty()) return misuse(kProgram, "missing record FILE");
  const std::vector<std::string> paths(command.operands.begin(),
                                       command.operands.end());
  for (const std::string& path : paths) {
    if (const std::optional<std::string> refused = locationMisuse(path)) {
      return misuse(kProgram, *refused, false);
    }
  }

  InitQuestions();
  recordFigures figures;
  std::size_t records = 0;
  std::string refused, reason;
  const auto onBusy = [](const std::string& path) {
    std::cerr << kProgram << ": " << printable(shownLocation(path))
              << ": busy, waiting for another program to finish with it\n";
  };
  if (!gatherFigures(paths, {student, since, until}, figures, records, refused,
                     reason, onBusy)) {
    std::cerr << kProgram << ": " << printable(shownLocation(refused)) << ": "
              << printable(reason) << '\n';
    return 1;
  }
  if (student && figures.students.empty()) {
    std::cerr << kProgram << ": no student " << quoted(*student)
              << " in the records\n";
    return 1;
  }
  std::ostringstream text;
  if (csv) {
    writeCsv(figures, *csv, text);
  } else if (html) {
    writeHtml(figures, {records, student, since, until}, text);
  } else {
    writeReport(figures, {records, student, since, until}, text);
  }
  // A stream whose buffer could not grow only sets badbit; a truncated
  // report must not go out as a whole one.
  if (!text) memoryExhausted(kProgram);
  return writeOut(kProgram, text.str()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return quorvel::runGuarded<kProgram>(run, argc, argv);
}
