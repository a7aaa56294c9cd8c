// quorvel-report: the teachers' report on one or more quorvel records, read
// read-only.

#include <getopt.h>

#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "quorvel/console/cli.h"
#include "quorvel/knowledge/content.h"
#include "tools/report/report.h"

namespace {

constexpr char kProgram[] = "quorvel-report";

const char kHelp[] =
    "usage: quorvel-report [--csv] [--student NAME] FILE...\n"
    "Reports on quorvel records, read-only: totals, each student, and each\n"
    "item (a question on a substance), hardest first, with its facility, its\n"
    "95% Wilson interval, the chance level and the share of unsettled\n"
    "attempts.\n"
    "\n"
    "  --csv           one row per item instead of the report\n"
    "  --student NAME  count only the sessions of the student NAME\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n";

enum : int { kCsv = 256, kStudent, kHelpCode, kVersion };

int run(int argc, char** argv) {
  using namespace quorvel;
  static const option kOptions[] = {
      {"csv", no_argument, nullptr, kCsv},
      {"student", required_argument, nullptr, kStudent},
      {"help", no_argument, nullptr, kHelpCode},
      {"version", no_argument, nullptr, kVersion},
      {nullptr, 0, nullptr, 0}};
  bool csv = false;
  std::optional<std::string> student;
  // A leading ':' in the option string keeps getopt_long silent, and makes
  // it return ':' for a missing argument; the complaints are our own.
  int code;
  while ((code = getopt_long(argc, argv, ":", kOptions, nullptr)) != -1) {
    switch (code) {
      case kCsv:
        csv = true;
        break;
      case kStudent:
        student = optarg;
        break;
      case kHelpCode:
        return writeOut(kProgram, kHelp) ? 0 : 1;
      case kVersion:
        return writeOut(kProgram, "quorvel-report " QUORVEL_VERSION "\n") ? 0
                                                                          : 1;
      default:
        return misuse(kProgram, optionComplaint(code, argv));
    }
  }
  if (optind == argc) return misuse(kProgram, "missing record FILE");
  const std::vector<std::string> paths(argv + optind, argv + argc);

  InitQuestions();
  recordFigures figures;
  std::size_t records = 0;
  std::string refused, reason;
  if (!gatherFigures(paths, student, figures, records, refused, reason)) {
    std::cerr << kProgram << ": " << refused << ": " << reason << '\n';
    return 1;
  }
  std::ostringstream text;
  if (csv) {
    writeCsv(figures, text);
  } else {
    writeReport(figures, {records, student}, text);
  }
  return writeOut(kProgram, text.str()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return quorvel::runGuarded(kProgram, run, argc, argv);
}
