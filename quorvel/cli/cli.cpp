#include "quorvel/cli/cli.h"

#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>

#include "quorvel/knowledge/student_name.h"
#include "quorvel/knowledge/text.h"

namespace quorvel {

namespace {

// getopt_long's code for option k is kFirstOption + k, above every
// character, so that an unwanted argument can be told from an unknown short
// option by optopt.
constexpr int kFirstOption = 256;

// The escape of one control character inside $'...'.
std::string escaped(unsigned char c) {
  switch (c) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\v':
      return "\\v";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default: {
      const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)),
                            static_cast<char>('0' + ((c >> 3) & 7)),
                            static_cast<char>('0' + (c & 7))};
      return std::string(octal, sizeof octal);
    }
  }
}

// The complaint for an option that getopt_long rejected, read from its
// optind and optopt: `code` is what it returned, '?' or ':'.
std::string optionComplaint(int code, char** argv,
                            const std::vector<option>& known) {
  const auto nameOf = [&](int value) {
    return "'--" + std::string(known.at(value - kFirstOption).name) + "'";
  };
  if (code == ':') return "option " + nameOf(optopt) + " requires an argument";
  if (optopt >= kFirstOption)
    return "option " + nameOf(optopt) + " doesn't allow an argument";
  if (optopt != 0)
    return "invalid option -- " +
           quoted(std::string(1, static_cast<char>(optopt)));

  // A long option that is unknown, or an abbreviation of several.
  const std::string_view given = argv[optind - 1];
  std::string_view word = given.substr(2);
  word = word.substr(0, word.find('='));
  std::string possibilities;
  int matches = 0;
  for (const option& candidate : known) {
    if (candidate.name != nullptr && !word.empty() &&
        std::string_view(candidate.name).starts_with(word)) {
      possibilities += " '--" + std::string(candidate.name) + "'";
      ++matches;
    }
  }
  if (matches > 1)
    return "option " + quoted(given) +
           " is ambiguous; possibilities:" + possibilities;
  return "unrecognized option " + quoted(given);
}

}  // namespace

std::string quoted(std::string_view text) {
  std::string out;
  enum { none, plain, escape } open = none;
  for (std::size_t at = 0; at < text.size();) {
    const utf8Step step = decodeUtf8(text, at);
    const bool unsafe = !step.valid || !isSafeCodePoint(step.codePoint);
    if (unsafe && open != escape) {
      out += open == plain ? "'$'" : "$'";
      open = escape;
    } else if (!unsafe && open != plain) {
      out += open == escape ? "''" : "'";
      open = plain;
    }
    const std::string_view piece = text.substr(at, step.length);
    if (unsafe) {
      for (const char byte : piece)
        out += escaped(static_cast<unsigned char>(byte));
    } else {
      out += piece;
    }
    at += step.length;
  }
  out += open == none ? "''" : "'";
  return out;
}

std::string printable(std::string_view text) {
  return isSafeText(text) ? std::string(text) : quoted(text);
}

std::string csvField(std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos)
    return std::string(field);
  std::string quotedField = "\"";
  for (const char c : field) {
    if (c == '"') quotedField += '"';
    quotedField += c;
  }
  return quotedField + '"';
}

std::string spreadsheetText(std::string_view text) {
  if (!text.empty() &&
      std::string_view("=+-@").find(text[0]) != std::string_view::npos) {
    return "'" + std::string(text);
  }
  return std::string(text);
}

std::string csvRecord(std::initializer_list<std::string_view> fields) {
  std::string line;
  const char* separator = "";
  for (const std::string_view field : fields) {
    line += separator;
    line += csvField(field);
    separator = ",";
  }
  return line + "\r\n";
}

