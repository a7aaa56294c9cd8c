#include "quorvel/figures/wording.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <ctime>

namespace quorvel {
namespace {

TEST(LocalTimeTest, WritesTheOffsetOfTheZoneInForce) {
  const struct {
    const char* zone;
    std::time_t when;
    const char* text;
  } kCases[] = {
      {"UTC0", 1773050400, "2026-03-09T10:00:00+00:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1773050400, "2026-03-09T11:00:00+01:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1784000000, "2026-07-14T05:33:20+02:00"},
      {"NST3:30", 1773050400, "2026-03-09T06:30:00-03:30"},
  };
  for (const auto& row : kCases) {
    setenv("TZ", row.zone, 1);
    tzset();
    EXPECT_EQ(row.text, localTime(row.when)) << row.zone;
  }
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace quorvel
