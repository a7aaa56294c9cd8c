#include "quorvel/bank/bank_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "quorvel/cli/cli.h"
#include "quorvel/knowledge/text.h"

// toml++ as a header-only library, reporting a syntax error as a value
// rather than an exception.
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

namespace quorvel {

namespace {

// Answers read from a file take the values past the built-in vocabulary,
// so that noanswer never names one of them.
constexpr int kFirstFileAnswer = noanswer + 1;

constexpr std::size_t kFewestKinds = 2;
constexpr std::size_t kFewestOptions = 2;

sourcePosition positionOf(const toml::source_region& region) {
  return {region.begin.line, region.begin.column};
}

// The number of single-character edits that turn `a` into `b`.
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                         diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

bool isIdentifierCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_';
}

// Reads one bank, gathering every fault it finds.
class bankReader {
 public:
  bankReading read(std::string_view text) {
    toml::parse_result parsed = toml::parse(text);
    if (!parsed) {
      const toml::parse_error& error = parsed.error();
      // toml++ writes its messages as sentences; ours begin in lower case.
      std::string what(error.description());
      if (!what.empty() && what[0] >= 'A' && what[0] <= 'Z')
        what[0] = static_cast<char>(what[0] - 'A' + 'a');
      fault(positionOf(error.source()), what);
      return finish();
    }
    const toml::table& root = parsed.table();
    checkKeys(root, {"name", "title", "kind", "question"});
    readName(root);
    if (auto title = textAt(root, "title", {1, 1}, "the bank"))
      loaded_.content.title = *title;
    readKinds(root);
    readQuestions(root);
    return finish();
  }

 private:
  void fault(sourcePosition at, std::string what) {
    faults_.push_back({at, std::move(what)});
  }

  bankReading finish() {
    bankReading result;
    if (!faults_.empty()) {
      std::stable_sort(faults_.begin(), faults_.end(),
                       [](const bankFault& a, const bankFault& b) {
                         return std::pair(a.at.line, a.at.column) <
                                std::pair(b.at.line, b.at.column);
                       });
      if (faults_.size() > kMostFaults) faults_.resize(kMostFaults);
      result.faults = std::move(faults_);
      return result;
    }
    loaded_.content.drawOrder.clear();
    const auto kinds = static_cast<unsigned>(loaded_.content.kinds.size());
    // Outcome k picks kind k; the outcome kinds.size(), which only the
    // largest raw value gives, picks the last kind.
    for (unsigned k = 0; k < kinds; ++k) loaded_.content.drawOrder.push_back(k);
    loaded_.content.drawOrder.push_back(kinds - 1);
    loaded_.content.index();
    result.loaded = std::move(loaded_);
    return result;
  }

  // Keeps `text` in the bank's storage, once for every text that reads the
  // same, and returns a view of it.
  std::string_view keep(std::string_view text) {
    auto found = kept_.find(std::string(text));
    if (found != kept_.end()) return found->second;
    const std::string& stored = loaded_.content.storage.emplace_back(text);
    kept_.emplace(stored, stored);
    return stored;
  }

  // Each key of `table` that is not among `known`, with the nearest known
  // key suggested.
  void checkKeys(const toml::table& table,
                 std::initializer_list<std::string_view> known) {
    for (auto&& [key, node] : table) {
      const std::string_view name = key.str();
      if (std::find(known.begin(), known.end(), name) != known.end()) continue;
      const std::string_view* nearest = std::min_element(
          known.begin(), known.end(),
          [&](std::string_view a, std::string_view b) {
            return editDistance(name, a) < editDistance(name, b);
          });
      fault(positionOf(key.source()), "unknown key " + quoted(name) +
                                          "; did you mean " + quoted(*nearest) +
                                          "?");
    }
  }

  // A text of the file, checked: valid UTF-8 that isSafeText accepts, 1 to
  // kLongestBankText bytes. `what` names it in a fault.
  std::optional<std::string_view> checkedText(const toml::node& node,
                                              const std::string& what) {
    const sourcePosition at = positionOf(node.source());
    const std::optional<std::string_view> text = node.value<std::string_view>();
    if (!text) {
      fault(at, what + " must be a text in quotes");
      return std::nullopt;
    }
    if (text->empty()) {
      fault(at, what + " is empty");
    } else if (text->size() > kLongestBankText) {
      fault(at, what + " is longer than " + std::to_string(kLongestBankText) +
                    " bytes");
    } else if (!isSafeText(*text)) {
      fault(at, what +
                    " holds a control character or a character that "
                    "reorders text: " +
                    quoted(*text));
    } else {
      return keep(*text);
    }
    return std::nullopt;
  }

