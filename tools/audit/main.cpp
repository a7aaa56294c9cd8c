// quorvel-audit: enumerates every turn the quiz can compose and reports which
// of them ask a question that their shown facts do not settle.

#include <sstream>
#include <string>

#include "quorvel/cli/cli.h"
#include "quorvel/knowledge/content.h"
#include "tools/audit/audit.h"

namespace {

constexpr std::string_view kProgram = "quorvel-audit";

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

constexpr quorvel::longOption kOptions[] = {{"csv", false}, {"strict", false}};

int run(int argc, char** argv) {
  using namespace quorvel;
  const programInfo program = {kProgram, kHelp,
                               "quorvel-audit " QUORVEL_VERSION "\n"};
  bool csv = false, strict = false;
  const parsedCommand command = parseCommandLine(
      program, argc, argv, kOptions,
      [&](std::size_t index, std::string_view) -> std::optional<complaint> {
        (index == 0 ? csv : strict) = true;
        return std::nullopt;
      });
  if (command.exitStatus) return *command.exitStatus;

  InitQuestions();
  const audit result = auditTurns(strict);
  std::ostringstream text;
  if (csv) {
    writeCsv(result, text);
  } else {
    writeReport(result, text);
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
