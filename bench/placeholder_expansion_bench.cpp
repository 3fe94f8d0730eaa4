// The expansion of placeholders in one rule line against the line's length:
// the line holds a placeholder every dozen characters and grows tenfold from
// size to size. Google Benchmark fits each expansion's complexity to the
// sizes; every one of them is to come out as O(N). See README.md.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <string_view>
#include <vector>

#include "rules/placeholder_expansion.h"
#include "rules/placeholder_tables.h"
#include "rules/rule_placeholders.h"

namespace {

using namespace kv::rules;

// A single table the size of a real one, and multi names of one value each,
// so that the multi expansion yields one text whatever the line holds.
PlaceholderTables sampleTables() {
  PlaceholderTables tables;
  for (int i = 0; i < 60; ++i) tables.addSingle("<$NAME" + std::to_string(i) + ">", "C:\\Folder" + std::to_string(i));
  tables.addSingle("<$WINDIR>", "C:\\Windows");
  for (int i = 0; i < 20; ++i) tables.addMulti("<$USERDIR" + std::to_string(i) + ">", "C:\\Users\\U" + std::to_string(i));
  return tables;
}

// `segment` repeated until the line is `length` characters long.
std::string lineOf(std::string_view segment, benchmark::IterationCount length) {
  std::string line;
  line.reserve(static_cast<std::size_t>(length) + segment.size());
  while (line.size() < static_cast<std::size_t>(length)) line += segment;
  return line;
}

template <typename Expand>
void expandLines(benchmark::State& state, std::string_view segment, Expand expand) {
  const std::string line = lineOf(segment, state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(expand(line));
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void SingleExpansion(benchmark::State& state) {
  const PlaceholderTables tables = sampleTables();
  expandLines(state, "<$WINDIR>\\a;<$name7>\\b;<$NAME42>;", [&](const std::string& line) {
    return expandPlaceholdersSingle(tables, line);
  });
}

void MultiExpansion(benchmark::State& state) {
  const PlaceholderTables tables = sampleTables();
  expandLines(state, "<$USERDIR3>\\a;<$USERDIR0>\\b;", [&](const std::string& line) {
    return expandPlaceholdersMulti(tables, line);
  });
}

void CaptureReplacement(benchmark::State& state) {
  const std::vector<std::string> captures = {"whole", "first", "second"};
  expandLines(state, "<$REGMATCH1>\\a;<$REGMATCH10>;", [&](const std::string& line) {
    return replaceRegMatches(line, captures);
  });
}

void EnvironmentReplacement(benchmark::State& state) {
  const EnvironmentLookup lookup = environmentFromText("TEMP=C:\\Temp\r\n");
  expandLines(state, "<$ENV(TEMP)>\\a;", [&](const std::string& line) { return replaceEnvironment(line, lookup); });
}

// Openings that no ")>" ever closes are each dropped.
void UnclosedEnvironment(benchmark::State& state) {
  const EnvironmentLookup lookup = environmentFromText("TEMP=C:\\Temp\r\n");
  expandLines(state, "<$ENV(TEMP", [&](const std::string& line) { return replaceEnvironment(line, lookup); });
}

constexpr std::int64_t kShortest = 100;
constexpr std::int64_t kLongest = 1000000;

}  // namespace

BENCHMARK(SingleExpansion)->RangeMultiplier(10)->Range(kShortest, kLongest)->Complexity();
BENCHMARK(MultiExpansion)->RangeMultiplier(10)->Range(kShortest, kLongest)->Complexity();
BENCHMARK(CaptureReplacement)->RangeMultiplier(10)->Range(kShortest, kLongest)->Complexity();
BENCHMARK(EnvironmentReplacement)->RangeMultiplier(10)->Range(kShortest, kLongest)->Complexity();
BENCHMARK(UnclosedEnvironment)->RangeMultiplier(10)->Range(kShortest, kLongest)->Complexity();

int main(int argc, char** argv) {
  // Freed memory stays with the process: otherwise every expansion of a long
  // line maps fresh pages, and the figures of the long lines show the
  // kernel's page faults rather than the expansion.
  ::mallopt(M_MMAP_THRESHOLD, 256 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
