// A bank file: a teacher's questions and kinds of substance in TOML, read
// into a bank value that the quiz plays as it plays the built-in content.
// quorvel-bank(5) documents the format. A file with any fault is refused
// whole, with every fault, up to kMostFaults, at its line and column.

#ifndef QUORVEL_BANK_BANK_FILE_H_
#define QUORVEL_BANK_BANK_FILE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/knowledge/bank.h"

namespace quorvel {

constexpr std::size_t kLargestBankFile = std::size_t{1024} * 1024;
constexpr std::size_t kLongestBankText = 200;
constexpr std::size_t kMostFaults = 20;

// A place in a bank file, counted from 1; line 0 stands for the whole file.
struct sourcePosition {
  unsigned line = 0;
  unsigned column = 0;
};

// One fault or warning, in words that follow "FILE:LINE:COLUMN: ". Texts
// from the file in it are quoted (quoted, in quorvel/cli/cli.h).
struct bankFault {
  sourcePosition at;
  std::string what;
};

// A bank read from a file, with where each of its kinds and questions
// begins, for the faults that the proof finds.
struct loadedBank {
  bank content;
  std::string text;                    // the file as it was read, byte for byte
  std::vector<sourcePosition> kindAt;  // by kind index
  std::vector<sourcePosition> questionAt;  // by question id
};

// A bank or why there is none: exactly one of the two is set.
struct bankReading {
  std::optional<loadedBank> loaded;
  std::vector<bankFault> faults;  // in file order; empty when loaded
};

// Reads the bank written as TOML in `text`. Checks the format, the texts
// and the bounds, not whether the bank can be played (proveBank, in
// quorvel/bank/proof.h).
bankReading parseBank(std::string_view text);

// Reads the file at `path` and parses it. A file that cannot be read, or
// is larger than kLargestBankFile, is one fault at line 0.
bankReading readBankFile(const std::string& path);

// Whether `name` can name a bank: 1 to 40 of a-z, 0-9 and '-'.
bool validBankName(std::string_view name);

// "FILE:LINE:COLUMN: what", or "FILE: what" at line 0, with FILE printable.
std::string describeFault(std::string_view file, const bankFault& fault);

}  // namespace quorvel

#endif  // QUORVEL_BANK_BANK_FILE_H_
