#include "quorvel/knowledge/inline_list.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "quorvel/knowledge/text.h"

namespace quorvel {
namespace {

using smallList = inlineList<int, 3>;

smallList counting(int n) {
  smallList list;
  for (int i = 0; i < n; ++i) list.push_back(i);
  return list;
}

// Lengths on both sides of the inline capacity behave alike.
TEST(InlineListTest, GrowsPastItsInlineCapacity) {
  for (int n = 0; n <= 7; ++n) {
    const smallList list = counting(n);
    ASSERT_EQ(static_cast<std::size_t>(n), list.size());
    for (int i = 0; i < n; ++i) EXPECT_EQ(i, list[i]) << n;
    EXPECT_THROW(list.at(n), std::out_of_range) << n;
  }
}

TEST(InlineListTest, CopiesShareNothing) {
  for (int n : {2, 5}) {
    smallList original = counting(n);
    smallList copy = original;
    copy[0] = 99;
    copy.push_back(7);
    EXPECT_EQ(0, original[0]) << n;
    EXPECT_EQ(static_cast<std::size_t>(n), original.size()) << n;

    smallList assigned = counting(6);
    assigned = original;
    EXPECT_EQ(original, assigned) << n;
    assigned.pop_back();
    EXPECT_NE(original, assigned) << n;
  }
}

TEST(InlineListTest, EraseKeepsTheOrderBehind) {
  for (int n : {3, 6}) {
    smallList list = counting(n);
    list.erase(list.begin() + 1);
    ASSERT_EQ(static_cast<std::size_t>(n - 1), list.size());
    EXPECT_EQ(0, list[0]);
    for (int i = 1; i < n - 1; ++i) EXPECT_EQ(i + 1, list[i]) << n;
  }
}

TEST(InlineListTest, EqualityLooksAtLengthAndOrder) {
  EXPECT_EQ((smallList{1, 2}), (smallList{1, 2}));
  EXPECT_NE((smallList{1, 2}), (smallList{2, 1}));
  EXPECT_NE((smallList{1, 2}), (smallList{1, 2, 0}));
  EXPECT_EQ(counting(5), counting(5));
  EXPECT_EQ(smallList{}, counting(0));
  smallList cleared = counting(6);
  cleared.clear();
  EXPECT_EQ(smallList{}, cleared);
  cleared.push_back(4);
  EXPECT_EQ(smallList{4}, cleared);
}

TEST(TextTest, HoldsLongTextsAndComparesBytes) {
  const std::string longer(200, 'x');
  const text a(longer);
  EXPECT_EQ(longer, a.view());
  text b = a;
  b[199] = 'y';
  EXPECT_NE(a, b);
  EXPECT_EQ(text("Is:"), text(std::string("Is:")));
  EXPECT_NE(text("Is:"), text("is:"));
  EXPECT_NE(text("Is:"), text("Is: "));
  EXPECT_EQ(text(), text(""));
}

}  // namespace
}  // namespace quorvel
