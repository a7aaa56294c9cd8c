/*
 * Reads the quiz's command line into a quizCommand, loads the bank it names, and lists the banks
 * that can be found by name. parseQuizCommand fills command.options and the command's own fields
 * through one handler per long option, then checks which options need or exclude others.
 * loadCommandBank must run after it, because --tutor sets command.bank only once parsing is done.
 * It also points command.options.content into the loadedBank it fills, so that object must outlive
 * the options. Each step returns an exit status when the program should stop, or nullopt when it
 * should go on.
 */
#include "quorvel/console/quiz_command.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>

#include "quorvel/bank/shelf.h"
#include "quorvel/console/practice.h"
#include "quorvel/knowledge/sha256.h"
#include "quorvel/knowledge/text.h"
#include "quorvel/record/record.h"

namespace quorvel {

namespace {

// Passed to parseCommandLine through programInfo below. The ranges given here for --turns and
// --target are the ones the handlers check.
const char kQuizHelp[] =
    "usage: quorvel [--tutor] [--strict] [--explain] [--forgiving] [--score]\n"
    "               [--turns N] [--seed N] [--record FILE [--student NAME]]\n"
    "               [--bank NAME|FILE] [--list-banks] [--kinds ID,...]\n"
    "               [--adaptive [--target P]] [--progress]\n"
    "Practice quiz on chemical bonding: type an option's number, or 0 to "
    "stop.\n"
    "\n"
    "  --tutor          practise: --bank bonding (unless another is given)\n"
    "                   --explain --forgiving --score\n"
    "  --strict         ask only questions that the shown facts settle\n"
    "  --explain        after each answer, say what the substance was, and\n"
    "                   which others the facts also fit\n"
    "  --forgiving      prompt, and ask again after a typo; 0 stops\n"
    "  --score          end with the number of correct answers\n"
    "  --turns N        end after N questions (1 to 4294967295)\n"
    "  --seed N         seed with N (0 to 4294967295), not the clock, to "
    "replay\n"
    "  --record FILE    keep every answer in the SQLite record FILE, or, for\n"
    "                   a postgresql:// URI, in that server's record under\n"
    "                   the login role\n"
    "  --student NAME   record the answers under NAME, not the login name\n"
    "  --bank NAME|FILE play a bank of questions (quorvel-bank(5)), strict:\n"
    "                   a NAME from --list-banks, or a FILE\n"
    "  --list-banks     list the banks that --bank finds by name, and exit\n"
    "  --kinds ID,...   with a bank: draw only these kinds of substance\n"
    "  --adaptive       with a bank and --record: practise the kinds you are\n"
    "                   weakest at, on questions you can nearly always answer\n"
    "  --target P       with --adaptive: aim at a success rate P from 0.5 to\n"
    "                   0.9 (0.75)\n"
    "  --progress       with --record: show your own sessions and kinds of\n"
    "                   substance, and the command that practises the weakest\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n";

// A --target value: a decimal from 0.5 to 0.9.
std::optional<double> targetOf(std::string_view value) {
  // strtod needs a terminated string, and a string_view need not end in one, so the value is
  // copied first.
  const std::string text(value);
  char* end = nullptr;
  const double target = std::strtod(text.c_str(), &end);
  // Any unread character makes the value fail, so "0.75x" and "" are refused. The range test is
  // written negated so that a NaN also fails: strtod reads all of "nan", but both comparisons with
  // NaN are false.
  if (text.empty() || end != text.c_str() + text.size() ||
      !(target >= kLowestTarget && target <= kHighestTarget))
    return std::nullopt;
  return target;
}

}  // namespace

std::optional<int> parseQuizCommand(int argc, char** argv,
                                    std::string_view version,
                                    quizCommand& command) {
  const programInfo program = {"quorvel", kQuizHelp, version};
  quizOptions& options = command.options;
  // The default bank is set after parsing rather than in the handler. That way an explicit --bank
  // wins wherever it stands on the line.
  bool tutor = false;
  const longOption quizOptions[] = {
      {"tutor", optionValue::none,
       [&](std::string_view) -> std::optional<complaint> {
         // --tutor sets strict as well as the three flags its help names, and score on the next
         // line.
         options.strict = options.explain = options.forgiving = true;
         options.score = true;
         tutor = true;
         return std::nullopt;
       }},
      {"strict", optionValue::none, setsFlag(options.strict)},
      {"explain", optionValue::none, setsFlag(options.explain)},
      {"forgiving", optionValue::none, setsFlag(options.forgiving)},
      {"score", optionValue::none, setsFlag(options.score)},
      {"turns", optionValue::required,
       [&](std::string_view value) -> std::optional<complaint> {
         const std::optional<unsigned> turns = parseUnsigned(value);
         // The complaint says all there is to say about the number.
         if (!turns || *turns == 0)
           return complaint{"invalid number of turns " + quoted(value), false};
         options.turns = *turns;
         return std::nullopt;
       }},
      {"seed", optionValue::required,
       [&](std::string_view value) -> std::optional<complaint> {
         // An empty optional means no --seed was given. The checks below rely on that.
         command.seed = parseUnsigned(value);
         if (!command.seed)
           return complaint{"invalid seed " + quoted(value), false};
         return std::nullopt;
       }},
      {"record", optionValue::required,
       setsText(command.recordPath, "option '--record' needs a file name")},
      {"student", optionValue::required, setsStudentName(command.student)},
      {"bank", optionValue::required,
       setsText(command.bank, "option '--bank' needs a bank's name or file")},
      {"list-banks", optionValue::none, setsFlag(command.listBanks)},
      {"kinds", optionValue::required,
       setsText(command.kinds, "option '--kinds' needs a list of kinds' ids")},
      {"adaptive", optionValue::none, setsFlag(command.adaptive)},
      {"target", optionValue::required,
       [&](std::string_view value) -> std::optional<complaint> {
         command.target = targetOf(value);
         if (!command.target)
           return complaint{"invalid target " + quoted(value) +
                                "; give a success rate from 0.5 to 0.9",
                            false};
         return std::nullopt;
       }},
      {"progress", optionValue::none, setsFlag(command.progress)},
  };
  const parsedCommand parsed =
      parseCommandLine(program, argc, argv, quizOptions);
  // A set exitStatus (help, version or a complaint) ends the command with that status before any
  // cross-option check runs.
  if (parsed.exitStatus) return parsed.exitStatus;
  // The tutor teaches the bonding bank's chemistry unless given another.
  if (tutor && !command.bank) command.bank = "bonding";
  // Each check below depends on the whole line having been parsed, so --student may come before
  // --record.
  if (command.student && !command.recordPath) {
    return misuse(program.name, "option '--student' needs '--record FILE'");
  }
  // The bank may come from --tutor's default, which was applied just above.
  if (command.adaptive && (!command.bank || !command.recordPath)) {
    return misuse(program.name,
                  "option '--adaptive' needs a bank (--bank or --tutor) and "
                  "'--record FILE'");
  }
  if (command.target && !command.adaptive)
    return misuse(program.name, "option '--target' needs '--adaptive'");
  if (command.kinds && !command.bank) {
    return misuse(program.name,
                  "option '--kinds' needs a bank (--bank or --tutor)");
  }
  if (command.progress && !command.recordPath)
    return misuse(program.name, "option '--progress' needs '--record FILE'");
  // The student name and seed checks apply only to a server record. A SQLite FILE path passes
  // straight to nullopt.
  if (command.recordPath && isServerLocation(*command.recordPath)) {
    // The server knows who the student is: the login role.
    if (command.student) {
      return misuse(program.name,
                    "option '--student' does not apply to a PostgreSQL "
                    "record, whose login role is the student");
    }
    // A student who chose the randomness could search seeds for an easy
    // session.
    if (command.seed && !command.progress) {
      return misuse(program.name,
                    "option '--seed' does not apply to a PostgreSQL record, "
                    "whose server draws every turn so that no one can choose "
                    "a session");
    }
    // The location's own refusal is checked last, after the misuses that name an option.
    if (const std::optional<std::string> refused =
            locationMisuse(*command.recordPath)) {
      return misuse(program.name, *refused, false);
    }
  }
  return std::nullopt;
}

std::optional<int> loadCommandBank(quizCommand& command, std::ostream& err,
                                   std::optional<loadedBank>& loaded) {
  // With no bank the options keep content null, and runQuiz then plays the built-in bank.
  if (!command.bank) return std::nullopt;
  std::string missing;
  // bankFileFor fills `missing` when neither a shelved name nor a file is found.
  const std::optional<std::string> path = bankFileFor(*command.bank, missing);
  if (!path)
    return misuse("quorvel", missing + " (--list-banks lists them)", false);
  provenBank proven = loadBank(*path);
  // Every fault is reported, one per line, and the exit status is 1 rather than a misuse status.
  if (!proven.loaded) {
    for (const std::string& fault : proven.faults)
      err << "quorvel: " << fault << '\n';
    return 1;
  }
  loaded = std::move(proven.loaded);
  // This pointer refers into *loaded. Resetting or reassigning `loaded` while the options are
  // still in use would leave it dangling.
  command.options.content = &loaded->content;
  if (command.kinds) {
    std::string fault;
    // Kinds are resolved against this bank, so --kinds needs a bank, as parseQuizCommand checks.
    std::optional<std::vector<unsigned>> kinds =
        kindsNamed(loaded->content, *command.kinds, fault);
    if (!kinds) return misuse("quorvel", fault);
    command.kindIndexes = std::move(*kinds);
  }
  // The hash, name, title and full text of the bank as read are kept for the record.
  command.recordedBank =
      storedBank{sha256Hex(loaded->text), std::string(loaded->content.name),
                 std::string(loaded->content.title), loaded->text};
  return std::nullopt;
}

int listBanks(std::ostream& out, std::ostream& err) {
  const std::vector<std::string> folders = bankFolders();
  const std::vector<shelvedBank> banks = shelvedBanks(folders);
  // An empty shelf is not an error: the folders that were searched go to err, and the exit status
  // is still 0.
  if (banks.empty()) {
    err << "quorvel: no banks in";
    for (std::size_t k = 0; k < folders.size(); ++k)
      err << (k > 0 ? " or " : " ") << printable(folders[k]);
    err << '\n';
    return 0;
  }
  // Names are measured by size and titles by characterCount, so each column lines up two spaces
  // past its widest entry. For example, with names "ab" and "bonding", nameWidth is 7 and "ab" is
  // followed by 7 - 2 + 2 = 7 spaces.
  std::size_t nameWidth = 0, titleWidth = 0;
  for (const shelvedBank& b : banks) {
    nameWidth = std::max(nameWidth, b.name.size());
    titleWidth = std::max(titleWidth, characterCount(b.title));
  }
  std::string lines;
  for (const shelvedBank& b : banks) {
    lines += b.name + std::string(nameWidth - b.name.size() + 2, ' ');
    lines +=
        b.title + std::string(titleWidth - characterCount(b.title) + 2, ' ');
    lines += printable(b.path) + '\n';
  }
  // All lines are built into one string and written at once. A failed flush gives exit status 1.
  out << lines;
  return out.flush() ? 0 : 1;
}

}  // namespace quorvel
