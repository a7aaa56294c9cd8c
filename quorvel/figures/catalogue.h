// The banks of the records a report reads, read back from the texts the
// records keep: what names the kinds and questions of each item, and what
// a question offers, however old the record.

#ifndef QUORVEL_FIGURES_CATALOGUE_H_
#define QUORVEL_FIGURES_CATALOGUE_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorvel/figures/figures.h"
#include "quorvel/knowledge/bank.h"

namespace quorvel {

class bankCatalogue {
 public:
  // The banks of `figures`. A bank whose text does not read as a bank has
  // no content (content() gives null), and findFault names it.
  explicit bankCatalogue(const recordFigures& figures);
  bankCatalogue(const bankCatalogue&) = delete;
  bankCatalogue& operator=(const bankCatalogue&) = delete;

  // The bank whose SHA-256 is `sha256`, or null.
  const bank* content(std::string_view sha256) const;

  // Its place in the order the report lists banks in: by name, then by
  // SHA-256.
  std::size_t order(std::string_view sha256) const;

  // What the report calls it: its name, followed by the first 8 hex digits
  // of its SHA-256 when another bank of the report has the same name.
  std::string label(std::string_view sha256) const;

  // Whether the report covers more than one bank, so that each name says
  // which bank it is of.
  bool several() const { return banks_.size() > 1; }

  // Why `figures` cannot be reported: a bank that does not read, or an item
  // whose kind or question its bank does not have; nullopt when every item
  // names what its bank holds.
  std::optional<std::string> findFault(const recordFigures& figures) const;

  // The item's kind in words ("a metal"), its question with its options,
  // and both: "a metal · Is it ...? (malleable / brittle)". With several
  // banks, each begins with the bank's label in brackets, unless `labelled`
  // is false (a table with a column of its own for it). REQUIRES: the
  // item's bank and the kind and question named are in the catalogue
  // (findFault finds none).
  std::string kindName(const itemFigures& item, bool labelled = true) const;
  std::string questionName(const itemFigures& item) const;
  std::string itemName(const itemFigures& item) const;

  // The place of the item's kind in its bank's order of kinds.
  // REQUIRES: as above.
  std::size_t kindPlace(const itemFigures& item) const;

  // The number of options of the item's question. REQUIRES: as above.
  std::size_t optionCount(const itemFigures& item) const;

 private:
  struct entry {
    std::string sha256;
    std::string name;
    const bank* content = nullptr;
    std::unique_ptr<bank> owned;  // a bank read from its text
  };
  const entry* find(std::string_view sha256) const;
  std::string prefix(const itemFigures& item) const;

  std::vector<entry> banks_;  // in report order
};

}  // namespace quorvel

#endif  // QUORVEL_FIGURES_CATALOGUE_H_
