// Small pieces of wording that the text report, the CSV tables and the HTML
// page share: numbers as text, shares as percentages, and what a row of
// figures is called. Internal to tools/report.

#ifndef QUORVEL_TOOLS_REPORT_WORDING_H_
#define QUORVEL_TOOLS_REPORT_WORDING_H_

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "quorvel/cli/cli.h"
#include "quorvel/knowledge/text.h"

namespace quorvel {

// printf-style formatting into a string.
template <typename... Values>
std::string format(const char* pattern, Values... values) {
  char text[128];
  const int length = std::snprintf(text, sizeof text, pattern, values...);
  return std::string(text, static_cast<std::size_t>(
                               std::clamp(length, 0, int{sizeof text} - 1)));
}

// 0.3 as "30.0%".
inline std::string percent(double share) {
  return format("%.1f%%", 100 * share);
}

// The share of correct attempts as a percentage, or "-" without attempts.
inline std::string percentCorrect(long long correct, long long attempts) {
  return attempts == 0 ? "-"
                       : percent(static_cast<double>(correct) /
                                 static_cast<double>(attempts));
}

// A discrimination with 1 decimal, or "-" when there is none.
inline std::string discriminationText(std::optional<double> value) {
  return value ? format("%.1f", *value) : "-";
}

// What every output says of a student's name: the name, quoted when it
// could steer a terminal or could not be a student's name (a server role
// with a space at its end), so that it is seen for what it is.
inline std::string shownName(std::string_view name) {
  return validStudentName(name) ? std::string(name) : quoted(name);
}

// "1 item", "2 items".
inline std::string plural(long long count, std::string_view one,
                          std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace quorvel

#endif  // QUORVEL_TOOLS_REPORT_WORDING_H_
