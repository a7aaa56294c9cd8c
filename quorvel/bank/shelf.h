// Where the programs find a bank by its name, and a bank loaded and proven
// in one step: what `quorvel --bank` and `quorvel-audit --bank` play or
// audit.

#ifndef QUORVEL_BANK_SHELF_H_
#define QUORVEL_BANK_SHELF_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/bank/bank_file.h"
#include "quorvel/bank/proof.h"

namespace quorvel {

// The folders that hold banks by name, in the order they are searched: the
// folder `banks` beside the running program (the build tree puts the
// shipped banks there), then `../share/quorvel/banks` relative to it (an
// install). Empty when the program's own path cannot be read.
std::vector<std::string> bankFolders();

// Whether a --bank value is a path rather than a name: it holds a '/' or
// ends in ".toml".
bool isBankPath(std::string_view value);

// The file of the bank named `name` (NAME.toml) in the first of `folders`
// that holds one; nullopt when none does.
std::optional<std::string> findBank(std::string_view name,
                                    const std::vector<std::string>& folders);

// The file a --bank value names: a path as it is given, a name as findBank
// finds it in bankFolders(). nullopt for a name found nowhere, with
// `missing` set to "no bank named 'NAME' in FOLDER or FOLDER".
std::optional<std::string> bankFileFor(const std::string& value,
                                       std::string& missing);

// One bank a folder holds, as --list-banks shows it.
struct shelvedBank {
  std::string name;
  std::string title;
  std::string path;
};

// Every bank of `folders` that reads without a fault, by name; a name that
// two folders hold is listed from the first, which is the one --bank finds.
std::vector<shelvedBank> shelvedBanks(const std::vector<std::string>& folders);

// A bank read and proven, or why it cannot be played: exactly one of
// `loaded` and `faults` is set. Faults and warnings are whole messages,
// "FILE:LINE:COLUMN: ...", without the program's name.
struct provenBank {
  std::optional<loadedBank> loaded;
  std::vector<std::string> faults;
  std::vector<std::string> warnings;
};

// Reads the bank file `path` and proves it (proveBank): refused when it has
// a fault or a refusal. Up to kMostFaults of them are given.
provenBank loadBank(const std::string& path);

}  // namespace quorvel

#endif  // QUORVEL_BANK_SHELF_H_
