#include "quorvel/knowledge/fixed_list.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quorvel {
namespace {

using smallList = fixedList<int, 3>;

TEST(FixedListTest, HoldsUpToItsCapacityAndRefusesMore) {
  smallList list;
  for (int i = 0; i < 3; ++i) list.push_back(i);
  EXPECT_EQ((smallList{0, 1, 2}), list);
  EXPECT_THROW(list.push_back(3), std::length_error);
  EXPECT_EQ((smallList{0, 1, 2}), list);  // unchanged by the refusal
  EXPECT_THROW((smallList{0, 1, 2, 3}), std::length_error);
  EXPECT_EQ(2, list.at(2));
  EXPECT_THROW(list.at(3), std::out_of_range);
  list.pop_back();
  // Both forms check the index: the slot past the size is still there,
  // holding 2, and must not be read.
  EXPECT_THROW(list.at(2), std::out_of_range);
  EXPECT_THROW(list[2], std::out_of_range);
  const smallList& constant = list;
  EXPECT_THROW(constant[2], std::out_of_range);
}

TEST(FixedListTest, CopiesShareNothing) {
  smallList original{4, 5};
  smallList copy = original;
  copy[0] = 9;
  copy.push_back(7);
  EXPECT_EQ((smallList{4, 5}), original);

  smallList assigned{1, 2, 3};
  assigned = original;
  EXPECT_EQ(original, assigned);
  assigned.clear();
  EXPECT_EQ(2u, original.size());
}

TEST(FixedListTest, EraseKeepsTheOrderBehind) {
  smallList list{0, 1, 2};
  list.erase(list.begin() + 1);
  EXPECT_EQ((smallList{0, 2}), list);
  list.erase(list.begin() + 1);
  EXPECT_EQ((smallList{0}), list);
}

TEST(FixedListTest, EqualityLooksAtLengthAndOrder) {
  EXPECT_EQ((smallList{1, 2}), (smallList{1, 2}));
  EXPECT_NE((smallList{1, 2}), (smallList{2, 1}));
  // Elements past the size do not take part.
  smallList shortened{1, 2, 0};
  shortened.pop_back();
  EXPECT_EQ((smallList{1, 2}), shortened);
  EXPECT_NE((smallList{1, 2}), (smallList{1, 2, 0}));
  EXPECT_EQ(smallList{}, smallList{});
}

}  // namespace
}  // namespace quorvel
