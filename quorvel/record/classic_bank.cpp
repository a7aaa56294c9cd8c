// The classic bank as a record keeps it: the built-in content's text,
// compiled in, under its SHA-256.

#include <string>
#include <string_view>

#include "quorvel/knowledge/content.h"
#include "quorvel/knowledge/sha256.h"
#include "quorvel/record/record.h"

namespace quorvel {

const storedBank& classicBank() {
  static const storedBank classic = [] {
    const bank& built = builtInBank();
    const std::string_view text = classicBankText();
    return storedBank{sha256Hex(text), std::string(built.name),
                      std::string(built.title), std::string(text)};
  }();
  return classic;
}

}  // namespace quorvel
