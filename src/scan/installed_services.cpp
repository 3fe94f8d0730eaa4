/*
 * Reads the services of the target from the registry key of the control set in use, turning each
 * service key's values into an InstalledService, and derives the file a service runs from its
 * image path. readInstalledServices lists the subkeys, caps their number, and keeps only keys
 * carrying a "Type" value. readInstalledService reads a single key through the same readService.
 * serviceFileName and isSharedServiceHost work on path text with the target's Windows folder and
 * environment and do not read the registry.
 */
#include "scan/installed_services.h"

#include <algorithm>

#include "platform/text_codec.h"
#include "platform/win_path.h"

namespace kv::scan {
namespace {

using platform::RegRoot;
using platform::RegValue;

constexpr std::string_view kSystemRootPrefix = "\\SystemRoot\\";
constexpr std::string_view kNtPrefix = "\\??\\";
// Matched at the end of a path that lacks the extension, so that ".exe" can be appended.
constexpr std::string_view kSvchostStem = "system32\\svchost";
constexpr std::string_view kExe = ".exe";

// Trims only spaces and tabs, so "  a b \t" gives "a b"; all-blank text gives an empty view.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// An unquoted image path runs up to the first ".exe" that ends a word; what
// follows are the program's arguments ("svchost.exe -k netsvcs").
std::string_view withoutArguments(std::string_view text) {
  // The bound is written as i + 4 <= size so short text cannot underflow. A ".exe" counts only
  // before the end or a space, so "a.exeb c" does not stop the scan. Text without such a ".exe"
  // comes back whole, arguments included.
  for (std::size_t i = 0; i + kExe.size() <= text.size(); ++i) {
    const std::size_t end = i + kExe.size();
    if (platform::equalsNoCase(text.substr(i, kExe.size()), kExe) && (end == text.size() || text[end] == ' '))
      return text.substr(0, end);
  }
  return text;
}

// Value names are compared case-insensitively, and the first match wins.
const RegValue* find(const std::vector<RegValue>& values, std::string_view name) {
  const auto it = std::find_if(values.begin(), values.end(),
                               [&](const RegValue& v) { return platform::equalsNoCase(v.name, name); });
  return it == values.end() ? nullptr : &*it;
}

// An absent value and an empty one both give "".
std::string text(const std::vector<RegValue>& values, std::string_view name) {
  const RegValue* v = find(values, name);
  return v ? platform::regDataAsString(v->data) : std::string();
}

std::vector<std::string> lines(const std::vector<RegValue>& values, std::string_view name) {
  const RegValue* v = find(values, name);
  return v ? platform::regDataAsMultiString(v->data) : std::vector<std::string>();
}

// Absent or non-numeric data gives nullopt; a number is cast to 32 bits.
std::optional<std::uint32_t> number(const std::vector<RegValue>& values, std::string_view name) {
  const RegValue* v = find(values, name);
  const auto n = v ? platform::regDataAsNumber(*v) : std::nullopt;
  if (!n) return std::nullopt;
  return static_cast<std::uint32_t>(*n);
}

std::optional<InstalledService> readService(const platform::Registry& reg, const std::string& servicesKey,
                                            const std::string& keyName) {
  // All values are read once, and every field below is taken from this list.
  const auto values = reg.values(RegRoot::LocalMachine, servicesKey + "\\" + keyName);
  // A key without "Type" is not a service, so nothing is built for it.
  if (!find(values, "Type")) return std::nullopt;
  InstalledService service;
  service.keyName = keyName;
  // Only an absent DisplayName falls back to the key name; a present but empty one stays empty.
  service.displayName = find(values, "DisplayName") ? text(values, "DisplayName") : keyName;
  service.description = text(values, "Description");
  // These stay nullopt when absent, keeping "missing" apart from 0.
  service.start = number(values, "Start");
  service.errorControl = number(values, "ErrorControl");
  service.type = number(values, "Type");
  service.dependOnGroup = lines(values, "DependOnGroup");
  service.dependOnService = lines(values, "DependOnService");
  service.imagePath = text(values, "ImagePath");
  service.objectName = text(values, "ObjectName");
  return service;
}

}  // namespace

std::string servicesKeyPath(const platform::WindowsTarget& target) {
  std::string number = std::to_string(target.controlSet());
  // Pads to three digits: control set 2 gives "ControlSet002", and 12 gives "ControlSet012".
  if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
  return "SYSTEM\\ControlSet" + number + "\\Services";
}

std::vector<InstalledService> readInstalledServices(const platform::WindowsTarget& target) {
  const std::string key = servicesKeyPath(target);
  auto names = target.registry().subkeys(RegRoot::LocalMachine, key);
  // The cap keeps the first names in the order the registry lists them.
  if (names.size() > kMaxInstalledServices) names.resize(kMaxInstalledServices);
  std::vector<InstalledService> services;
  for (const std::string& name : names) {
    // Keys without "Type" are dropped, so the result can be shorter than the name list.
    if (auto service = readService(target.registry(), key, name)) services.push_back(std::move(*service));
  }
  return services;
}

std::optional<InstalledService> readInstalledService(const platform::WindowsTarget& target, std::string_view keyName) {
  // A backslash could reach a nested key, and an empty name would read the Services key itself.
  if (keyName.empty() || keyName.find('\\') != std::string_view::npos) return std::nullopt;
  return readService(target.registry(), servicesKeyPath(target), std::string(keyName));
}

std::string serviceFileName(const platform::WindowsTarget& target, std::string_view imagePath) {
  std::string_view path = trimmed(imagePath);
  // For a quoted path, the text up to the closing quote is kept; with no closing quote, the rest
  // of the text is kept.
  if (!path.empty() && path.front() == '"') {
    path.remove_prefix(1);
    path = path.substr(0, path.find('"'));
  } else {
    path = withoutArguments(path);
  }
  std::string file = target.expand(path);
  if (platform::startsWithNoCase(file, kSystemRootPrefix)) {
    // Subtracting one keeps the separator: "\SystemRoot\system32\x.sys" becomes the Windows folder
    // plus "\system32\x.sys".
    file = target.systemRoot() + file.substr(kSystemRootPrefix.size() - 1);
  } else if (file.rfind(kNtPrefix, 0) == 0) {
    file.erase(0, kNtPrefix.size());
  } else if (!file.empty() && file.front() != '\\' && (file.size() < 2 || file[1] != ':')) {
    // Drivers name their file relative to the Windows folder.
    file = target.systemRoot() + "\\" + file;
  }
  // Runs after the path is made absolute, so "C:\Windows\system32\svchost" becomes
  // "...\svchost.exe".
  if (platform::endsWithNoCase(file, kSvchostStem)) file += kExe;
  return file;
}

bool isSharedServiceHost(const platform::WindowsTarget& target, std::string_view fileName) {
  const auto file = platform::WinPath::parse(fileName);
  // The file name is compared case-insensitively; an unparsable path is not the host.
  if (!file || !platform::equalsNoCase(file->fileName(), "svchost.exe")) return false;
  const auto windows = platform::WinPath::parse(target.systemRoot());
  if (!windows) return false;
  // The host counts only in the System32 or SysWOW64 folder of the target's Windows folder; an
  // svchost.exe anywhere else gives false.
  for (const char* folder : {"System32", "SysWOW64"}) {
    if (const auto systemFolder = windows->join(folder); systemFolder && file->parent() == *systemFolder) return true;
  }
  return false;
}

}  // namespace kv::scan
