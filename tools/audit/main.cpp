// quorvel-audit: enumerates every turn the quiz can compose and reports which
// of them ask a question that their shown facts do not settle.

#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "quorvel/bank/shelf.h"
#include "quorvel/cli/cli.h"
#include "quorvel/knowledge/content.h"
#include "tools/audit/audit.h"

namespace {

constexpr std::string_view kProgram = "quorvel-audit";

const char kHelp[] =
    "usage: quorvel-audit [--strict] [--bank NAME|FILE] [--csv | --sql]\n"
    "Enumerates every turn the quiz can compose, with its exact probability,\n"
    "and reports the ambiguous turns (shown facts that do not settle the\n"
    "question) and the forced ones (no candidate question passed its rule).\n"
    "\n"
    "  --strict            audit the turns of quorvel --strict\n"
    "  --bank NAME|FILE    prove a bank of questions playable, then audit\n"
    "                      the turns of quorvel --bank, which plays it strict\n"
    "  --csv               one row per distinct turn instead of the report\n"
    "  --sql               with --bank, instead of the report, the SQL that\n"
    "                      installs the bank in a PostgreSQL record\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

int run(int argc, char** argv) {
  using namespace quorvel;
  const programInfo program = {kProgram, kHelp,
                               "quorvel-audit " QUORVEL_VERSION "\n"};
  bool csv = false, strict = false, sql = false;
  std::optional<std::string> bankValue;
  const longOption options[] = {
      {"csv", optionValue::none, setsFlag(csv)},
      {"strict", optionValue::none, setsFlag(strict)},
      {"bank", optionValue::required,
       setsText(bankValue, "option '--bank' needs a bank's name or file")},
      {"sql", optionValue::none, setsFlag(sql)},
  };
  const parsedCommand command = parseCommandLine(program, argc, argv, options);
  if (command.exitStatus) return *command.exitStatus;
  if (sql && (!bankValue || csv)) {
    return misuse(kProgram,
                  csv ? "options '--sql' and '--csv' exclude each other"
                      : "option '--sql' needs '--bank'");
  }

  InitQuestions();
  std::optional<loadedBank> loaded;
  if (bankValue) {
    std::string missing;
    const std::optional<std::string> path = bankFileFor(*bankValue, missing);
    if (!path) return misuse(kProgram, missing, false);
    provenBank proven = loadBank(*path);
    // Warnings go first, so that a refused bank shows them beside its faults.
    for (const std::string& warning : proven.warnings)
      std::cerr << kProgram << ": " << warning << '\n';
    if (!proven.loaded) {
      for (const std::string& fault : proven.faults)
        std::cerr << kProgram << ": " << fault << '\n';
      return 1;
    }
    loaded = std::move(proven.loaded);
    if (sql) {
      // The classic bank is the built-in content, whose default mode
      // composes turns that strict play does not, and whose kind draw
      // differs from the file's.
      const bool classic = loaded->text == classicBankText();
      return writeOut(kProgram,
                      bankInstallSql(loaded->content.name,
                                     loaded->content.title, loaded->text,
                                     classic ? builtInBank() : loaded->content,
                                     &loaded->content))
                 ? 0
                 : 1;
    }
  }
  const bank& content = loaded ? loaded->content : builtInBank();
  const audit result = auditTurns(content, strict || !content.rules);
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
