// quorvel-audit: enumerates every turn the quiz can compose and reports which
// of them ask a question that their shown facts do not settle.

#include <getopt.h>

#include <cstdio>
#include <iostream>

#include "quorvel/knowledge/content.h"
#include "tools/audit/audit.h"

namespace {

const char kUsage[] = "usage: quorvel-audit [--csv] [--help] [--version]\n";

void help() {
  std::cout
      << kUsage
      << "\nEnumerates every turn the quiz can compose, with its exact\n"
         "probability, and reports the ambiguous turns (shown facts that\n"
         "fit profiles which answer the question differently) and the\n"
         "forced ones (no candidate question passed its rule).\n\n"
         "  --csv      one row per distinct turn instead of the report\n"
         "  --help     show this help and exit\n"
         "  --version  show the version and exit\n";
}

}  // namespace

int main(int argc, char** argv) {
  const option options[] = {{"csv", no_argument, nullptr, 'c'},
                            {"help", no_argument, nullptr, 'h'},
                            {"version", no_argument, nullptr, 'V'},
                            {nullptr, 0, nullptr, 0}};
  bool csv = false;
  int opt;
  while ((opt = getopt_long(argc, argv, "", options, nullptr)) != -1) {
    switch (opt) {
      case 'c':
        csv = true;
        break;
      case 'h':
        help();
        return 0;
      case 'V':
        std::cout << "quorvel-audit " QUORVEL_VERSION "\n";
        return 0;
      default:
        std::cerr << kUsage;
        return 2;
    }
  }
  if (optind < argc) {
    std::cerr << "quorvel-audit: unexpected argument '" << argv[optind] << "'\n"
              << kUsage;
    return 2;
  }

  quorvel::InitQuestions();
  const auto turns = quorvel::auditTurns();
  if (csv) {
    quorvel::writeCsv(turns, std::cout);
  } else {
    quorvel::writeReport(turns, std::cout);
  }
  std::cout.flush();
  if (!std::cout) {
    std::perror("quorvel-audit: write error");
    return 1;
  }
  return 0;
}
