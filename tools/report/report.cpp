#include "tools/report/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <set>
#include <utility>

#include "quorvel/cli/cli.h"
#include "quorvel/knowledge/content.h"
#include "quorvel/knowledge/text.h"

namespace quorvel {

namespace {

constexpr double kZ = 1.959964;  // the normal quantile of 0.975
constexpr int kBarWidth = 10;

// printf-style formatting into a string.
template <typename... Values>
std::string format(const char* pattern, Values... values) {
  char text[128];
  const int length = std::snprintf(text, sizeof text, pattern, values...);
  return std::string(text, static_cast<std::size_t>(
                               std::clamp(length, 0, int{sizeof text} - 1)));
}

std::string percent(double share) { return format("%.1f%%", 100 * share); }

// The share of correct attempts as a percentage, or "-" without attempts.
std::string percentCorrect(long long correct, long long attempts) {
  return attempts == 0 ? "-"
                       : percent(static_cast<double>(correct) /
                                 static_cast<double>(attempts));
}

// One '#' per tenth of the share, rounded: "[###.......]" for 0.3.
std::string bar(double share) {
  const long filled =
      std::clamp(std::lround(share * kBarWidth), 0L, long{kBarWidth});
  return "[" + std::string(static_cast<std::size_t>(filled), '#') +
         std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "]";
}

std::string padRight(std::string_view text, std::size_t width) {
  const std::size_t characters = characterCount(text);
  return std::string(text) +
         std::string(width > characters ? width - characters : 0, ' ');
}

std::string padLeft(std::string_view text, std::size_t width) {
  const std::size_t characters = characterCount(text);
  return std::string(width > characters ? width - characters : 0, ' ') +
         std::string(text);
}

std::string plural(long long count, std::string_view one,
                   std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

void writeStudents(const recordFigures& figures, std::ostream& out) {
  out << "Students\n";
  if (figures.students.empty()) {
    out << "  no session\n";
    return;
  }
  std::size_t nameWidth = characterCount("name");
  for (const studentFigures& row : figures.students) {
    nameWidth = std::max(nameWidth, characterCount(row.student));
  }
  out << "  " << padRight("name", nameWidth)
      << "  sessions  attempts  correct  last active\n";
  for (const studentFigures& row : figures.students) {
    out << "  " << padRight(row.student, nameWidth) << "  "
        << padLeft(std::to_string(row.sessions), 8) << "  "
        << padLeft(std::to_string(row.attempts), 8) << "  "
        << padLeft(percentCorrect(row.correct, row.attempts), 7) << "  "
        << row.lastActive << '\n';
  }
}

void writeItems(const recordFigures& figures, std::ostream& out) {
  const std::vector<rankedItem> ranked = rankItems(figures);
  const auto belowChance = std::count_if(
      ranked.begin(), ranked.end(),
      [](const rankedItem& item) { return item.atOrBelowChance; });
  const auto unsettled = std::count_if(
      ranked.begin(), ranked.end(),
      [](const rankedItem& item) { return item.mostlyUnsettled; });
  out << "Items, hardest first: " << plural(belowChance, "item", "items")
      << " at or below chance, " << plural(unsettled, "item", "items")
      << " mostly unsettled\n";
  if (ranked.empty()) {
    out << "  no attempt\n";
    return;
  }
  out << "    facility               95% interval  chance  attempts"
         "  unsettled\n";
  for (const rankedItem& item : ranked) {
    out << "  " << itemName(item.figures.profile, item.figures.questionId)
        << '\n'
        << "    " << padLeft(percent(item.facility), 8) << " "
        << bar(item.facility) << "  "
        << padLeft(format("%.1f-%.1f%%", 100 * item.interval.low,
                          100 * item.interval.high),
                   12)
        << "  " << padLeft(percent(item.chance), 6) << "  "
        << padLeft(std::to_string(item.figures.attempts), 8) << "  "
        << padLeft(percent(item.unsettled), 9) << '\n';
    if (item.atOrBelowChance) {
      out << "    ! facility interval at or below chance\n";
    }
    if (item.mostlyUnsettled) out << "    ! most attempts unsettled\n";
  }
}

// What the report says of one item.
rankedItem derive(const itemFigures& item) {
  rankedItem r;
  r.figures = item;
  const double attempts = static_cast<double>(item.attempts);
  r.facility = static_cast<double>(item.correct) / attempts;
  r.interval = wilsonInterval(item.correct, item.attempts);
  r.chance = 1.0 / static_cast<double>(
                       questionBank.at(item.questionId).options.size());
  r.unsettled = static_cast<double>(item.unsettled) / attempts;
  r.atOrBelowChance = r.interval.high <= r.chance;
  r.mostlyUnsettled = 2 * item.unsettled > item.attempts;
  return r;
}

}  // namespace

shareInterval wilsonInterval(long long correct, long long attempts) {
  const double n = static_cast<double>(attempts);
  const double p = static_cast<double>(correct) / n;
  const double z2 = kZ * kZ;
  const double denominator = 1 + z2 / n;
  const double centre = (p + z2 / (2 * n)) / denominator;
  const double half =
      kZ * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n)) / denominator;
  // Rounding can carry a bound a hair past 0 or 1, and -0.0000 would show.
  return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

std::vector<rankedItem> rankItems(const recordFigures& figures) {
  std::vector<rankedItem> ranked;
  for (const itemFigures& item : figures.items) ranked.push_back(derive(item));
  std::stable_sort(
      ranked.begin(), ranked.end(),
      [](const rankedItem& a, const rankedItem& b) {
        // Facilities compared exactly: ka/na < kb/nb as ka*nb < kb*na.
        const long long left = a.figures.correct * b.figures.attempts;
        const long long right = b.figures.correct * a.figures.attempts;
        if (left != right) return left < right;
        return a.figures.attempts > b.figures.attempts;
      });
  return ranked;
}

std::string itemName(unsigned profile, unsigned questionId) {
  return std::string(kProfiles.at(profile).kind) + " \u00b7 " +
         textWithOptions(questionBank.at(questionId));
}

void writeReport(const recordFigures& figures, const reportScope& scope,
                 std::ostream& out) {
  out << "Quorvel report: "
      << plural(static_cast<long long>(scope.records), "record", "records");
  if (scope.student) out << ", student " << *scope.student;
  out << "\n\n";
  out << "Totals: "
      << plural(static_cast<long long>(figures.students.size()), "student",
                "students")
      << ", " << plural(figures.sessions, "session", "sessions") << ", "
      << plural(figures.attempts, "attempt", "attempts") << ", "
      << percentCorrect(figures.correct, figures.attempts) << " correct\n";
  if (scope.repeatedSessions == 1) {
    out << "1 session was found in more than one file and is counted once.\n";
  } else if (scope.repeatedSessions > 1) {
    out << scope.repeatedSessions
        << " sessions were found in more than one file and are counted "
           "once.\n";
  }
  out << '\n';
  writeStudents(figures, out);
  out << '\n';
  writeItems(figures, out);
}

void writeCsv(const recordFigures& figures, std::ostream& out) {
  out << csvRecord({"substance", "question_id", "question", "options",
                    "attempts", "correct", "facility", "facility_low",
                    "facility_high", "chance", "unsettled"});
  const auto share = [](double value) { return format("%.4f", value); };
  // figures.items is ordered by profile and question id.
  for (const itemFigures& figuresOfItem : figures.items) {
    const rankedItem item = derive(figuresOfItem);
    const question& asked = questionBank.at(item.figures.questionId);
    out << csvRecord(
        {kProfiles.at(item.figures.profile).name,
         std::to_string(item.figures.questionId), asked.text,
         joinedOptions(asked), std::to_string(item.figures.attempts),
         std::to_string(item.figures.correct), share(item.facility),
         share(item.interval.low), share(item.interval.high),
         share(item.chance), share(item.unsettled)});
  }
}

bool gatherFigures(const std::vector<std::string>& paths,
                   const std::optional<std::string>& student,
                   recordFigures& figures, std::size_t& records,
                   std::size_t& repeatedSessions, std::string& refused,
                   std::string& reason,
                   const std::function<void(const std::string& path)>& onBusy) {
  figures = recordFigures{};
  records = 0;
  repeatedSessions = 0;
  countedSessions sessions;
  std::set<std::string> seen;
  for (const std::string& path : paths) {
    const std::unique_ptr<recordReader> reader =
        openRecordReader(path, reason, [&] {
          if (onBusy) onBusy(path);
        });
    recordFigures one;
    if (reader != nullptr && !seen.insert(reader->identity()).second) continue;
    if (reader == nullptr ||
        !reader->readFigures(student, sessions, one, reason)) {
      refused = path;
      figures = recordFigures{};
      records = 0;
      return false;
    }
    addFigures(figures, one);
    ++records;
  }
  repeatedSessions = sessions.repeated.size();
  return true;
}

}  // namespace quorvel
