/*
 * Reads the version values of the target's Windows NT\CurrentVersion key into WindowsVersionFacts,
 * turns them into a product name and a single operating-system line, and walks the Updates key for
 * recorded update descriptions. WindowsName and OperatingSystemLine only format what
 * ReadWindowsVersion returned. A missing value reads as an empty string or zero, so a sparse hive
 * yields an unknown name rather than a failure.
 */
#include "tools/system_information.h"

#include <charconv>

namespace kv::tools {
namespace {

using platform::RegRoot;

constexpr std::string_view kWindowsNt = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr std::string_view kUpdates = "SOFTWARE\\Microsoft\\Updates";
// Deeper keys are not updates; the limit also bounds a damaged hive's walk.
constexpr int kMaxUpdateDepth = 8;
constexpr unsigned kFirstWindows11Build = 22000;

// from_chars stops at the first non-digit and leaves n at 0 on failure, so "6.3" gives 6, while
// "", "x" or a leading blank give 0.
unsigned leadingNumber(std::string_view text) {
  unsigned n = 0;
  std::from_chars(text.data(), text.data() + text.size(), n);
  return n;
}

// Only spaces are stripped, tabs are not, and an all-space or empty text gives "". For "Windows 7
// (Build: 7601) " with no service pack, the trailing blank goes.
std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// An empty result means the pair is not an old version, and WindowsName goes on to its newer
// table. For 4.0 the build tells Windows 95 from NT 4.0, and an unknown build gives the generic
// "Windows 4.0".
std::string name95To2003(unsigned major, unsigned minor, unsigned build) {
  if (major == 3 && minor == 10) return "Windows NT 3.1";
  if (major == 3 && minor == 51) return "Windows NT 3.51";
  if (major == 4 && minor == 0) {
    switch (build) {
      case 950: return "Windows 95";
      case 1111: return "Windows 95 OSR 2/2.1";
      case 1212: return "Windows 95 OSR 2.5";
      case 1381: return "Windows NT 4.0";
      default: return "Windows 4.0";
    }
  }
  if (major == 4 && minor == 1) return build == 1998 ? "Windows 98" : build == 2222 ? "Windows 98 Second Edition" : "Windows 4.1";
  if (major == 4 && minor == 9) return build == 3000 ? "Windows ME" : "Windows 4.9";
  if (major == 4 && minor == 10) return "Windows 98";
  if (major == 4 && minor == 90) return "Windows ME";
  if (major == 5 && minor == 0) return "Windows 2000";
  if (major == 5 && minor == 1) return "Windows XP";
  if (major == 5 && minor == 2) return build == 3790 ? "Windows 2003/XPx64" : "Windows 2003 or newer";
  return {};
}

// A subkey with a non-empty Description yields one line and is not descended into. One without it
// is walked with " / " and its name added to the path. For Updates\XP\KB1 with Description "Fix",
// the line is " / XP: Fix", and a direct child of Updates gives ": Fix". Calls run at depths 0
// through 8.
void addUpdates(const platform::Registry& registry, const std::string& key, const std::string& path, int depth,
                std::vector<std::string>& lines) {
  for (const std::string& name : registry.subkeys(RegRoot::LocalMachine, key)) {
    const std::string subkey = key + "\\" + name;
    const std::string description =
        registry.stringValue(RegRoot::LocalMachine, subkey, "Description").value_or("");
    if (!description.empty())
      lines.push_back(path + ": " + description);
    else if (depth < kMaxUpdateDepth)
      addUpdates(registry, subkey, path + " / " + name, depth + 1, lines);
  }
}

}  // namespace

// The text of CurrentVersion, such as "6.3", gives 6 and 3, with minor 0 when there is no dot. A
// CurrentMajorVersionNumber value then overrides both, and minor falls back to 0 when only the
// major number is stored.
WindowsVersionFacts ReadWindowsVersion(const platform::Registry& registry) {
  auto text = [&](std::string_view name) {
    return registry.stringValue(RegRoot::LocalMachine, kWindowsNt, name).value_or("");
  };
  WindowsVersionFacts facts;
  const std::string version = text("CurrentVersion");
  const auto dot = version.find('.');
  facts.major = leadingNumber(version);
  facts.minor = dot == std::string::npos ? 0 : leadingNumber(std::string_view(version).substr(dot + 1));
  if (auto major = registry.numberValue(RegRoot::LocalMachine, kWindowsNt, "CurrentMajorVersionNumber")) {
    facts.major = static_cast<unsigned>(*major);
    facts.minor = static_cast<unsigned>(
        registry.numberValue(RegRoot::LocalMachine, kWindowsNt, "CurrentMinorVersionNumber").value_or(0));
  }
  // CurrentBuild is preferred, with CurrentBuildNumber as the fallback. DisplayVersion falls back
  // to ReleaseId in the same way.
  std::string build = text("CurrentBuild");
  if (build.empty()) build = text("CurrentBuildNumber");
  facts.build = leadingNumber(build);
  facts.servicePack = text("CSDVersion");
  facts.displayVersion = text("DisplayVersion");
  if (facts.displayVersion.empty()) facts.displayVersion = text("ReleaseId");
  return facts;
}

std::string WindowsName(const WindowsVersionFacts& facts) {
  const unsigned major = facts.major;
  const unsigned minor = facts.minor;
  // The old table sees only the low 16 bits of the build, and the newer names below see the full
  // value.
  if (std::string old = name95To2003(major, minor, facts.build & 0xFFFF); !old.empty()) return old;
  std::string name;
  if (major == 6 && minor == 0) name = "Windows Vista";
  if (major == 6 && minor == 1) name = "Windows 7";
  if (major == 6 && minor == 2) name = "Windows 8";
  if (major == 6 && minor == 3) name = "Windows 8.1";
  // Build 22000 and above is Windows 11 even though the version stays 10.0, so 10.0.22631 gives
  // "Windows 11".
  if (major == 10 && minor == 0) name = facts.build >= kFirstWindows11Build ? "Windows 11" : "Windows 10";
  if (name.empty()) return "Unknown Windows version " + std::to_string(major) + "." + std::to_string(minor);
  // Windows 10 and 11 differ by their feature release more than by build.
  if (major >= 10 && !facts.displayVersion.empty()) name += " version " + facts.displayVersion;
  return name;
}

std::string OperatingSystemLine(const WindowsVersionFacts& facts) {
  // The mask applies only to major 4, whose build compares against the low 16 bits in
  // name95To2003. With no service pack, trimming drops the blank before " (", giving for example
  // "Windows 7 (Build: 7601) (6.1.7601)".
  const unsigned build = facts.major == 4 ? facts.build & 0xFFFF : facts.build;
  return trimmed(WindowsName(facts) + " (Build: " + std::to_string(build) + ") " + facts.servicePack) + " (" +
         std::to_string(facts.major) + "." + std::to_string(facts.minor) + "." + std::to_string(build) + ")";
}

std::vector<std::string> InstalledUpdateLines(const platform::Registry& registry) {
  std::vector<std::string> lines;
  // The walk starts at Updates with an empty path and depth 0.
  addUpdates(registry, std::string(kUpdates), "", 0, lines);
  return lines;
}

}  // namespace kv::tools
