// kvreg's registry text export of a real SYSTEM hive timed against
// hivexregedit's, and kvreg's import of a generated 3,000-key file with its
// time, memory and the hive it leaves. Prints its figures; see README.md.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench_run.h"
#include "child_process.h"
#include "synthetic_reg_file.h"

namespace {

namespace fs = std::filesystem;
using namespace kv;

// Resolved from the source folder at build time; lexically_normal folds away the "..".
const fs::path kDefaultHive =
    (fs::path(KV_SOURCE_DIR) / ".." / "shared" / "fixtures" / "real" / "hives" / "SYSTEM.xz").lexically_normal();

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }
double mib(std::uintmax_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// `kvreg` stays empty until main fills it from --kvreg= or findKvreg.
struct Options {
  fs::path hive = kDefaultHive;
  fs::path kvreg;
};

// kvreg of the same build: beside this program, or in the build tree's
// program folder.
fs::path findKvreg() {
  // Relies on Linux's /proc; read_symlink throws when the link cannot be read.
  const fs::path self = fs::read_symlink("/proc/self/exe").parent_path();
  for (const fs::path& candidate : {self / "kvreg", self / ".." / "program" / "kvreg"})
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal();
  throw std::runtime_error("kvreg is neither beside " + self.string() + " nor in ../program; give --kvreg=PATH");
}

// Returns the first executable `program` among PATH's colon-separated folders; an empty entry
// yields the bare name, tested against the current folder.
std::optional<fs::path> onPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string_view rest = path;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const fs::path candidate = fs::path(rest.substr(0, colon)) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    // After the last entry `colon` is npos, so `rest` becomes empty and the loop ends.
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return std::nullopt;
}

struct ExportCounts {
  std::size_t keys = 0;    // "[...]" lines
  std::size_t values = 0;  // lines that start with a quoted name or "@" (a default value)
};

// Counts an export's lines in UTF-16LE (with its byte-order mark) or 8-bit
// text, a chunk at a time: this process stays smaller than the children it
// measures (see ChildFigures).
ExportCounts countExport(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  // With an even chunk size each chunk of UTF-16LE text holds whole code units.
  std::vector<char> chunk(1 << 20);  // even, so no UTF-16 unit is split
  ExportCounts counts;
  std::size_t unit = 0;  // bytes per code unit, known after the first chunk
  bool lineStart = true;
  // The final read fails when it fills only part of the chunk, but gcount is still positive, so
  // that tail is counted too; the loop ends when a read yields nothing.
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(chunk.data());
    const auto size = static_cast<std::size_t>(in.gcount());
    std::size_t i = 0;
    // The encoding is decided once, from the first chunk: a leading FF FE byte-order mark means
    // UTF-16LE and those two bytes are skipped.
    if (unit == 0) {
      unit = size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe ? 2 : 1;
      if (unit == 2) i = 2;
    }
    // A trailing odd byte, left when a UTF-16 file has odd length, is ignored.
    for (; i + unit <= size; i += unit) {
      // UTF-16LE puts the low byte first.
      const unsigned c = unit == 2 ? bytes[i] | static_cast<unsigned>(bytes[i + 1]) << 8u : bytes[i];
      if (lineStart && c == '[') ++counts.keys;
      if (lineStart && (c == '"' || c == '@')) ++counts.values;
      // `lineStart` survives across chunks, so a line split between two chunks is still judged by
      // its first unit only; with "\r\n" endings the '\n' comes last, so the next unit still
      // counts as a line start.
      lineStart = c == '\n';
    }
  }
  return counts;
}

bool sameContent(const fs::path& a, const fs::path& b) {
  std::ifstream left(a, std::ios::binary);
  std::ifstream right(b, std::ios::binary);
  if (!left || !right) throw std::runtime_error("cannot read " + a.string() + " or " + b.string());
  // The four-iterator form also returns false when one file is longer than the other.
  return std::equal(std::istreambuf_iterator<char>(left), std::istreambuf_iterator<char>(),
                    std::istreambuf_iterator<char>(right), std::istreambuf_iterator<char>());
}

// "peak RSS 12.3 MiB", or why there is no figure.
std::string peakText(const bench::ChildFigures& child) {
  if (!child.peakIsChilds) return "peak RSS not measured (this process was larger)";
  char text[64];
  std::snprintf(text, sizeof text, "peak RSS %.1f MiB", child.peakRssMiB);
  return text;
}

