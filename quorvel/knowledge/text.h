// The byte strings of a question: its label and its sentence. Kept in an
// inline list so that copying a question copies its texts without
// allocating.

#ifndef QUORVEL_KNOWLEDGE_TEXT_H_
#define QUORVEL_KNOWLEDGE_TEXT_H_

#include <ostream>
#include <string>
#include <string_view>

#include "quorvel/knowledge/inline_list.h"

namespace quorvel {

// A byte string with value semantics. Texts up to 64 bytes live in place;
// longer ones on the heap.
class text {
 public:
  text() = default;
  text(const char* s) : text(std::string_view(s)) {}
  text(std::string_view s) : chars_(s.begin(), s.end()) {}
  text(const std::string& s) : text(std::string_view(s)) {}

  std::string_view view() const { return {chars_.data(), chars_.size()}; }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  std::size_t size() const { return chars_.size(); }
  bool empty() const { return chars_.empty(); }

  char& operator[](std::size_t i) { return chars_[i]; }
  char operator[](std::size_t i) const { return chars_[i]; }
  text& operator+=(std::string_view more) {
    for (char c : more) chars_.push_back(c);
    return *this;
  }
  void pop_back() { chars_.pop_back(); }
  void clear() { chars_.clear(); }

  // Exact content, byte for byte.
  friend bool operator==(const text& a, const text& b) {
    return a.chars_ == b.chars_;
  }
  friend bool operator!=(const text& a, const text& b) { return !(a == b); }
  friend std::ostream& operator<<(std::ostream& out, const text& t) {
    return out << t.view();
  }

 private:
  inlineList<char, 64> chars_;
};

}  // namespace quorvel

#endif  // QUORVEL_KNOWLEDGE_TEXT_H_
