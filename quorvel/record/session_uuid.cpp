#include "quorvel/record/session_uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace quorvel {

bool newSessionUuid(std::string& uuid, std::string& reason) {
  unsigned char bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = std::strerror(errno);
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122
  constexpr char kDigits[] = "0123456789abcdef";
  uuid.clear();
  for (std::size_t k = 0; k < sizeof bytes; ++k) {
    if (k == 4 || k == 6 || k == 8 || k == 10) uuid += '-';
    uuid += kDigits[bytes[k] >> 4];
    uuid += kDigits[bytes[k] & 0x0f];
  }
  return true;
}

bool canonicalUuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const bool dash = at == 8 || at == 13 || at == 18 || at == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  }
  return true;
}

}  // namespace quorvel
