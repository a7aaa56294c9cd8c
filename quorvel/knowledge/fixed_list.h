// A list with a fixed capacity, kept inside the list object. The quiz's lists
// all have a known bound (three options, three shown facts, a dozen ids in a
// profile), and a turn copies several of them; this keeps those copies deep
// without touching the heap.

#ifndef QUORVEL_KNOWLEDGE_FIXED_LIST_H_
#define QUORVEL_KNOWLEDGE_FIXED_LIST_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace quorvel {

// A value: copies share nothing. Holds at most N elements; appending past
// that throws std::length_error. T must be cheap to default-construct and
// copy (answers, ids).
template <typename T, std::size_t N>
class fixedList {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  fixedList() = default;
  fixedList(std::initializer_list<T> items) {
    for (const T& x : items) push_back(x);
  }

  // Throws std::length_error when the list already holds N elements.
  void push_back(const T& x) {
    if (size_ == N) {
      throw std::length_error("list of at most " + std::to_string(N) +
                              " elements is full");
    }
    items_[size_++] = x;
  }
  // REQUIRES: !empty().
  void pop_back() { --size_; }
  // Removes the element at `at`; those behind it move up and keep their order.
  // REQUIRES: begin() <= at < end().
  void erase(iterator at) {
    std::copy(at + 1, end(), at);
    --size_;
  }
  void clear() { size_ = 0; }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  iterator begin() { return items_.data(); }
  iterator end() { return items_.data() + size_; }
  const_iterator begin() const { return items_.data(); }
  const_iterator end() const { return items_.data() + size_; }

  // Both forms check the index, in every build: a read past size() would
  // find a stale or unset element inside the object, which no sanitizer
  // sees. Throws std::out_of_range for i >= size().
  T& operator[](std::size_t i) { return (check(i), items_[i]); }
  const T& operator[](std::size_t i) const { return (check(i), items_[i]); }
  T& at(std::size_t i) { return (*this)[i]; }
  const T& at(std::size_t i) const { return (*this)[i]; }
  // REQUIRES: !empty().
  const T& back() const { return items_[size_ - 1]; }

  bool contains(const T& x) const {
    return std::find(begin(), end(), x) != end();
  }

  // Equal when the same elements stand in the same order. Written out, since
  // the slots past size() must not take part.
  friend bool operator==(const fixedList& a, const fixedList& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  void check(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("list index out of range");
  }

  std::array<T, N> items_{};
  std::size_t size_ = 0;
};

}  // namespace quorvel

#endif  // QUORVEL_KNOWLEDGE_FIXED_LIST_H_
