#include <gtest/gtest.h>

#include "quorvel/record/record.h"

namespace quorvel {
namespace {

TEST(LocationTest, ServersAreNamedByTheirUriWithoutItsQuery) {
  const struct {
    std::string_view location;
    bool server;
    std::string_view shown;
  } kCases[] = {
      {"class.db", false, "class.db"},
      {"what?.db", false, "what?.db"},
      {"postgresql.db", false, "postgresql.db"},
      {"postgresql:/x", false, "postgresql:/x"},
      {"postgresql://alice@db/quorvel", true, "postgresql://alice@db/quorvel"},
      {"postgres://alice@/quorvel?host=/run/pg&sslmode=require", true,
       "postgres://alice@/quorvel"},
      {"postgresql://?service=school", true, "postgresql://"},
  };
  for (const auto& row : kCases) {
    EXPECT_EQ(row.server, isServerLocation(row.location)) << row.location;
    EXPECT_EQ(row.shown, shownLocation(row.location)) << row.location;
  }
}

TEST(LocationTest, APasswordInAUriIsMisuse) {
  const std::string refusal =
      "give the password in ~/.pgpass or PGPASSFILE, not on the command line";
  const struct {
    const char* location;
    bool refused;
  } kCases[] = {
      {"class.db", false},
      {"alice:secret@x.db", false},  // a file name, whatever it holds
      {"postgresql://alice@/quorvel?host=/tmp", false},
      {"postgresql://alice:secret@/quorvel", true},
      {"postgres://alice:@/quorvel", false},  // an empty password is none
      {"postgresql:///quorvel?user=alice&password=secret", true},
      {"postgresql:///quorvel?%70assword=secret", true},
  };
  for (const auto& row : kCases) {
    const std::optional<std::string> complaint = locationMisuse(row.location);
    EXPECT_EQ(row.refused, complaint.has_value()) << row.location;
    if (complaint) {
      EXPECT_EQ(refusal, *complaint) << row.location;
    }
  }
}

}  // namespace
}  // namespace quorvel
