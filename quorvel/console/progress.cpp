#include "quorvel/console/progress.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "quorvel/cli/cli.h"
#include "quorvel/figures/catalogue.h"
#include "quorvel/knowledge/text.h"

namespace quorvel {

namespace {

std::string percentOf(long long part, long long whole) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%",
                100.0 * static_cast<double>(part) / static_cast<double>(whole));
  return text;
}

std::string padded(std::string text, std::size_t width, bool left) {
  const std::size_t columns = terminalColumns(text);
  if (columns >= width) return text;
  const std::string pad(width - columns, ' ');
  return left ? pad + text : text + pad;
}

// "2026-12-16T16:19:31+01:00", as the report writes times.
std::string localTimeOf(std::time_t when) {
  std::tm parts{};
  if (localtime_r(&when, &parts) == nullptr) return "";
  char text[40];
  const std::size_t length =
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  const long offset = parts.tm_gmtoff / 60;
  const long magnitude = offset < 0 ? -offset : offset;
  char zone[32];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+',
                magnitude / 60, magnitude % 60);
  return std::string(text, length) + zone;
}

// A text from the record as a line may hold it: quoted when it could
// steer a terminal.
std::string shown(std::string_view text) { return printable(text); }

// Breaks `text` at spaces into lines of at most 80 columns, the later ones
// indented by `indent` spaces; the spaces `text` begins with stay.
std::string wrapped(const std::string& text, std::size_t indent) {
  const std::size_t lead = std::min(text.find_first_not_of(' '), text.size());
  std::string out, line = text.substr(0, lead);
  bool first = true;
  std::size_t start = lead;
  while (start <= text.size()) {
    std::size_t space = text.find(' ', start);
    if (space == std::string::npos) space = text.size();
    const std::string word = text.substr(start, space - start);
    if (!first && terminalColumns(line) + 1 + terminalColumns(word) > 80) {
      out += line + '\n';
      line = std::string(indent, ' ') + word;
    } else {
      line += (first ? "" : " ") + word;
    }
    first = false;
    start = space + 1;
  }
  return out + line + '\n';
}

}  // namespace