// The largest "mem_heap_B=" of a massif output file: the heap's peak in use,
// without the allocator's bookkeeping.
std::uintmax_t massifHeapPeak(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::uintmax_t peak = 0;
  const std::string_view key = "mem_heap_B=";
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(key)) peak = std::max<std::uintmax_t>(peak, std::stoull(line.substr(key.size())));
  return peak;
}

// The hive as a plain file in the work folder: ".xz" files are unpacked.
fs::path hiveInWorkFolder(const fs::path& work, const fs::path& hive) {
  if (!fs::exists(hive)) throw std::runtime_error("no hive at " + hive.string() + " (give --hive=PATH)");
  // The stem drops the ".xz", so "SYSTEM.xz" becomes work/SYSTEM; a hive without an extension
  // keeps its name.
  const fs::path plain = work / hive.stem();
  // xz -dc writes the unpacked hive to standard output, which is run into `plain`.
  if (hive.extension() == ".xz")
    bench::runChild({"xz", "-dc", hive.string()}, plain);
  else
    fs::copy_file(hive, plain);
  return plain;
}

int benchExport(const fs::path& work, const Options& options) {
  const fs::path hive = hiveInWorkFolder(work, options.hive);
  const fs::path kvregOut = work / "kvreg-export.reg";
  const fs::path hivexOut = work / "hivexregedit-export.reg";
  // kvreg writes its export to the named file, while hivexregedit's output is run into `hivexOut`.
  const bench::ChildFigures kvreg = bench::runChild({options.kvreg.string(), "export", "--hive=" + hive.string(), kvregOut.string()});
  const bench::ChildFigures hivex = bench::runChild({"hivexregedit", "--export", hive.string(), "\\"}, hivexOut);

  const ExportCounts kvregCounts = countExport(kvregOut);
  const ExportCounts hivexCounts = countExport(hivexOut);
  std::printf("hive             %s: %.1f MiB\n", options.hive.c_str(), mib(fs::file_size(hive)));
  std::printf("kvreg export     %.3f s, %s, %zu keys, %zu values, %.1f MiB of UTF-16LE text\n",
              seconds(kvreg.wall), peakText(kvreg).c_str(), kvregCounts.keys, kvregCounts.values, mib(fs::file_size(kvregOut)));
  std::printf("hivexregedit     %.3f s, %s, %zu keys, %zu values, %.1f MiB of UTF-8 text\n",
              seconds(hivex.wall), peakText(hivex).c_str(), hivexCounts.keys, hivexCounts.values, mib(fs::file_size(hivexOut)));
  std::printf("kvreg / hivex    time %.2f", seconds(kvreg.wall) / seconds(hivex.wall));
  // The memory ratio is printed only when both peaks are the children's own.
  if (kvreg.peakIsChilds && hivex.peakIsChilds) std::printf(", peak RSS %.2f", kvreg.peakRssMiB / hivex.peakRssMiB);
  std::printf("\n");
  // Only the key counts decide the result; the value counts are printed but not compared.
  if (kvregCounts.keys == hivexCounts.keys) return 0;
  std::fprintf(stderr, "reg_text_bench: the two exports list different numbers of keys\n");
  return 1;
}

// Imports `file` into a new hive, run as `prefix` + kvreg's import.
bench::ChildFigures importIntoNewHive(const Options& options, const fs::path& hive, const fs::path& file,
                                      std::vector<std::string> prefix = {}) {
  // The new hive is made first and untimed; only the import's figures are returned.
  bench::runChild({options.kvreg.string(), "new-hive", hive.string()});
  // The prefix goes in front, so a wrapper such as valgrind runs the import but not new-hive.
  prefix.insert(prefix.end(), {options.kvreg.string(), "import", "--hive=" + hive.string(), file.string()});
  return bench::runChild(std::move(prefix));
}

