#include "quorvel/knowledge/answer.h"

#include <charconv>

#include "quorvel/knowledge/bank.h"

namespace quorvel {

namespace {

// Indexed by the enumerator's value.
constexpr std::string_view kTexts[] = {
    "ionic",
    "covalent",
    "metallic",
    "dispersion forces",
    "dipole-dipole attraction",
    "hydrogen bonding",
    "substance has primary bonding only",
    "only nonmetals",
    "only metals",
    "metals and nonmetals",
    "high",
    "low",
    "solid",
    "liquid",
    "gas",
    "malleable",
    "brittle",
    "always",
    "never",
    "only when not in solid form",
    "yes",
    "no",
    "continuous",
    "molecular",
};

constexpr std::string_view kError = "<error>";

}  // namespace

std::string_view answerText(answer a) {
  // Compared as unsigned so that negative values fall outside too.
  const auto index = static_cast<unsigned>(a);
  if (index >= std::size(kTexts)) return kError;
  return kTexts[index];
}

void print(answer a, std::string& out) { out += answerText(a); }

void print(answer a, std::ostream& out) {
  const std::string_view text = answerText(a);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void question::printAndOptions(const bank& content, std::string& out) const {
  out += text;
  out += '\n';
  for (unsigned n = 1; n <= options.size(); ++n) {
    char number[16];
    char* end = std::to_chars(number, number + sizeof number - 2, n).ptr;
    *end++ = '.';
    *end++ = ' ';
    out.append(number, static_cast<std::size_t>(end - number));
    content.print(options.at(n - 1), out);
    out += '\n';
  }
}

std::string joinedOptions(const bank& content, const question& asked) {
  std::string joined;
  for (answer option : asked.options) {
    if (!joined.empty()) joined += " / ";
    content.print(option, joined);
  }
  return joined;
}

std::string textWithOptions(const bank& content, const question& asked) {
  return std::string(asked.text) + " (" + joinedOptions(content, asked) + ")";
}

}  // namespace quorvel
