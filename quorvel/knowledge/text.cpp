#include "quorvel/knowledge/text.h"

#include <charconv>
#include <system_error>

namespace quorvel {

utf8Step decodeUtf8(std::string_view text, std::size_t at) {
  const auto byteAt = [&](std::size_t k) {
    return static_cast<unsigned char>(text[k]);
  };
  const unsigned char lead = byteAt(at);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length;
  char32_t codePoint;
  char32_t smallest;  // below it, the form is overlong
  if ((lead & 0xe0) == 0xc0) {
    length = 2, codePoint = lead & 0x1f, smallest = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3, codePoint = lead & 0x0f, smallest = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4, codePoint = lead & 0x07, smallest = 0x10000;
  } else {
    return {};  // a continuation byte, or 0xf8 to 0xff
  }
  if (text.size() - at < length) return {};
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = byteAt(at + k);
    if ((next & 0xc0) != 0x80) return {};
    codePoint = (codePoint << 6) | (next & 0x3f);
  }
  if (codePoint < smallest || codePoint > 0x10ffff ||
      (codePoint >= 0xd800 && codePoint <= 0xdfff)) {
    return {};
  }
  return {codePoint, length, true};
}

std::size_t characterCount(std::string_view text) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size(); ++characters) {
    at += decodeUtf8(text, at).length;
  }
  return characters;
}

namespace {

// Code points a terminal draws two columns wide, as inclusive ranges.
constexpr char32_t kWide[][2] = {
    {0x1100, 0x115f},   {0x231a, 0x231b},   {0x2329, 0x232a},
    {0x2e80, 0x303e},   {0x3041, 0x33ff},   {0x3400, 0x4dbf},
    {0x4e00, 0x9fff},   {0xa000, 0xa4cf},   {0xa960, 0xa97f},
    {0xac00, 0xd7a3},   {0xf900, 0xfaff},   {0xfe10, 0xfe19},
    {0xfe30, 0xfe6f},   {0xff00, 0xff60},   {0xffe0, 0xffe6},
    {0x1f300, 0x1f64f}, {0x1f900, 0x1f9ff}, {0x20000, 0x2fffd},
    {0x30000, 0x3fffd},
};
// Combining marks, which a terminal draws over the character before them.
constexpr char32_t kCombining[][2] = {
    {0x0300, 0x036f}, {0x0483, 0x0489}, {0x0591, 0x05bd}, {0x1ab0, 0x1aff},
    {0x1dc0, 0x1dff}, {0x20d0, 0x20ff}, {0xfe20, 0xfe2f},
};

template <std::size_t N>
bool inRanges(char32_t codePoint, const char32_t (&ranges)[N][2]) {
  for (const auto& range : ranges) {
    if (codePoint >= range[0] && codePoint <= range[1]) return true;
  }
  return false;
}

}  // namespace

std::size_t terminalColumns(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size();) {
    const utf8Step step = decodeUtf8(text, at);
    at += step.length;
    // An invalid byte is shown, quoted, in one column.
    if (step.valid && inRanges(step.codePoint, kWide)) {
      columns += 2;
    } else if (!step.valid || !inRanges(step.codePoint, kCombining)) {
      columns += 1;
    }
  }
  return columns;
}

namespace {

// Unicode's format characters (general category Cf, Unicode 15), as
// inclusive ranges: invisible, so that two texts that show alike can differ
// (a zero-width space, U+061C ARABIC LETTER MARK), and some reorder what
// follows them (the bidirectional controls are among them).
constexpr char32_t kFormatCharacters[][2] = {
    {0x00ad, 0x00ad},   {0x0600, 0x0605},   {0x061c, 0x061c},
    {0x06dd, 0x06dd},   {0x070f, 0x070f},   {0x0890, 0x0891},
    {0x08e2, 0x08e2},   {0x180e, 0x180e},   {0x200b, 0x200f},
    {0x202a, 0x202e},   {0x2060, 0x2064},   {0x2066, 0x206f},
    {0xfeff, 0xfeff},   {0xfff9, 0xfffb},   {0x110bd, 0x110bd},
    {0x110cd, 0x110cd}, {0x13430, 0x1343f}, {0x1bca0, 0x1bca3},
    {0x1d173, 0x1d17a}, {0xe0001, 0xe0001}, {0xe0020, 0xe007f},
};

}  // namespace

bool isSafeCodePoint(char32_t codePoint) {
  if (codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f)) {
    return false;
  }
  for (const auto& range : kFormatCharacters) {
    if (codePoint >= range[0] && codePoint <= range[1]) return false;
  }
  return codePoint != 0x2028 && codePoint != 0x2029;
}

bool isSafeText(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const utf8Step step = decodeUtf8(text, at);
    if (!step.valid || !isSafeCodePoint(step.codePoint)) return false;
    at += step.length;
  }
  return true;
}

std::string foldedCase(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const utf8Step step = decodeUtf8(text, at);
    const char32_t c = step.codePoint;
    if (step.valid && c >= 'A' && c <= 'Z') {
      folded += static_cast<char>(c - 'A' + 'a');
    } else if (step.valid && c >= 0xc0 && c <= 0xde && c != 0xd7) {
      // Two bytes, C3 80 to C3 9E; the small letter is 0x20 further on.
      const char32_t small = c + 0x20;
      folded += static_cast<char>(0xc0 | (small >> 6));
      folded += static_cast<char>(0x80 | (small & 0x3f));
    } else {
      folded.append(text.substr(at, step.length));
    }
    at += step.length;
  }
  return folded;
}

std::optional<unsigned> parseUnsigned(std::string_view text) {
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

}  // namespace quorvel