int benchImport(const fs::path& work, const Options& options) {
  const bench::RegFileShape shape;
  const fs::path regFile = work / "import.reg";
  bench::writeRegFile(regFile, shape);

  const fs::path hive = work / "imported.hiv";
  const bench::ChildFigures import = importIntoNewHive(options, hive, regFile);
  const std::uintmax_t hiveBytes = fs::file_size(hive);
  const fs::path exported = work / "imported.reg";
  bench::runChild({options.kvreg.string(), "export", "--hive=" + hive.string(), exported.string()});
  const ExportCounts counts = countExport(exported);
  const std::size_t expectedKeys = 1 + bench::regFileKeysCreated(shape);  // and the root
  // Each created key is to hold kValuesPerRegKey values, and the root none.
  const std::size_t expectedValues = bench::kValuesPerRegKey * static_cast<std::size_t>(shape.keys);

  std::printf("import file      %d keys of %zu values, %.1f MiB of UTF-16LE text\n", shape.keys, bench::kValuesPerRegKey,
              mib(fs::file_size(regFile)));
  std::printf("kvreg import     %.3f s, %s\n", seconds(import.wall), peakText(import).c_str());
  std::printf("hive after       %.2f MiB, %zu keys and %zu values (%zu and %zu expected)\n", mib(hiveBytes), counts.keys,
              counts.values, expectedKeys, expectedValues);
  int rc = 0;
  if (counts.keys != expectedKeys || counts.values != expectedValues) {
    std::fprintf(stderr, "reg_text_bench: the imported hive does not hold what the file lists\n");
    rc = 1;
  }

  const std::optional<fs::path> valgrind = onPath("valgrind");
  if (!valgrind) {
    std::printf("heap peak        not measured (no valgrind on PATH)\n");
    return rc;
  }
  const fs::path massifOut = work / "import.massif";
  const fs::path secondHive = work / "imported-again.hiv";
  // The figures of this run are discarded, since it runs under valgrind; only the massif file is
  // read.
  importIntoNewHive(options, secondHive, regFile,
                    {valgrind->string(), "--quiet", "--tool=massif", "--massif-out-file=" + massifOut.string()});
  const std::uintmax_t heapPeak = massifHeapPeak(massifOut);
  std::printf("heap peak        %.2f MiB (massif, a second import into a new hive)\n", mib(heapPeak));
  // The ratio is only printed; it does not change the exit code.
  std::printf("heap / hive      %.2f (at most 2 wanted)\n", static_cast<double>(heapPeak) / static_cast<double>(hiveBytes));

  const fs::path exportedAgain = work / "imported-again.reg";
  bench::runChild({options.kvreg.string(), "export", "--hive=" + secondHive.string(), exportedAgain.string()});
  // Two imports of the same file into fresh hives must export identical text, or the run fails.
  const bool same = sameContent(exported, exportedAgain);
  std::printf("second import    %s\n", same ? "exports the same text" : "exports other text");
  if (!same) rc = 1;
  return rc;
}

constexpr std::string_view kUsage =
    "usage: reg_text_bench [--hive=PATH] [--kvreg=PATH] [--keep]\n"
    "Times kvreg's export of a hive (default the real SYSTEM hive of the shared fixtures; .xz\n"
    "files are unpacked) against hivexregedit's, then kvreg's import of a generated 3,000-key\n"
    "file into a new hive, with a heap profile of a second import when valgrind is on PATH.\n"
    "--kvreg defaults to the kvreg of this build.\n";

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // Keeps argv[0] and every argument not consumed here, for runInWorkFolder to parse.
  std::vector<char*> rest{argv[0]};
  bool help = false;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string_view arg = argv[i];
      if (arg.starts_with("--hive="))
        options.hive = arg.substr(7);
      else if (arg.starts_with("--kvreg="))
        options.kvreg = arg.substr(8);
      else
        rest.push_back(argv[i]);
      // With --help, kvreg is not searched for, so the usage is printed even where findKvreg would
      // throw.
      help = help || arg == "--help";
    }
    if (options.kvreg.empty() && !help) options.kvreg = findKvreg();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "reg_text_bench: %s\n", e.what());
    // Errors met before the work folder exists, such as no kvreg found, exit with 2.
    return 2;
  }
  return kv::bench::runInWorkFolder(static_cast<int>(rest.size()), rest.data(), "reg_text_bench", kUsage,
                                    [&options](const fs::path& work) {
                                      // The import runs even when the export failed; OR joins
                                      // their 0 or 1 results.
                                      const int exportRc = benchExport(work, options);
                                      return benchImport(work, options) | exportRc;
                                    });
}
