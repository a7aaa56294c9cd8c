#include "quorvel/knowledge/student_name.h"

#include "quorvel/knowledge/text.h"

namespace quorvel {

namespace {

// Unicode's white space beyond the controls, which isSafeText refuses.
bool isWhiteSpace(char32_t codePoint) {
  return codePoint == 0x20 || codePoint == 0xa0 || codePoint == 0x1680 ||
         (codePoint >= 0x2000 && codePoint <= 0x200a) || codePoint == 0x202f ||
         codePoint == 0x205f || codePoint == 0x3000;
}

}  // namespace

std::optional<std::string> studentNameFault(std::string_view name) {
  if (name.empty()) return "it is empty";
  bool valid = true;
  for (std::size_t at = 0; at < name.size() && valid;) {
    const utf8Step step = decodeUtf8(name, at);
    valid = step.valid;
    at += step.length;
  }
  if (!valid) return "it is not valid UTF-8";
  if (!isSafeText(name))
    return "it holds a control character or an invisible one";
  if (characterCount(name) > 64) return "it is longer than 64 characters";
  // The last code point starts at the last byte that is no continuation.
  std::size_t last = name.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(name[last]) & 0xc0) == 0x80) {
    --last;
  }
  if (isWhiteSpace(decodeUtf8(name, 0).codePoint) ||
      isWhiteSpace(decodeUtf8(name, last).codePoint))
    return "it begins or ends with white space";
  return std::nullopt;
}

bool validStudentName(std::string_view name) {
  return !studentNameFault(name).has_value();
}

}  // namespace quorvel