std::optional<std::vector<std::vector<std::string>>> parseCsv(
    std::string_view text, std::string& fault) {
  if (text.starts_with("\xef\xbb\xbf")) text.remove_prefix(3);
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  unsigned line = 1, opened = 1;  // opened: where the quoted field began
  bool quoted = false;            // inside a quoted field
  bool wasQuoted = false;         // the field so far was quoted and is closed
  const auto endRecord = [&] {
    record.push_back(std::move(field));
    records.push_back(std::move(record));
    record.clear();
    field.clear();
    wasQuoted = false;
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (quoted) {
      if (c == '"' && at + 1 < text.size() && text[at + 1] == '"') {
        field += '"';
        ++at;
      } else if (c == '"') {
        quoted = false;
        wasQuoted = true;
      } else {
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
      wasQuoted = false;
    } else if (c == '\n' ||
               (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n')) {
      if (c == '\r') ++at;
      endRecord();
      ++line;
    } else if (c == '"' && field.empty() && !wasQuoted) {
      quoted = true;
      opened = line;
    } else if (c == '"' || wasQuoted) {
      fault = "line " + std::to_string(line) +
              ": a quote inside a field that is not quoted whole";
      return std::nullopt;
    } else {
      field += c;
    }
  }
  if (quoted) {
    fault = "line " + std::to_string(opened) + ": a quote that is never closed";
    return std::nullopt;
  }
  if (!field.empty() || !record.empty() || wasQuoted) endRecord();
  return records;
}

int streamError() { return errno != 0 ? errno : EIO; }

optionHandler setsFlag(bool& flag) {
  return [&flag](std::string_view) -> std::optional<complaint> {
    flag = true;
    return std::nullopt;
  };
}

optionHandler setsText(std::optional<std::string>& field, std::string refusal) {
  return [&field, refusal = std::move(refusal)](
             std::string_view value) -> std::optional<complaint> {
    if (value.empty()) return complaint{refusal};
    field = std::string(value);
    return std::nullopt;
  };
}

optionHandler setsStudentName(std::optional<std::string>& field) {
  return [&field](std::string_view value) -> std::optional<complaint> {
    if (const std::optional<std::string> fault = studentNameFault(value))
      return complaint{"invalid student name: " + *fault, false};
    field = std::string(value);
    return std::nullopt;
  };
}

parsedCommand parseCommandLine(const programInfo& program, int argc,
                               char** argv, std::span<const longOption> options,
                               bool takesOperands) {
  // getopt_long's table, built from the options: each entry's code leads
  // back to the option, and so to its handler.
  std::vector<option> known;
  for (const longOption& each : options) {
    const int hasArgument =
        each.value == optionValue::required   ? required_argument
        : each.value == optionValue::optional ? optional_argument
                                              : no_argument;
    known.push_back({each.name, hasArgument, nullptr,
                     kFirstOption + static_cast<int>(known.size())});
  }
  const int helpCode = kFirstOption + static_cast<int>(known.size());
  const int versionCode = helpCode + 1;
  known.push_back({"help", no_argument, nullptr, helpCode});
  known.push_back({"version", no_argument, nullptr, versionCode});
  known.push_back({nullptr, 0, nullptr, 0});

  parsedCommand command;
  // optind 0 starts a fresh scan. A leading ':' in the option string keeps
  // getopt_long silent, and makes it return ':' for a missing argument; the
  // complaints are our own.
  optind = 0;
  int code;
  while ((code = getopt_long(argc, argv, ":", known.data(), nullptr)) != -1) {
    if (code == helpCode || code == versionCode) {
      const std::string_view text =
          code == helpCode ? program.help : program.version;
      command.exitStatus = writeOut(program.name, text) ? 0 : 1;
      return command;
    }
    if (code >= kFirstOption && code < helpCode) {
      const longOption& given =
          options[static_cast<std::size_t>(code - kFirstOption)];
      const std::optional<complaint> refused = given.handler(
          optarg != nullptr ? std::string_view(optarg) : std::string_view());
      if (refused) {
        command.exitStatus = misuse(program.name, refused->text, refused->hint);
        return command;
      }
      continue;
    }
    command.exitStatus =
        misuse(program.name, optionComplaint(code, argv, known));
    return command;
  }
  for (int i = optind; i < argc; ++i) command.operands.emplace_back(argv[i]);
  if (!takesOperands && !command.operands.empty()) {
    command.exitStatus = misuse(
        program.name, "unexpected argument " + quoted(command.operands[0]));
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

void memoryExhausted(std::string_view program) {
  // Unbuffered writes of fixed parts: nothing here may allocate.
  constexpr std::string_view kMessage = ": memory exhausted\n";
  // A standard error that cannot take the message leaves the status alone
  // to say it, so whether the writes worked changes nothing.
  const bool said = write(STDERR_FILENO, program.data(), program.size()) >= 0 &&
                    write(STDERR_FILENO, kMessage.data(), kMessage.size()) >= 0;
  static_cast<void>(said);
  std::_Exit(1);
}

}  // namespace quorvel