std::string progressText(const figureBuilder& builder,
                         const std::string& student,
                         const std::string& record) {
  const recordFigures figures = builder.figures();
  const bankCatalogue catalogue(figures);
  // The student's sessions, by start: settled attempts and correct ones,
  // attempts, and per kind of its bank.
  struct sessionCounts {
    const sessionRow* row = nullptr;
    long long turns = 0, settled = 0, correct = 0;
    std::map<std::string, std::pair<long long, long long>> kinds;
  };
  std::map<const sessionRow*, sessionCounts> bySession;
  builder.forEachAttempt([&](const markedAttempt& a) {
    if (a.session->student != student) return;
    sessionCounts& counts = bySession[a.session];
    counts.row = a.session;
    counts.turns += 1;
    if (!a.settled) return;
    counts.settled += 1;
    counts.correct += a.correct;
    auto& kind = counts.kinds[std::string(a.substance)];
    kind.first += 1;
    kind.second += a.correct;
  });
  std::vector<sessionCounts> sessions;
  sessions.reserve(bySession.size());
  for (auto& [row, counts] : bySession) sessions.push_back(counts);
  std::stable_sort(sessions.begin(), sessions.end(),
                   [](const sessionCounts& a, const sessionCounts& b) {
                     return a.row->startedAt < b.row->startedAt;
                   });
  // Every session of the student's, those without an attempt too.
  std::vector<const sessionFigures*> listed;
  for (const sessionFigures& session : figures.sessionList)
    if (session.student == student) listed.push_back(&session);
  std::string out = wrapped("Progress of " + shown(student) + ": " +
                                std::to_string(listed.size()) +
                                (listed.size() == 1 ? " session" : " sessions"),
                            2);
  if (listed.empty()) return out;
  out +=
      "\nSessions\n  started                    bank        mode      turns"
      "  fair score\n";
  for (const sessionFigures* session : listed) {
    out += "  " + localTimeOf(session->startedAt) + "  " +
           padded(shown(catalogue.label(session->bank)), 10, false) + "  " +
           padded(shown(session->mode), 8, false) + "  " +
           padded(std::to_string(session->attempts), 5, true) + "  " +
           padded(session->settledAttempts == 0
                      ? "-"
                      : percentOf(session->settledCorrect,
                                  session->settledAttempts),
                  10, true) +
           '\n';
  }
  // Each kind: the last three sessions that settled it against those
  // before, per bank.
  struct kindTrend {
    std::string bank, kind;
    long long recent = 0, recentCorrect = 0, earlier = 0, earlierCorrect = 0;
  };
  std::map<std::pair<std::string, std::string>, kindTrend> trends;
  std::map<std::pair<std::string, std::string>, int> seen;
  for (auto session = sessions.rbegin(); session != sessions.rend();
       ++session) {
    for (const auto& [kind, counts] : session->kinds) {
      const std::pair key(session->row->bank, kind);
      kindTrend& trend = trends[key];
      trend.bank = session->row->bank;
      trend.kind = kind;
      if (seen[key]++ < 3) {
        trend.recent += counts.first;
        trend.recentCorrect += counts.second;
      } else {
        trend.earlier += counts.first;
        trend.earlierCorrect += counts.second;
      }
    }
  }
  if (trends.empty()) return out;
  out +=
      "\nKinds of substance: fair score of the last three sessions against "
      "those before\n";
  std::vector<const kindTrend*> order;
  order.reserve(trends.size());
  for (const auto& [key, trend] : trends) order.push_back(&trend);
  const auto recentScore = [](const kindTrend* t) {
    return static_cast<double>(t->recentCorrect) /
           static_cast<double>(t->recent);
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](const kindTrend* a, const kindTrend* b) {
                     return recentScore(a) < recentScore(b);
                   });
  for (const kindTrend* trend : order) {
    const bank* content = catalogue.content(trend->bank);
    std::string is = trend->kind;
    if (content != nullptr) {
      for (const bankKind& kind : content->kinds)
        if (kind.id == trend->kind) is = std::string(kind.is);
    }
    std::string line = "  " + shown(is);
    if (catalogue.several())
      line = "  [" + shown(catalogue.label(trend->bank)) + "] " + shown(is);
    std::string figures;
    if (trend->earlier == 0) {
      figures = percentOf(trend->recentCorrect, trend->recent) +
                "  (no earlier sessions)";
    } else {
      // A change of 5 points or more is a rise or a fall, as in the report.
      const long long b = trend->recent, d = trend->earlier;
      const long long change =
          20 * (trend->recentCorrect * d - trend->earlierCorrect * b);
      figures = percentOf(trend->earlierCorrect, trend->earlier) + " -> " +
                percentOf(trend->recentCorrect, trend->recent) + "  " +
                (change >= b * d    ? "\u2191 rising"
                 : change <= -b * d ? "\u2193 falling"
                                    : "\u2192 level");
    }
    out += wrapped(line, 4);
    out += "      " + figures + '\n';
  }
  // The two weakest kinds of the weakest kind's bank, and how to practise
  // them.
  const std::string& bankOfWeakest = order.front()->bank;
  std::vector<const kindTrend*> weakest;
  for (const kindTrend* trend : order) {
    if (trend->bank == bankOfWeakest && weakest.size() < 2)
      weakest.push_back(trend);
  }
  std::string ids;
  for (const kindTrend* trend : weakest)
    ids += (ids.empty() ? "" : ",") + trend->kind;
  out += "\n" + wrapped("Weakest: " + ids + ". Practise them with:", 2);
  // A command too wide for one line goes on two, joined as a shell joins
  // them, so that it can be copied whole.
  const std::string command = "  quorvel --bank " +
                              shown(catalogue.label(bankOfWeakest)) +
                              " --adaptive --record " + quoted(record);
  const std::string kinds = "--kinds " + ids;
  if (terminalColumns(command) + 1 + kinds.size() <= 80) {
    out += command + " " + kinds + '\n';
  } else {
    out += command + " \\\n      " + kinds + '\n';
  }
  return out;
}

}  // namespace quorvel