  // The text under `key` of `table`, which is `owner` ("kind 2"), or a
  // fault at `where` if there is none.
  std::optional<std::string_view> textAt(const toml::table& table,
                                         std::string_view key,
                                         sourcePosition where,
                                         const std::string& owner) {
    const toml::node* node = table.get(key);
    if (node == nullptr) {
      fault(where, owner + " has no " + quoted(key));
      return std::nullopt;
    }
    return checkedText(*node, quoted(key));
  }

  void readName(const toml::table& root) {
    const std::optional<std::string_view> name =
        textAt(root, "name", {1, 1}, "the bank");
    if (!name) return;
    if (!validBankName(*name)) {
      fault(
          positionOf(root.get("name")->source()),
          "the name " + quoted(*name) + " must be 1 to 40 of a-z, 0-9 and '-'");
      return;
    }
    loaded_.content.name = *name;
  }

  // The tables of the array of tables `key`, or nothing after a fault.
  std::vector<const toml::table*> tablesAt(const toml::table& root,
                                           std::string_view key) {
    std::vector<const toml::table*> tables;
    const toml::node* node = root.get(key);
    if (node == nullptr) return tables;
    const toml::array* array = node->as_array();
    if (array == nullptr) {
      fault(positionOf(node->source()),
            quoted(key) + " must be written as [[" + std::string(key) + "]]");
      return tables;
    }
    for (const toml::node& item : *array) {
      if (const toml::table* table = item.as_table()) {
        tables.push_back(table);
      } else {
        fault(positionOf(item.source()),
              quoted(key) + " must be written as [[" + std::string(key) + "]]");
      }
    }
    return tables;
  }

  void readKinds(const toml::table& root) {
    const std::vector<const toml::table*> tables = tablesAt(root, "kind");
    if (tables.size() < kFewestKinds || tables.size() > kMostKinds) {
      fault(tables.empty() ? sourcePosition{1, 1}
                           : positionOf(tables.front()->source()),
            "a bank has 2 to " + std::to_string(kMostKinds) +
                " kinds ([[kind]]); this one has " +
                std::to_string(tables.size()));
    }
    for (const toml::table* table : tables) {
      const sourcePosition at = positionOf(table->source());
      const std::string owner = "this kind";
      checkKeys(*table, {"id", "is"});
      const std::optional<std::string_view> id =
          textAt(*table, "id", at, owner);
      const std::optional<std::string_view> is =
          textAt(*table, "is", at, owner);
      if (!id) continue;
      // A kind with a fault still stands under its id, so that the
      // questions that name it are not faulted for it too.
      if (!std::all_of(id->begin(), id->end(), isIdentifierCharacter)) {
        fault(positionOf(table->get("id")->source()),
              "the id " + quoted(*id) +
                  " must be made of letters, digits and '_'");
      }
      if (kindNamed(*id)) {
        fault(positionOf(table->get("id")->source()),
              "a second kind " + quoted(*id) + "; the first is on line " +
                  std::to_string(loaded_.kindAt[*kindNamed(*id)].line));
        continue;
      }
      loaded_.content.kinds.push_back({*id, is.value_or(""), {}, {}});
      loaded_.kindAt.push_back(at);
    }
  }

  std::optional<unsigned> kindNamed(std::string_view id) const {
    const std::vector<bankKind>& kinds = loaded_.content.kinds;
    for (unsigned k = 0; k < kinds.size(); ++k) {
      if (kinds[k].id == id) return k;
    }
    return std::nullopt;
  }

  // The value of `text` as an answer: each distinct text one value.
  answer answerFor(std::string_view text) {
    std::vector<std::string_view>& texts = loaded_.content.answerTexts;
    if (texts.empty()) texts.assign(kFirstFileAnswer, "<error>");
    const auto found =
        std::find(texts.begin() + kFirstFileAnswer, texts.end(), text);
    if (found != texts.end()) return static_cast<answer>(found - texts.begin());
    texts.push_back(text);
    return static_cast<answer>(texts.size() - 1);
  }

