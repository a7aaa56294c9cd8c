// Microbenchmarks of a turn: grab on each profile, and one whole turn
// (compose, write, grade) written to a stream that discards everything.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string>

#include "quorvel/bank/shelf.h"
#include "quorvel/console/quiz.h"
#include "quorvel/knowledge/content.h"
#include "quorvel/turn/turn.h"

namespace {

using namespace quorvel;

class nullBuf : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void BM_Grab(benchmark::State& state) {
  const bank& classic = builtInBank();
  std::srand(1);
  turn t;
  t.content = &classic;
  t.kind = static_cast<unsigned>(state.range(0));
  t.profile = t.drawn().profile;
  for (auto _ : state) {
    benchmark::DoNotOptimize(grab(t, randDraw));
  }
  state.SetLabel(std::string(t.drawn().id));
}
BENCHMARK(BM_Grab)->DenseRange(0, 5);

void BM_WholeTurn(benchmark::State& state) {
  const bank& classic = builtInBank();
  std::srand(1);
  nullBuf discard;
  std::ostream out(&discard);
  std::string pending;
  turn t;
  for (auto _ : state) {
    composeTurn(t, classic, randDraw);
    writeTurn(t, pending);
    out.write(pending.data(), static_cast<std::streamsize>(pending.size()));
    out.flush();
    pending.clear();
    writeVerdict(t, 1, pending);
  }
}
BENCHMARK(BM_WholeTurn);

// Reading and proving the shipped bonding bank, as a run with --bank does
// before its banner.
void BM_LoadAndProveBonding(benchmark::State& state) {
  const std::string path =
      std::string(QUORVEL_SOURCE_DIR) + "/banks/bonding.toml";
  for (auto _ : state) {
    provenBank proven = loadBank(path);
    if (!proven.loaded) state.SkipWithError("the bonding bank is refused");
    benchmark::DoNotOptimize(proven);
  }
  state.SetLabel("banks/bonding.toml");
}
BENCHMARK(BM_LoadAndProveBonding)->Unit(benchmark::kMillisecond);

// A strict turn of the built-in content and one of the bonding bank.
void BM_StrictTurn(benchmark::State& state) {
  const provenBank bonding =
      loadBank(std::string(QUORVEL_SOURCE_DIR) + "/banks/bonding.toml");
  const bank& content =
      state.range(0) == 0 ? builtInBank() : bonding.loaded->content;
  std::srand(1);
  turn t;
  for (auto _ : state) composeStrictTurn(t, content, randDraw);
  state.SetLabel(std::string(content.name));
}
BENCHMARK(BM_StrictTurn)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
