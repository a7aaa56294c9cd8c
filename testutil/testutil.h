// Helpers for tests of real record files: a temporary folder, what a folder
// and a file hold, SQL run on a file as another program would, and a small
// scripted class. Test code alone links them (quorvel_testutil).

#ifndef QUORVEL_TESTUTIL_TESTUTIL_H_
#define QUORVEL_TESTUTIL_TESTUTIL_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/figures/figures.h"
#include "quorvel/record/record.h"

namespace quorvel {

// A new folder under the system's temporary folder, removed with everything
// in it when the object goes.
class temporaryFolder {
 public:
  temporaryFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorvel-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~temporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  temporaryFolder(const temporaryFolder&) = delete;
  temporaryFolder& operator=(const temporaryFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const {
    return path_ + "/" + std::string(name);
  }

  // The names in the folder.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }

 private:
  std::string path_;
};

// The bytes of the file at `path`; empty when it is no regular file.
inline std::string fileBytes(const std::string& path) {
  if (!std::filesystem::is_regular_file(path)) return "";
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs `sql` on the SQLite file at `path`, creating it when missing, as
// another program or a tamperer would. Fails the test on an error.
void runSql(const std::string& path, const std::string& sql);

// The rows of `sql` on the SQLite file at `path`, opened read-only, each
// column as text (NULL as "NULL"). Fails the test on an error.
std::vector<std::vector<std::string>> querySql(const std::string& path,
                                               const std::string& sql);

// The figures of the record at `path`, read through openRecordReader and
// figureBuilder as the report reads them: false, with `reason`, when it is
// refused.
bool readRecordAt(const std::string& path,
                  const std::optional<std::string>& student,
                  recordFigures& figures, std::string& reason);

// A closed record at `path` of a small class, with these figures:
//   Ada, session 1 (default, 2026-03-09T10:00:00Z): 10 attempts at Metallic
//     question 8, turns 1 to 3 correct, turns 9 and 10 unsettled.
//   Ada, session 2 (strict, 11:00:00Z, the same seed): 20 attempts at Ionic
//     question 9, turn 1 correct, turns 1 to 12 unsettled; her last answer
//     at 11:10:00Z.
//   Ben (2026-03-10T10:00:00Z): 4 attempts at Dispersion question 10, all
//     correct and settled, the last at 10:02:00Z.
//   Cy (2026-03-10T11:00:00Z): a session with no attempt.
// Each answer comes 30 seconds after the one before, the first 30 seconds
// after its session's start.
void makeClassRecord(const std::string& path);

// Copies the record of makeClassRecord to `path`, which must not exist. The
// record is made once per test program, since each commit waits for the
// disk.
void copyClassRecord(const std::string& path);

// One answered turn of the built-in content, 30 seconds per turn after
// 2026-03-09T10:00:00Z: a real turn on the kind `substance` whose shown
// facts settle question `questionId` or not, as `settled` says, with the
// entry `correct` asks for and the marks that the bank gives it. Where no
// such turn exists (a kind or question the bank lacks, for a test of
// refused values) the texts are fixed and the marks are the arguments.
attempt scriptedAttempt(unsigned turn, std::string_view substance,
                        unsigned questionId, bool correct, bool settled);

}  // namespace quorvel

#endif  // QUORVEL_TESTUTIL_TESTUTIL_H_