  void readQuestions(const toml::table& root) {
    const std::vector<const toml::table*> tables = tablesAt(root, "question");
    if (tables.empty() || tables.size() > kMostQuestions) {
      fault(tables.empty() ? sourcePosition{1, 1}
                           : positionOf(tables.front()->source()),
            "a bank has 1 to " + std::to_string(kMostQuestions) +
                " questions ([[question]]); this one has " +
                std::to_string(tables.size()));
    }
    std::vector<std::size_t> listed(loaded_.content.kinds.size());
    for (const toml::table* table : tables) {
      const sourcePosition at = positionOf(table->source());
      const auto id = static_cast<unsigned>(loaded_.content.questions.size());
      const std::string owner = "this question";
      checkKeys(*table, {"label", "text", "options", "answers", "because"});
      question entry;
      bool whole = true;
      if (auto label = textAt(*table, "label", at, owner)) {
        if (label->back() != ':') {
          fault(positionOf(table->get("label")->source()),
                "the label " + quoted(*label) + " must end in ':'");
          whole = false;
        }
        entry.info = *label;
      } else {
        whole = false;
      }
      if (auto text = textAt(*table, "text", at, owner)) {
        entry.text = *text;
      } else {
        whole = false;
      }
      std::vector<std::string_view> options;
      whole = readOptions(*table, at, options) && whole;
      for (std::string_view option : options)
        entry.options.push_back(answerFor(option));
      // Each kind's answer, with the kind's index.
      std::vector<std::pair<unsigned, answer>> answers;
      std::vector<unsigned> answered;
      whole = readAnswers(*table, at, options, answers, answered) && whole;
      std::map<unsigned, std::string_view> because;
      whole = readBecause(*table, answered, because) && whole;
      loaded_.content.questions.push_back(entry);
      loaded_.questionAt.push_back(at);
      if (!whole) continue;
      for (const auto& [kind, given] : answers) {
        bankKind& listing = loaded_.content.kinds[kind];
        // Counted on, past the bound, for the fault below.
        if (++listed[kind] > kMostListed) continue;
        listing.profile.add(id, given);
        const auto reason = because.find(kind);
        listing.because.push_back(reason == because.end() ? std::string_view()
                                                          : reason->second);
      }
    }
    for (std::size_t kind = 0; kind < listed.size(); ++kind) {
      if (listed[kind] <= kMostListed) continue;
      fault(loaded_.kindAt[kind],
            "the kind " + quoted(loaded_.content.kinds[kind].id) + " answers " +
                std::to_string(listed[kind]) +
                " questions; a kind may answer at most " +
                std::to_string(kMostListed));
    }
  }

  // The texts of the question's options, in display order.
  bool readOptions(const toml::table& table, sourcePosition at,
                   std::vector<std::string_view>& options) {
    const toml::node* node = table.get("options");
    if (node == nullptr) {
      fault(at, "this question has no 'options'");
      return false;
    }
    const toml::array* array = node->as_array();
    if (array == nullptr) {
      fault(positionOf(node->source()),
            "'options' must be a list of texts: [\"...\", \"...\"]");
      return false;
    }
    bool whole = true;
    if (array->size() < kFewestOptions || array->size() > kMostOptions) {
      fault(positionOf(node->source()),
            "a question has 2 to " + std::to_string(kMostOptions) +
                " options; this one has " + std::to_string(array->size()));
      whole = false;
    }
    for (const toml::node& item : *array) {
      const std::optional<std::string_view> option =
          checkedText(item, "an option");
      if (!option) {
        whole = false;
        continue;
      }
      if (std::find(options.begin(), options.end(), *option) != options.end()) {
        fault(positionOf(item.source()),
              "the option " + quoted(*option) + " is given twice");
        whole = false;
        continue;
      }
      if (options.size() < kMostOptions) options.push_back(*option);
    }
    return whole;
  }

  // The kind `key` names, or a fault at it.
  std::optional<unsigned> kindAtKey(const toml::key& key,
                                    std::string_view table) {
    const std::optional<unsigned> kind = kindNamed(key.str());
    if (!kind) {
      fault(positionOf(key.source()), quoted(table) + " names " +
                                          quoted(key.str()) +
                                          ", which is not the id of a kind");
    }
    return kind;
  }

