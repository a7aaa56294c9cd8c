#include "quorvel/console/cli.h"

#include <getopt.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

namespace quorvel {

const char kQuizHelp[] =
    "usage: quorvel [--strict] [--score] [--seed N]\n"
    "Practice quiz on chemical bonding: type an option's number, or 0 to "
    "stop.\n"
    "\n"
    "  --strict   ask only questions that the shown facts settle\n"
    "  --score    end with the number of correct answers\n"
    "  --seed N   seed with N (0 to 4294967295), not the clock, to replay\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

namespace {

enum : int { kStrict = 256, kScore, kSeed, kHelp, kVersion };

}  // namespace

std::optional<unsigned> parseSeed(std::string_view text) {
  // from_chars takes no sign and no white space; every character must be
  // a digit of the number, and the number must fit.
  unsigned long long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end ||
      value > 4294967295ULL) {
    return std::nullopt;
  }
  return static_cast<unsigned>(value);
}

std::string optionComplaint(int code, char** argv) {
  const std::string given = argv[optind - 1];
  if (code == ':') return "option '" + given + "' requires an argument";
  if (optopt >= 256) {
    return "option '" + given.substr(0, given.find('=')) +
           "' doesn't allow an argument";
  }
  if (optopt != 0)
    return std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
  return "unrecognized option '" + given + "'";
}

quizCommand parseQuizCommand(int argc, char** argv) {
  static const option kOptions[] = {{"strict", no_argument, nullptr, kStrict},
                                    {"score", no_argument, nullptr, kScore},
                                    {"seed", required_argument, nullptr, kSeed},
                                    {"help", no_argument, nullptr, kHelp},
                                    {"version", no_argument, nullptr, kVersion},
                                    {nullptr, 0, nullptr, 0}};
  quizCommand command;
  // A leading ':' in the option string keeps getopt_long silent, and makes
  // it return ':' for a missing argument; the complaints are our own.
  int code;
  while ((code = getopt_long(argc, argv, ":", kOptions, nullptr)) != -1) {
    switch (code) {
      case kStrict:
        command.options.strict = true;
        break;
      case kScore:
        command.options.score = true;
        break;
      case kSeed:
        command.seed = parseSeed(optarg);
        if (!command.seed) {
          command.what = action::misuse;
          command.complaint = std::string("invalid seed '") + optarg + "'";
          // The complaint says all there is to say about a seed.
          command.hint = false;
          return command;
        }
        break;
      case kHelp:
        command.what = action::help;
        return command;
      case kVersion:
        command.what = action::version;
        return command;
      default:
        command.what = action::misuse;
        command.complaint = optionComplaint(code, argv);
        return command;
    }
  }
  if (optind < argc) {
    command.what = action::misuse;
    command.complaint =
        std::string("unexpected argument '") + argv[optind] + "'";
  }
  return command;
}

int misuse(std::string_view program, std::string_view complaint, bool hint) {
  std::cerr << program << ": " << complaint << '\n';
  if (hint) {
    std::cerr << "Try '" << program << " --help' for more information.\n";
  }
  return 2;
}

bool writeOut(std::string_view program, std::string_view text) {
  errno = 0;
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (std::cout.flush()) return true;
  reportError(program, "write error", streamError());
  return false;
}

void reportError(std::string_view program, std::string_view what, int error) {
  std::cerr << program << ": " << what << ": " << std::strerror(error) << '\n';
}

int runGuarded(std::string_view program, int (*body)(int, char**), int argc,
               char** argv) {
  try {
    return body(argc, argv);
  } catch (const std::bad_alloc&) {
    // Nothing that allocates: a message of fixed parts, unbuffered.
    std::fwrite(program.data(), 1, program.size(), stderr);
    std::fputs(": memory exhausted\n", stderr);
    return 1;
  }
}

}  // namespace quorvel
