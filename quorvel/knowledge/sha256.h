// SHA-256 (FIPS 180-4), for the identity of a bank's exact text in a record:
// the record keys each question bank by the digest of its bytes, and the
// programs link no cryptographic library for it.

#ifndef QUORVEL_KNOWLEDGE_SHA256_H_
#define QUORVEL_KNOWLEDGE_SHA256_H_

#include <string>
#include <string_view>

namespace quorvel {

// The SHA-256 digest of `bytes`, taken as they are (no decoding, embedded
// NULs included), as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

}  // namespace quorvel

#endif  // QUORVEL_KNOWLEDGE_SHA256_H_
