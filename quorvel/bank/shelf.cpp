#include "quorvel/bank/shelf.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "quorvel/cli/cli.h"

namespace quorvel {

std::vector<std::string> bankFolders() {
  std::error_code error;
  const std::filesystem::path program =
      std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path folder = program.parent_path();
  return {(folder / "banks").string(),
          (folder / ".." / "share" / "quorvel" / "banks").string()};
}

bool isBankPath(std::string_view value) {
  return value.find('/') != std::string_view::npos ||
         (value.size() >= 5 && value.substr(value.size() - 5) == ".toml");
}

std::optional<std::string> findBank(std::string_view name,
                                    const std::vector<std::string>& folders) {
  if (!validBankName(name)) return std::nullopt;
  for (const std::string& folder : folders) {
    const std::string path = folder + "/" + std::string(name) + ".toml";
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> bankFileFor(const std::string& value,
                                       std::string& missing) {
  if (isBankPath(value)) return value;
  const std::vector<std::string> folders = bankFolders();
  if (std::optional<std::string> found = findBank(value, folders)) return found;
  std::string where;
  for (std::size_t k = 0; k < folders.size(); ++k)
    where += (k > 0 ? " or " : "") + printable(folders[k]);
  missing = "no bank named " + quorvel::quoted(value) + " in " +
            (where.empty() ? "any folder" : where);
  return std::nullopt;
}

std::vector<shelvedBank> shelvedBanks(const std::vector<std::string>& folders) {
  std::vector<shelvedBank> found;
  for (const std::string& folder : folders) {
    std::error_code error;
    std::vector<std::string> paths;
    for (const auto& entry :
         std::filesystem::directory_iterator(folder, error)) {
      if (entry.path().extension() == ".toml") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
      const bankReading read = readBankFile(path);
      if (!read.loaded) continue;
      const bank& content = read.loaded->content;
      const bool shadowed = std::any_of(
          found.begin(), found.end(),
          [&](const shelvedBank& b) { return b.name == content.name; });
      if (!shadowed) {
        found.push_back(
            {std::string(content.name), std::string(content.title), path});
      }
    }
  }
  return found;
}

provenBank loadBank(const std::string& path) {
  provenBank result;
  bankReading read = readBankFile(path);
  for (const bankFault& fault : read.faults)
    result.faults.push_back(describeFault(path, fault));
  if (!read.loaded) return result;
  const bankProof proof = proveBank(*read.loaded);
  for (const bankFault& fault : proof.refusals) {
    if (result.faults.size() == kMostFaults) break;
    result.faults.push_back(describeFault(path, fault));
  }
  for (const bankFault& fault : proof.warnings)
    result.warnings.push_back(
        describeFault(path, {fault.at, "warning: " + fault.what}));
  if (result.faults.empty()) result.loaded = std::move(read.loaded);
  return result;
}

}  // namespace quorvel
