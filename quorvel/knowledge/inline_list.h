// A growable list that keeps its first N elements in place, inside the list
// object, and moves to the heap only beyond that. Copying a short list
// therefore allocates nothing, which keeps the quiz's by-value records cheap.

#ifndef QUORVEL_KNOWLEDGE_INLINE_LIST_H_
#define QUORVEL_KNOWLEDGE_INLINE_LIST_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <vector>

namespace quorvel {

// A value: copies share nothing. T must be cheap to default-construct and
// copy (answers, ids, characters).
template <typename T, std::size_t N>
class inlineList {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  inlineList() = default;
  inlineList(std::initializer_list<T> items)
      : inlineList(items.begin(), items.end()) {}
  template <typename It>
  inlineList(It first, It last) {
    for (; first != last; ++first) push_back(*first);
  }
  // The inline array is copied whole, which compiles to a few moves; only a
  // list that has moved to the heap copies its vector.
  inlineList(const inlineList& other) { *this = other; }
  inlineList& operator=(const inlineList& other) {
    if (other.onHeap_) {
      large_ = other.large_;
    } else {
      large_.clear();
      small_ = other.small_;
    }
    size_ = other.size_;
    onHeap_ = other.onHeap_;
    return *this;
  }

  void push_back(const T& x) {
    if (!onHeap_ && size_ < N) {
      small_[size_++] = x;
      return;
    }
    if (!onHeap_) {
      large_.assign(small_.begin(), small_.begin() + size_);
      onHeap_ = true;
    }
    large_.push_back(x);
    ++size_;
  }
  void pop_back() {
    if (onHeap_) large_.pop_back();
    --size_;
  }
  // Removes the element at `at`; those behind it move up and keep their order.
  // REQUIRES: begin() <= at < end().
  void erase(T* at) {
    std::copy(at + 1, end(), at);
    pop_back();
  }
  void clear() {
    large_.clear();
    onHeap_ = false;
    size_ = 0;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T* data() { return onHeap_ ? large_.data() : small_.data(); }
  const T* data() const { return onHeap_ ? large_.data() : small_.data(); }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }

  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  // Bounds-checked: throws std::out_of_range for i >= size().
  T& at(std::size_t i) { return (check(i), data()[i]); }
  const T& at(std::size_t i) const { return (check(i), data()[i]); }
  T& back() { return data()[size_ - 1]; }
  const T& back() const { return data()[size_ - 1]; }

  friend bool operator==(const inlineList& a, const inlineList& b) {
    return a.size_ == b.size_ && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator!=(const inlineList& a, const inlineList& b) {
    return !(a == b);
  }

 private:
  void check(std::size_t i) const {
    if (i >= size_) throw std::out_of_range("inlineList index out of range");
  }

  std::array<T, N> small_{};
  std::vector<T> large_;  // every element, once there are more than N
  std::size_t size_ = 0;
  bool onHeap_ = false;
};

}  // namespace quorvel

#endif  // QUORVEL_KNOWLEDGE_INLINE_LIST_H_
