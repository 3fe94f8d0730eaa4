// File-rule scan of a synthetic installation with a wide folder tree, and
// MD5 conditions over large files timed against md5sum over the same files.
// Prints its figures; see README.md.
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench_run.h"
#include "bench_scan_host.h"
#include "child_process.h"
#include "platform/file_ops.h"
#include "platform/text_codec.h"
#include "platform/windows_target.h"
#include "rules/comma_text.h"
#include "platform/hex_text.h"
#include "rules/placeholder_builder.h"
#include "rules/rule_file_processor.h"
#include "synthetic_files.h"

namespace {

namespace fs = std::filesystem;
using namespace kv;
using Clock = std::chrono::steady_clock;

// Passed with the tree shape to writeFileRules; the count actually written comes back in
// ruleCounts.
constexpr std::size_t kMinRules = 5000;
// Prefix of an advanced-check entry that carries an expected digest; the rest of the entry is that
// digest in hex.
constexpr std::string_view kMd5Entry = "md5=";

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
double mib(std::uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// The MD5 of a target file, read chunk by chunk through the file layer.
std::string fileMd5(const platform::FileOps& files, std::string_view path) {
  // The context is freed by the unique_ptr on every return path.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return {};
  // Each chunk the file layer delivers is fed straight into the digest.
  const auto read = files.readChunks(path, [&](std::span<const std::uint8_t> chunk) {
    EVP_DigestUpdate(context.get(), chunk.data(), chunk.size());
  });
  std::uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // An empty string signals a failed context, read or finalize.
  if (!read || EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return {};
  // The digest is upper-case hex; the comparison in advancedCheck ignores case.
  return platform::upperHex({digest, length});
}

// The benchmark's advanced check: "md5=" entries are tested by reading the
// file; every other entry passes.
class FileBenchHost : public bench::BenchScanHost {
 public:
  FileBenchHost(const rules::PlaceholderTables& tables, const platform::FileOps& files)
      : BenchScanHost(tables), files_(files) {}

  // Each md5= entry hashes the whole file and adds its size to md5Bytes; the first mismatch fails
  // the check, and a parameter list with no md5= entry passes.
  bool advancedCheck(std::string_view path, std::string_view parameters) override {
    for (const std::string& entry : rules::splitParameterList(parameters)) {
      if (!std::string_view(entry).starts_with(kMd5Entry)) continue;
      const std::string digest = fileMd5(files_, path);
      // The size is counted only when info finds the file.
      if (const auto size = files_.info(path)) md5Bytes += size.value().size;
      if (!platform::equalsNoCase(digest, std::string_view(entry).substr(kMd5Entry.size()))) return false;
    }
    return true;
  }

  // Bytes hashed over all checks; a file named by two md5= entries is counted twice.
  std::uint64_t md5Bytes = 0;

 private:
  const platform::FileOps& files_;
};

struct ScanFigures {
  Clock::duration rules{};
  Clock::duration md5{};
  std::size_t rulesEvaluated = 0;
  std::size_t results = 0;
  std::size_t md5Results = 0;
  std::uint64_t md5Bytes = 0;
  std::vector<std::string> problems;
};

ScanFigures scanFiles(const fs::path& work, const fs::path& systemDrive, const fs::path& ruleFile,
                      const fs::path& md5File) {
  const platform::WindowsTarget target({systemDrive, {}, "", work / "hive copies", true});
  const rules::PlaceholderTables tables = rules::buildPlaceholderTables(target);
  bench::BenchScanParts parts(target, tables);
  // The host hashes through the same file layer the evaluators use.
  FileBenchHost host(tables, parts.fileState.files);
  rules::RuleFileProcessor processor(host, parts.evaluators, parts.plugins, {work / "data"});
  rules::TParseParams collectors;

  ScanFigures figures;
  auto start = Clock::now();
  // Both rule files share one processor and one results list, so the results accumulate.
  processor.processFile(ruleFile, &collectors, rules::RuleFileGroup::Spyware);
  figures.rules = Clock::now() - start;
  figures.results = static_cast<std::size_t>(parts.results.Count());

  start = Clock::now();
  processor.processFile(md5File, &collectors, rules::RuleFileGroup::Spyware);
  figures.md5 = Clock::now() - start;
  // The MD5 hits are how much the results list grew while the second file ran.
  figures.md5Results = static_cast<std::size_t>(parts.results.Count()) - figures.results;
  figures.md5Bytes = host.md5Bytes;
  // rulesEvaluated covers both files; the exit check compares it with the sum of both rule counts.
  figures.rulesEvaluated = host.rulesEvaluated;
  figures.problems = std::move(host.problems);
  return figures;
}

// md5sum over the same host files.
Clock::duration timeMd5sum(const std::vector<fs::path>& files) {
  // Every large file goes on one md5sum command line, so a single child hashes them all.
  std::vector<std::string> args{"md5sum"};
  for (const auto& file : files) args.push_back(file.string());
  return bench::runChild(std::move(args)).wall;
}

// find printing every file of the tree with its size: one plain walk.
Clock::duration timeFind(const fs::path& tree) {
  // The format prints each file's size and path; runChild sends the output to /dev/null.
  return bench::runChild({"find", tree.string(), "-printf", "%s %p\\n"}).wall;
}

int run(const fs::path& work) {
  const bench::FileTreeShape shape;
  const fs::path systemDrive = work / "C";
  auto start = Clock::now();
  // Writing the tree is timed on its own and kept out of the scan time.
  const bench::WrittenTree tree = bench::writeFileInstallation(work, systemDrive, shape);
  const auto writeTime = Clock::now() - start;
  const fs::path ruleFile = work / "Files.tvi";
  const fs::path md5File = work / "Md5.tvi";
  const auto ruleCounts = bench::writeFileRules(ruleFile, shape, kMinRules);
  const auto md5Counts = bench::writeMd5Rules(md5File, tree);

  const ScanFigures scan = scanFiles(work, systemDrive, ruleFile, md5File);
  const auto md5sum = timeMd5sum(tree.largeFiles);
  // md5sum and find run after the scan, over the same host folders.
  const auto find = timeFind(systemDrive);

  const double ruleSeconds = seconds(scan.rules);
  const double md5Seconds = seconds(scan.md5);
  const double md5sumSeconds = seconds(md5sum);
  const double findSeconds = seconds(find);
  std::printf("installation     %zu files in %zu program folders and the system folder, %.0f MiB (written in %.1f s)\n",
              tree.files, tree.folders, mib(tree.largeBytes), seconds(writeTime));
  std::printf("rules            %zu File and Directory rules in %zu products\n", ruleCounts.rules,
              ruleCounts.products);
  std::printf("hits             %zu results\n", scan.results);
  std::printf("scan             %.3f s (first listing of every folder included)\n", ruleSeconds);
  std::printf("rules per second %.0f\n", static_cast<double>(ruleCounts.rules) / ruleSeconds);
  std::printf("files per second %.0f (files of the installation / scan time)\n",
              static_cast<double>(tree.files) / ruleSeconds);
  std::printf("find             %.3f s (every file of the same tree with its size, output discarded)\n", findSeconds);
  std::printf("scan / find      %.2f\n", ruleSeconds / findSeconds);
  std::printf("md5 rules        %zu over %.0f MiB, %zu hits, %.3f s, %.0f MiB/s (chunked reads + OpenSSL MD5)\n",
              md5Counts.rules, mib(scan.md5Bytes), scan.md5Results, md5Seconds, mib(scan.md5Bytes) / md5Seconds);
  std::printf("md5sum           %.3f s, %.0f MiB/s (same %zu host files)\n", md5sumSeconds,
              mib(tree.largeBytes) / md5sumSeconds, tree.largeFiles.size());
  std::printf("md5 / md5sum     %.2f\n", md5Seconds / md5sumSeconds);

  // Passes only with no problems, every rule of both files evaluated, and half the md5 rules hit,
  // rounded up: 7 md5 rules need (7 + 1) / 2 = 4 hits.
  return bench::scanExitCode("file_scan_bench", scan.problems,
                             scan.rulesEvaluated == ruleCounts.rules + md5Counts.rules &&
                                 scan.md5Results == (md5Counts.rules + 1) / 2);
}

}  // namespace

int main(int argc, char** argv) {
  return kv::bench::runInWorkFolder(argc, argv, "file_scan_bench",
                                    "usage: file_scan_bench [--keep]\n"
                                    "Writes a synthetic installation of over 100,000 files and 1 GiB of large files and a rule\n"
                                    "file of File and Directory rules into a temporary folder, scans it, times MD5 conditions\n"
                                    "over the large files against md5sum of the same files, times find over the tree and prints\n"
                                    "the figures.\n",
                                    run);
}
