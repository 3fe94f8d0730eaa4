/*
 * Shared helpers for the built-in checks, which locate registry data and vet paths before a result
 * may name them. userKeyPlaces expands a current-user key into every covered user hive but skips
 * hives whose name ends in "_Classes". machineText and userText turn only plain or expandable
 * string values into text and give empty text otherwise. removableFolder and isTargetFile accept a
 * path only when the drive map resolves it to an existing host entry of the wanted kind.
 * insideFolder compares parsed paths component by component.
 */
#include "scan/builtin_places.h"

#include "platform/text_codec.h"
#include "platform/win_path.h"

namespace kv::scan {
namespace {

namespace fs = std::filesystem;

// A missing value and a value of any other type both give an empty string, so callers need only
// test for empty.
std::string stringOf(const std::optional<platform::RegValue>& value) {
  if (!value || (value->type != platform::REG_SZ_T && value->type != platform::REG_EXPAND_SZ_T)) return {};
  return platform::regDataAsString(value->data);
}

// The host path of an existing entry of that kind, links refused.
bool hostKindIs(const platform::DriveMap& drives, std::string_view path, fs::file_type kind) {
  const auto host = drives.existingHostPath(path);
  std::error_code ec;
  // symlink_status does not follow links, so a link reports its own type and never matches
  // directory or regular. On error the reported type is none or not_found, which matches neither.
  return host && fs::symlink_status(*host, ec).type() == kind;
}

}  // namespace

std::vector<RegistryLocation> userKeyPlaces(const ScanContext& scan, std::string_view key) {
  std::vector<RegistryLocation> places;
  for (RegistryLocation& at : registryRuleLocations("HKEY_CURRENT_USER", key, scan.scope, scan.target.registry())) {
    // The hive name is the first component after the leading backslash, e.g. "U1_Classes" from
    // "\\U1_Classes\\Key". If there is no second backslash, npos - 1 makes substr take the rest.
    const std::string_view hive = std::string_view(at.keyPath).substr(1, at.keyPath.find('\\', 1) - 1);
    if (!platform::endsWithNoCase(hive, "_Classes")) places.push_back(std::move(at));
  }
  return places;
}

std::string machineText(const ScanContext& scan, std::string_view key, std::string_view name) {
  // Machine keys are always read in the 32-bit view, whatever view the scan uses.
  return stringOf(scan.target.registry().value(platform::RegRoot::LocalMachine, key, name, platform::RegView::View32));
}

std::string userText(const ScanContext& scan, const RegistryLocation& at, std::string_view name) {
  return stringOf(scan.target.registry().value(at.root, at.keyPath, name, at.view));
}

std::optional<std::string> removableFolder(const platform::DriveMap& drives, std::string_view path) {
  const auto parsed = platform::WinPath::parse(path);
  // Roots, UNC paths and paths naming a stream are refused before the filesystem is touched.
  if (!parsed || parsed->isRoot() || parsed->isUnc() || !parsed->stream().empty()) return std::nullopt;
  const std::string folder = parsed->str();
  if (!hostKindIs(drives, folder, fs::file_type::directory)) return std::nullopt;
  // The result is the parsed text plus one backslash, the shape callers append file names to.
  return folder + "\\";
}

bool isTargetFile(const platform::DriveMap& drives, std::string_view path) {
  return hostKindIs(drives, path, fs::file_type::regular);
}

std::optional<std::string> insideFolder(std::string_view path, std::string_view folder) {
  const auto inner = platform::WinPath::parse(path);
  const auto outer = platform::WinPath::parse(folder);
  // Both paths must parse, be local and share a drive. The folder's names must then be a
  // case-insensitive prefix of the path's names: "C:\\W\\x.log" is inside "c:\\w", but "C:\\Wx\\y"
  // is not, because whole components are compared.
  if (!inner || !outer || inner->isUnc() || outer->isUnc() || inner->drive() != outer->drive()) return std::nullopt;
  const auto& names = inner->names();
  const auto& base = outer->names();
  if (names.size() < base.size()) return std::nullopt;
  for (std::size_t i = 0; i < base.size(); ++i)
    if (!platform::equalsNoCase(names[i], base[i])) return std::nullopt;
  return inner->str();
}

}  // namespace kv::scan
