#include "quorvel/console/progress.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "quorvel/cli/cli.h"
#include "quorvel/figures/catalogue.h"
#include "quorvel/figures/need.h"
#include "quorvel/figures/wording.h"
#include "quorvel/knowledge/text.h"

namespace quorvel {

namespace {

// A text from the record as a line may hold it: quoted when it could
// steer a terminal.
std::string shown(std::string_view text) { return printable(text); }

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
  std::string out = wrapped(
      "Progress of " + shownName(student) + ": " +
          plural(static_cast<long long>(listed.size()), "session", "sessions"),
      "", "  ");
  if (listed.empty()) return out;
  out +=
      "\nSessions\n  started                    bank        mode      turns"
      "  fair score\n";
  for (const sessionFigures* session : listed) {
    out += "  " + localTime(session->startedAt) + "  " +
           padRight(shown(catalogue.label(session->bank)), 10) + "  " +
           padRight(shown(session->mode), 8) + "  " +
           padLeft(std::to_string(session->attempts), 5) + "  " +
           padLeft(percentCorrect(session->settledCorrect,
                                  session->settledAttempts),
                   10) +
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
    std::string line = shown(is);
    if (catalogue.several())
      line = "[" + shown(catalogue.label(trend->bank)) + "] " + shown(is);
    std::string figures;
    if (trend->earlier == 0) {
      figures = percentCorrect(trend->recentCorrect, trend->recent) +
                "  (no earlier sessions)";
    } else {
      const int direction =
          trendDirection(trend->recentCorrect, trend->recent,
                         trend->earlierCorrect, trend->earlier);
      figures = percentCorrect(trend->earlierCorrect, trend->earlier) + " -> " +
                percentCorrect(trend->recentCorrect, trend->recent) + "  " +
                (direction > 0   ? "\u2191 rising"
                 : direction < 0 ? "\u2193 falling"
                                 : "\u2192 level");
    }
    out += wrapped(line, "  ", "    ");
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
  out += "\n" + wrapped("Weakest: " + ids + ". Practise them with:", "", "  ");
  // A command too wide for one line goes on two, joined as a shell joins
  // them, so that it can be copied whole.
  const std::string command = "  quorvel --bank " +
                              shown(catalogue.label(bankOfWeakest)) +
                              " --adaptive --record " + quoted(record);
  const std::string kinds = "--kinds " + ids;
  if (terminalColumns(command) + 1 + kinds.size() <= kLineWidth) {
    out += command + " " + kinds + '\n';
  } else {
    out += command + " \\\n      " + kinds + '\n';
  }
  return out;
}

}  // namespace quorvel
