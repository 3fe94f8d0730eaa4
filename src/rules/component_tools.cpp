/*
 * Wraps the tools component: each method resolves its export by name on every call, passes
 * null-terminated copies of its arguments, and reads a nonzero result as true. When an export is
 * absent, a method falls back to the program's own answer, returns nullopt or returns false, as
 * its declaration states. SetLocationTables keeps the tables that the SolveEnv fallback expands
 * with, so it should come before any expansion.
 */
#include "rules/component_tools.h"

#include "rules/component_abi.h"
#include "rules/component_file_names.h"
#include "rules/placeholder_expansion.h"

namespace kv::rules {

namespace {

// Every export is optional. The last six are looked up but never called.
constexpr ExportEntry kToolsExports[] = {
    {"FreeString", false},         {"PreparePathSolvePE", false}, {"SetLocationTables", false},
    {"SetDriveMap", false},
    {"SolveEnv", false},           {"SolveEnvMulti", false},      {"CompareFilenames", false},
    {"CheckWinsockAndClean", false}, {"MyDeleteFile", false},     {"ShredFile", false},
    {"RASInstalled", false},       {"CompatibilityCheckEx", false}, {"RandomName", false},
    {"RandomUniqueName", false},   {"WinSockCorrupted", false},   {"FixWinSock", false},
    {"GetFlagNumber", false},      {"SetDebugMode", false},
};

// An owning copy gives the component a terminated string, and its c_str() stays valid until the
// call that uses it returns.
std::string text(std::string_view s) { return std::string(s); }

}  // namespace

TTVXToolsLibrary::TTVXToolsLibrary(const std::filesystem::path& programFolder)
    : ComponentLibrary(programFolder, kToolsComponent, kToolsExports) {
  // Skipped when the export does not resolve.
  if (const auto prepare = Get<abi::PreparePathSolvePEFn>("PreparePathSolvePE")) prepare(0);
}

bool TTVXToolsLibrary::SetLocationTables(const PlaceholderTables& tables) {
  // Stored before the export is tried, so the fallback expansion has the tables even when the
  // component is missing or refuses them.
  tables_ = tables;
  const auto set = Get<abi::SetLocationTablesFn>("SetLocationTables");
  return set && set(tables.toText().c_str()) != 0;
}

bool TTVXToolsLibrary::SetDriveMap(const platform::DriveMap& drives) {
  const auto set = Get<abi::SetDriveMapFn>("SetDriveMap");
  return set && set(platform::driveMapText(drives).c_str()) != 0;
}

std::string TTVXToolsLibrary::SolveEnv(std::string_view input) const {
  const auto solve = Get<abi::SolveEnvFn>("SolveEnv");
  // A string the program could not give back is not taken at all.
  if (!solve || !Has("FreeString")) return expandPlaceholdersSingle(tables_, input);
  // A null answer is a failure of the component: the core's expansion serves.
  auto answer = TakeString(solve(text(input).c_str()));
  return answer ? std::move(*answer) : expandPlaceholdersSingle(tables_, input);
}

std::optional<std::vector<std::string>> TTVXToolsLibrary::SolveEnvMulti(std::string_view input) const {
  const auto solve = Get<abi::SolveEnvMultiFn>("SolveEnvMulti");
  if (!solve || !Has("FreeString")) return std::nullopt;
  // A null answer becomes an empty string, so a present export that fails yields an empty list,
  // not nullopt.
  const std::string answer = TakeString(solve(text(input).c_str())).value_or(std::string());
  std::vector<std::string> lines;
  std::size_t pos = 0;
  // Splits on CR or LF and drops empty pieces: "a\r\nb" gives "a" from pos 0, an empty piece
  // skipped at pos 2, then "b" up to the end.
  while (pos < answer.size()) {
    std::size_t end = answer.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = answer.size();
    if (end > pos) lines.push_back(answer.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

bool TTVXToolsLibrary::CompareFilenames(std::string_view input, std::string_view pattern) const {
  if (const auto compare = Get<abi::CompareFilenamesFn>("CompareFilenames")) {
    return compare(text(input).c_str(), text(pattern).c_str()) != 0;
  }
  // An empty pattern matches every input here.
  return input.find(pattern) != std::string_view::npos;
}

bool TTVXToolsLibrary::CheckWinsockAndClean(std::string_view provider, std::string_view file, int flag,
                                            bool apply) const {
  const auto check = Get<abi::CheckWinsockAndCleanFn>("CheckWinsockAndClean");
  return check && check(text(provider).c_str(), text(file).c_str(), flag, apply ? 1 : 0) != 0;
}

std::optional<bool> TTVXToolsLibrary::MyDeleteFile(std::string_view path) const {
  const auto remove = Get<abi::MyDeleteFileFn>("MyDeleteFile");
  if (!remove) return std::nullopt;
  return remove(text(path).c_str()) != 0;
}

bool TTVXToolsLibrary::ShredFile(int passes, std::string_view path) const {
  const auto shred = Get<abi::ShredFileFn>("ShredFile");
  return shred && shred(passes, text(path).c_str()) != 0;
}

// Any result of the export is discarded, and without the export nothing happens.
void TTVXToolsLibrary::RASInstalled() const {
  if (const auto ras = Get<abi::RASInstalledFn>("RASInstalled")) ras();
}

std::optional<bool> TTVXToolsLibrary::CompatibilityCheckEx(std::string_view warning) const {
  const auto check = Get<abi::CompatibilityCheckExFn>("CompatibilityCheckEx");
  if (!check) return std::nullopt;
  return check(text(warning).c_str()) != 0;
}

}  // namespace kv::rules
