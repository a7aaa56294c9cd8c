#include "quorvel/knowledge/answer.h"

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

void print(answer a, std::ostream& out) {
  const std::string_view text = answerText(a);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

bool question::operator==(const question& other) const {
  return info == other.info && text == other.text && flags == other.flags &&
         options == other.options;
}

void question::printAndOptions(std::ostream& out) const {
  out << text << '\n';
  for (unsigned n = 1; n <= options.size(); ++n) {
    out << n << ". ";
    print(options.at(n - 1), out);
    out << '\n';
  }
}

}  // namespace quorvel