  // Each kind's answer, from the table `answers`, in the bank's kind order.
  // `answered` gets every kind the table names, whether or not its answer
  // has a fault.
  bool readAnswers(const toml::table& table, sourcePosition at,
                   const std::vector<std::string_view>& options,
                   std::vector<std::pair<unsigned, answer>>& answers,
                   std::vector<unsigned>& answered) {
    const toml::node* node = table.get("answers");
    if (node == nullptr) {
      fault(at, "this question has no 'answers'");
      return false;
    }
    const toml::table* given = node->as_table();
    if (given == nullptr) {
      fault(positionOf(node->source()),
            "'answers' must be a table: { Kind = \"option\", ... }");
      return false;
    }
    bool whole = true;
    for (auto&& [key, value] : *given) {
      const std::optional<unsigned> kind = kindAtKey(key, "answers");
      const std::optional<std::string_view> text =
          checkedText(value, "the answer of " + quoted(key.str()));
      if (!kind || !text) {
        whole = false;
        continue;
      }
      // Without readable options, the options' own faults say it all.
      if (!options.empty() &&
          std::find(options.begin(), options.end(), *text) == options.end()) {
        fault(positionOf(value.source()),
              "the answer " + quoted(*text) + " of " + quoted(key.str()) +
                  " is not one of the question's options");
        whole = false;
        continue;
      }
      answers.emplace_back(*kind, answerFor(*text));
    }
    for (auto&& [key, value] : *given) {
      if (const std::optional<unsigned> kind = kindNamed(key.str()))
        answered.push_back(*kind);
    }
    std::sort(answers.begin(), answers.end());
    return whole;
  }

  // The reasons of the table `because`, by kind; each for a kind that has
  // an answer to the question.
  bool readBecause(const toml::table& table,
                   const std::vector<unsigned>& answered,
                   std::map<unsigned, std::string_view>& because) {
    const toml::node* node = table.get("because");
    if (node == nullptr) return true;
    const toml::table* given = node->as_table();
    if (given == nullptr) {
      fault(positionOf(node->source()),
            "'because' must be a table: { Kind = \"reason\", ... }");
      return false;
    }
    bool whole = true;
    for (auto&& [key, value] : *given) {
      const std::optional<unsigned> kind = kindAtKey(key, "because");
      const std::optional<std::string_view> text =
          checkedText(value, "the reason of " + quoted(key.str()));
      if (!kind || !text) {
        whole = false;
        continue;
      }
      if (std::find(answered.begin(), answered.end(), *kind) ==
          answered.end()) {
        fault(positionOf(key.source()),
              "'because' gives a reason for " + quoted(key.str()) +
                  ", which has no answer to this question");
        whole = false;
        continue;
      }
      because.emplace(*kind, *text);
    }
    return whole;
  }

  loadedBank loaded_;
  std::vector<bankFault> faults_;
  std::map<std::string, std::string_view, std::less<>> kept_;
};

}  // namespace

bool validBankName(std::string_view name) {
  return !name.empty() && name.size() <= 40 &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
         });
}

bankReading parseBank(std::string_view text) {
  bankReading read = bankReader().read(text);
  if (read.loaded) read.loaded->text = std::string(text);
  return read;
}

bankReading readBankFile(const std::string& path) {
  bankReading refused;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    refused.faults.push_back({{}, std::strerror(errno)});
    return refused;
  }
  std::string text;
  char chunk[65536];
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(file.gcount()));
    if (text.size() > kLargestBankFile) {
      refused.faults.push_back(
          {{}, "larger than 1 MiB, the most a bank may be"});
      return refused;
    }
  }
  if (file.bad()) {
    refused.faults.push_back({{}, std::strerror(errno)});
    return refused;
  }
  return parseBank(text);
}

std::string describeFault(std::string_view file, const bankFault& fault) {
  std::string described = printable(file);
  if (fault.at.line > 0) {
    described += ':' + std::to_string(fault.at.line) + ':' +
                 std::to_string(fault.at.column);
  }
  return described + ": " + fault.what;
}

}  // namespace quorvel
