// quorvel-audit: enumerates every turn the quiz can compose and reports which
// of them ask a question that their shown facts do not settle.

#include <getopt.h>

#include <sstream>
#include <string>

#include "quorvel/console/cli.h"
#include "quorvel/knowledge/content.h"
#include "tools/audit/audit.h"

namespace {

constexpr char kProgram[] = "quorvel-audit";

const char kHelp[] =
    "usage: quorvel-audit [--strict] [--csv]\n"
    "Enumerates every turn the quiz can compose, with its exact probability,\n"
    "and reports the ambiguous turns (shown facts that do not settle the\n"
    "question) and the forced ones (no candidate question passed its rule).\n"
    "\n"
    "  --strict   audit the turns of quorvel --strict\n"
    "  --csv      one row per distinct turn instead of the report\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

enum : int { kCsv = 256, kStrict, kHelpCode, kVersion };

int run(int argc, char** argv) {
  using namespace quorvel;
  static const option kOptions[] = {{"csv", no_argument, nullptr, kCsv},
                                    {"strict", no_argument, nullptr, kStrict},
                                    {"help", no_argument, nullptr, kHelpCode},
                                    {"version", no_argument, nullptr, kVersion},
                                    {nullptr, 0, nullptr, 0}};
  bool csv = false, strict = false;
  // A leading ':' in the option string keeps getopt_long silent, and makes
  // it return ':' for a missing argument; the complaints are our own.
  int code;
  while ((code = getopt_long(argc, argv, ":", kOptions, nullptr)) != -1) {
    switch (code) {
      case kCsv:
        csv = true;
        break;
      case kStrict:
        strict = true;
        break;
      case kHelpCode:
        return writeOut(kProgram, kHelp) ? 0 : 1;
      case kVersion:
        return writeOut(kProgram, "quorvel-audit " QUORVEL_VERSION "\n") ? 0
                                                                         : 1;
      default:
        return misuse(kProgram, optionComplaint(code, argv));
    }
  }
  if (optind < argc) {
    return misuse(kProgram,
                  std::string("unexpected argument '") + argv[optind] + "'");
  }

  InitQuestions();
  const audit result = auditTurns(strict);
  std::ostringstream text;
  if (csv) {
    writeCsv(result, text);
  } else {
    writeReport(result, text);
  }
  return writeOut(kProgram, text.str()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return quorvel::runGuarded(kProgram, run, argc, argv);
}
