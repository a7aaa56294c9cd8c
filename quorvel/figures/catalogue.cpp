#include "quorvel/figures/catalogue.h"

#include <algorithm>
#include <tuple>

#include "quorvel/bank/bank_file.h"
#include "quorvel/knowledge/content.h"

namespace quorvel {

bankCatalogue::bankCatalogue(const recordFigures& figures) {
  // The classic bank is compiled in, so that figures that name it without
  // holding it still read.
  std::vector<storedBank> stored = figures.banks;
  const bool namesClassic = std::any_of(
      figures.items.begin(), figures.items.end(), [](const itemFigures& item) {
        return item.bank == classicBank().sha256;
      });
  if (namesClassic &&
      std::none_of(stored.begin(), stored.end(), [](const storedBank& b) {
        return b.sha256 == classicBank().sha256;
      }))
    stored.push_back(classicBank());
  for (const storedBank& held : stored) {
    entry& added = banks_.emplace_back();
    added.sha256 = held.sha256;
    added.name = held.name;
    // The built-in content is the classic bank: no need to read it again.
    if (held.sha256 == classicBank().sha256) {
      added.content = &builtInBank();
      continue;
    }
    bankReading read = parseBank(held.text);
    if (read.loaded) {
      added.owned = std::make_unique<bank>(std::move(read.loaded->content));
      added.content = added.owned.get();
    }
  }
  std::sort(banks_.begin(), banks_.end(), [](const entry& a, const entry& b) {
    return std::tie(a.name, a.sha256) < std::tie(b.name, b.sha256);
  });
}

const bankCatalogue::entry* bankCatalogue::find(std::string_view sha256) const {
  for (const entry& e : banks_) {
    if (e.sha256 == sha256) return &e;
  }
  return nullptr;
}

const bank* bankCatalogue::content(std::string_view sha256) const {
  const entry* e = find(sha256);
  return e != nullptr ? e->content : nullptr;
}

std::size_t bankCatalogue::order(std::string_view sha256) const {
  for (std::size_t at = 0; at < banks_.size(); ++at) {
    if (banks_[at].sha256 == sha256) return at;
  }
  return banks_.size();
}

std::string bankCatalogue::label(std::string_view sha256) const {
  const entry* e = find(sha256);
  if (e == nullptr) return std::string(sha256.substr(0, 8));
  const bool shared =
      std::count_if(banks_.begin(), banks_.end(), [&](const entry& other) {
        return other.name == e->name;
      }) > 1;
  return shared ? e->name + " " + e->sha256.substr(0, 8) : e->name;
}

std::optional<std::string> bankCatalogue::findFault(
    const recordFigures& figures) const {
  for (const entry& e : banks_) {
    if (e.content == nullptr) return "the bank " + e.name + " does not read";
  }
  for (const itemFigures& item : figures.items) {
    const bank* content = this->content(item.bank);
    const bool known =
        content != nullptr && item.questionId < content->questions.size() &&
        std::any_of(
            content->kinds.begin(), content->kinds.end(),
            [&](const bankKind& kind) { return kind.id == item.substance; });
    if (!known) return "a kind or a question that its bank does not have";
  }
  return std::nullopt;
}

std::string bankCatalogue::prefix(const itemFigures& item) const {
  return several() ? "[" + label(item.bank) + "] " : "";
}

std::size_t bankCatalogue::kindPlace(const itemFigures& item) const {
  const bank& content = *this->content(item.bank);
  return static_cast<std::size_t>(
      std::find_if(content.kinds.begin(), content.kinds.end(),
                   [&](const bankKind& k) { return k.id == item.substance; }) -
      content.kinds.begin());
}

std::string bankCatalogue::kindName(const itemFigures& item,
                                    bool labelled) const {
  const bank& content = *this->content(item.bank);
  return (labelled ? prefix(item) : "") +
         std::string(content.kinds.at(kindPlace(item)).is);
}

std::string bankCatalogue::questionName(const itemFigures& item) const {
  const bank& content = *this->content(item.bank);
  return prefix(item) +
         textWithOptions(content, content.questions.at(item.questionId));
}

std::string bankCatalogue::itemName(const itemFigures& item) const {
  const bank& content = *this->content(item.bank);
  return kindName(item) + " \u00b7 " +
         textWithOptions(content, content.questions.at(item.questionId));
}

std::size_t bankCatalogue::optionCount(const itemFigures& item) const {
  return content(item.bank)->questions.at(item.questionId).options.size();
}

}  // namespace quorvel
