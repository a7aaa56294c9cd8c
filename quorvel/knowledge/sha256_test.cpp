#include "quorvel/knowledge/sha256.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace quorvel {
namespace {

struct Sha256Case {
  std::string_view label;
  std::string bytes;
  std::string_view digest;
};

// A failure names the row, not its bytes: a million of them would bury it.
std::ostream& operator<<(std::ostream& out, const Sha256Case& row) {
  return out << row.label << " (" << row.bytes.size() << " bytes)";
}

TEST(Sha256Test, MatchesKnownDigests) {
  using namespace std::string_literals;
  const Sha256Case kCases[] = {
      // FIPS 180-4's examples and the NIST test vectors.
      {"empty", "",
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
       "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"a million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // The padding's edges: 55 bytes leave just room for the marker and
      // the length, 56 do not, 64 fill a block and 65 spill into the next.
      {"55 a", std::string(55, 'a'),
       "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {"56 a", std::string(56, 'a'),
       "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {"63 a", std::string(63, 'a'),
       "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {"64 a", std::string(64, 'a'),
       "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {"65 a", std::string(65, 'a'),
       "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
      // Bytes that are not text: a NUL, which must not end the input, and a
      // byte whose char is negative where char is signed.
      {"00 ff", "\x00\xff"s,
       "06eb7d6a69ee19e5fbdf749018d3d2abfa04bcbd1365db312eb86dc7169389b8"},
  };
  for (const auto& row : kCases) {
    const std::string hex = sha256Hex(row.bytes);
    EXPECT_EQ(64u, hex.size()) << row;
    EXPECT_EQ(row.digest, hex) << row;
  }
}

}  // namespace
}  // namespace quorvel
