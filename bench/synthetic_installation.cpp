/*
 * Writes a synthetic Windows installation's hive files from code and reports what was written.
 * HiveWriter creates an empty hive, takes values through HiveFile and commits.
 * writeSyntheticInstallation drives it for SOFTWARE, SYSTEM, DEFAULT and one NTUSER.DAT per bench
 * user, writing first the fixed values the target reads and then the bulk vendor, product and
 * module keys. No random source is used, so each run yields identical hives, and the exported
 * name, version and count functions let other code predict keys and values.
 * writeInstallationInChild runs the writer in a forked child, then lists the hives in the same
 * order and counts their keys and values by a recursive walk.
 */
#include "synthetic_installation.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "platform/hive_create.h"
#include "platform/hive_file.h"
#include "platform/registry.h"
#include "platform/reg_types.h"

namespace kv::bench {
namespace fs = std::filesystem;
using platform::HiveFile;
using platform::KeyPath;
using platform::RegValue;

namespace {

// The few values Windows itself keeps that the target reads to find its
// version, profiles, control set and 64-bit layout.
struct FixedValue {
  // Backslash-separated and relative to the hive root; fixed splits it with splitKeyPath.
  std::string key;  // hive-relative
  std::string name;
  std::uint32_t type;
  // Used as is for string types; for REG_DWORD_T it is parsed with std::stoul, so it must hold a
  // decimal number.
  std::string text;  // a DWORD as decimal text
};

std::vector<FixedValue> softwareValues() {
  using namespace platform;
  constexpr std::string_view nt = "Microsoft\\Windows NT\\CurrentVersion";
  const std::string profiles = std::string(nt) + "\\ProfileList";
  std::vector<FixedValue> out = {
      {std::string(nt), "ProductName", REG_SZ_T, "Windows 7 Professional"},
      {std::string(nt), "CurrentVersion", REG_SZ_T, "6.1"},
      {std::string(nt), "CurrentBuildNumber", REG_SZ_T, "7601"},
      {std::string(nt), "SystemRoot", REG_SZ_T, "C:\\Windows"},
      {profiles, "ProgramData", REG_EXPAND_SZ_T, "%SystemDrive%\\ProgramData"},
      {profiles, "Public", REG_EXPAND_SZ_T, "%SystemDrive%\\Users\\Public"},
      {profiles, "ProfilesDirectory", REG_EXPAND_SZ_T, "%SystemDrive%\\Users"},
      {profiles + "\\S-1-5-18", "ProfileImagePath", REG_EXPAND_SZ_T, "%systemroot%\\system32\\config\\systemprofile"},
      {"Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", REG_SZ_T, "C:\\Program Files"},
      {"Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir (x86)", REG_SZ_T, "C:\\Program Files (x86)"},
      {"Microsoft\\Windows\\CurrentVersion", "ProgramW6432Dir", REG_SZ_T, "C:\\Program Files"},
      {"Microsoft\\Windows\\CurrentVersion", "CommonFilesDir", REG_SZ_T, "C:\\Program Files\\Common Files"},
      {"Microsoft\\Windows\\CurrentVersion\\Run", "SoundMan", REG_SZ_T, "C:\\Windows\\SoundMan.exe"},
      {"Classes\\.txt", "", REG_SZ_T, "txtfile"},
      {"Wow6432Node\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", REG_SZ_T, "C:\\Program Files (x86)"},
      {"Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run", "Updater", REG_SZ_T,
       "C:\\Program Files (x86)\\Updater\\updater.exe"},
  };
  // After the fixed entries, adds one ProfileImagePath under ProfileList\<sid> for each bench
  // user, in benchUsers order.
  for (const auto& user : benchUsers())
    out.push_back({profiles + "\\" + user.sid, "ProfileImagePath", REG_EXPAND_SZ_T, "%SystemDrive%\\Users\\" + user.name});
  return out;
}

std::vector<FixedValue> systemValues() {
  using namespace platform;
  constexpr std::string_view env = "ControlSet001\\Control\\Session Manager\\Environment";
  // Select\Current is 1, the control set whose values are written under ControlSet001.
  return {
      {"Select", "Current", REG_DWORD_T, "1"},
      {"Select", "Default", REG_DWORD_T, "1"},
      {"Select", "LastKnownGood", REG_DWORD_T, "2"},
      {std::string(env), "PROCESSOR_ARCHITECTURE", REG_SZ_T, "AMD64"},
      {std::string(env), "windir", REG_EXPAND_SZ_T, "%SystemRoot%"},
      {std::string(env), "TEMP", REG_EXPAND_SZ_T, "%SystemRoot%\\TEMP"},
      {std::string(env), "Path", REG_EXPAND_SZ_T, "%SystemRoot%\\system32;%SystemRoot%"},
      {"ControlSet001\\Control\\Nls\\CodePage", "ACP", REG_SZ_T, "1252"},
      {"ControlSet001\\Services\\Tcpip\\Parameters", "Hostname", REG_SZ_T, "BENCH-PC"},
  };
}

std::vector<FixedValue> defaultValues() {
  // The DEFAULT hive gets just this one key and value.
  return {{"Control Panel\\Desktop", "Wallpaper", platform::REG_SZ_T, ""}};
}

std::vector<FixedValue> userValues(const BenchUser& user) {
  using namespace platform;
  // Every path here depends only on user.name, so users differ only in these strings.
  const std::string home = "C:\\Users\\" + user.name;
  constexpr std::string_view shell = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  return {
      {std::string(shell), "AppData", REG_SZ_T, home + "\\AppData\\Roaming"},
      {std::string(shell), "Local AppData", REG_SZ_T, home + "\\AppData\\Local"},
      {std::string(shell), "Desktop", REG_SZ_T, home + "\\Desktop"},
      {"Environment", "TEMP", REG_EXPAND_SZ_T, "%USERPROFILE%\\AppData\\Local\\Temp"},
      {"Software\\Microsoft\\Internet Explorer\\Main", "Start Page", REG_SZ_T, "http://www.example.com/"},
      {"Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Messenger", REG_SZ_T,
       "C:\\Program Files (x86)\\Messenger\\msg.exe"},
  };
}

RegValue text(std::string name, std::string_view value, std::uint32_t type = platform::REG_SZ_T) {
  // The same helper also writes REG_EXPAND_SZ_T values through type; the bytes come from
  // regStringData.
  return {std::move(name), type, platform::regStringData(value)};
}

RegValue dword(std::string name, std::uint32_t value) {
  return {std::move(name), platform::REG_DWORD_T, platform::regDwordData(value)};
}

// Bytes that differ from key to key without a random source, so every run
// writes the same hives.
RegValue binary(std::string name, std::size_t size, std::uint32_t seed) {
  // Each byte is the top 8 bits of a linear congruential state that advances once per byte, so
  // seed 0 yields 0x3C first. The same seed always gives the same bytes.
  RegValue v{std::move(name), platform::REG_BINARY_T, {}};
  v.data.resize(size);
  for (auto& b : v.data) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  return v;
}

std::string numbered(std::string_view word, int n, int digits) {
  char buf[32];
  // Pads n with zeros to digits places after word, e.g. (Module, 5, 2) gives Module05. A wider n
  // is not cut, so 1234 with 3 digits gives Vendor1234.
  std::snprintf(buf, sizeof buf, "%.*s%0*d", static_cast<int>(word.size()), word.data(), digits, n);
  return buf;
}

// Wraps one HiveFile for writing: each caller here sets all its values, then calls commit once.
class HiveWriter {
 public:
  explicit HiveWriter(const fs::path& file) {
    fs::create_directories(file.parent_path());
    platform::createEmptyHive(file);
    hive_ = std::make_unique<HiveFile>(file, fs::path());
  }

  void set(const KeyPath& key, const RegValue& value) { hive_->setValue(key, value); }
  void fixed(const std::vector<FixedValue>& values) {
    for (const auto& v : values) {
      // DWORD text goes through stoul, which throws on text that is not a number; every other type
      // is written as a string value of its own type.
      const KeyPath key = platform::splitKeyPath(v.key);
      if (v.type == platform::REG_DWORD_T)
        set(key, dword(v.name, static_cast<std::uint32_t>(std::stoul(v.text))));
      else
        set(key, text(v.name, v.text, v.type));
    }
  }
  void commit() { hive_->commit(); }

 private:
  std::unique_ptr<HiveFile> hive_;
};

// SOFTWARE\VendorNNN\ProductNN\ModuleNN (below `base`), as installers leave them.
void writeMachineVendors(HiveWriter& hive, const KeyPath& base, int vendors, const InstallationShape& shape,
                         std::string_view programFiles) {
  // Each vendor gets Url, each product DisplayName and Installed, and each module InstallPath,
  // Version, Flags and sometimes Description. With the default shape that is 1 + 20 × (1 + 12) =
  // 261 keys per vendor.
  for (int v = 0; v < vendors; ++v) {
    KeyPath vendorKey = base;
    vendorKey.push_back(vendorName(v));
    hive.set(vendorKey, text("Url", "http://www." + vendorName(v) + ".example/"));
    for (int p = 0; p < shape.machineProducts; ++p) {
      KeyPath productKey = vendorKey;
      productKey.push_back(productName(p));
      hive.set(productKey, text("DisplayName", vendorName(v) + " " + productName(p)));
      hive.set(productKey, dword("Installed", 1));
      const std::string folder = std::string(programFiles) + "\\" + vendorName(v) + "\\" + productName(p);
      for (int m = 0; m < shape.machineModules; ++m) {
        KeyPath moduleKey = productKey;
        moduleKey.push_back(moduleName(m));
        // The seed is distinct per module while products and modules stay below 100. For example,
        // v=1, p=2, m=3 gives 10203, so Flags is 8 + 3 × 8 = 32 bytes, and since 10203 is
        // divisible by 3, Description is written.
        const auto seed = static_cast<std::uint32_t>(v * 10000 + p * 100 + m);
        hive.set(moduleKey, text("InstallPath", folder + "\\" + moduleName(m) + ".dll"));
        hive.set(moduleKey, dword("Version", moduleVersion(v, p, m)));
        hive.set(moduleKey, binary("Flags", 8 + static_cast<std::size_t>(seed % 5) * 8, seed));
        if (seed % 3 == 0)
          hive.set(moduleKey, text("Description", "%ProgramFiles%\\" + vendorName(v) + "\\readme.txt",
                                   platform::REG_EXPAND_SZ_T));
      }
    }
  }
}

void writeUserVendors(HiveWriter& hive, const BenchUser& user, const InstallationShape& shape) {
  const std::string documents = "C:\\Users\\" + user.name + "\\Documents\\";
  // Every user hive gets the same keys and values; only the RecentFile paths differ, through
  // user.name.
  for (int v = 0; v < shape.userVendors; ++v) {
    const KeyPath vendorKey{"Software", vendorName(v)};
    hive.set(vendorKey, binary("LastRun", 8, static_cast<std::uint32_t>(v)));
    for (int p = 0; p < shape.userProducts; ++p) {
      KeyPath productKey = vendorKey;
      productKey.push_back(productName(p));
      hive.set(productKey, binary("WindowPos", 16, static_cast<std::uint32_t>(v * 100 + p)));
      hive.set(productKey, dword("Language", 1033));
      for (int m = 0; m < shape.userModules; ++m) {
        KeyPath moduleKey = productKey;
        moduleKey.push_back(moduleName(m));
        const auto seed = static_cast<std::uint32_t>(v * 10000 + p * 100 + m);
        // The file number is p * 100 + m in four digits, e.g. p=3, m=5 gives file0305.txt.
        hive.set(moduleKey, text("RecentFile", documents + vendorName(v) + "\\" + numbered("file", p * 100 + m, 4) + ".txt"));
        hive.set(moduleKey, dword("Count", userModuleCount(v, p, m)));
        hive.set(moduleKey, binary("State", 12, seed));
      }
    }
  }
}

// A depth-first walk that reuses one KeyPath, pushing each child name before recursing and popping
// it after. The key itself always counts, a key whose values are absent adds none, and a key
// without subkey names ends the branch.
void countKey(const HiveFile& hive, KeyPath& key, HiveCounts& counts) {
  ++counts.keys;
  if (auto values = hive.values(key)) counts.values += values->size();
  const auto children = hive.subkeyNames(key);
  if (!children) return;
  for (const auto& child : *children) {
    key.push_back(child);
    countKey(hive, key, counts);
    key.pop_back();
  }
}

}  // namespace

const std::vector<BenchUser>& benchUsers() {
  // Built once on the first call; its order sets both the ProfileList entries and the order of the
  // user hives.
  static const std::vector<BenchUser> users = {
      {"Alice", "S-1-5-21-1004336348-1177238915-682003330-1001"},
      {"Bob", "S-1-5-21-1004336348-1177238915-682003330-1002"},
      {"Carol", "S-1-5-21-1004336348-1177238915-682003330-1003"},
      {"Dave", "S-1-5-21-1004336348-1177238915-682003330-1004"},
      {"Erin", "S-1-5-21-1004336348-1177238915-682003330-1005"},
  };
  return users;
}

std::string vendorName(int vendor) { return numbered("Vendor", vendor, 3); }
std::string productName(int product) { return numbered("Product", product, 2); }
std::string moduleName(int module) { return numbered("Module", module, 2); }

std::uint32_t moduleVersion(int vendor, int product, int module) {
  // Yields 0 to 9, e.g. (1, 2, 3) gives (7 + 6 + 3) % 10 = 6.
  return static_cast<std::uint32_t>((vendor * 7 + product * 3 + module) % 10);
}

std::uint32_t userModuleCount(int vendor, int product, int module) {
  // Yields 0 to 96, e.g. (1, 2, 3) gives 10203 % 97 = 18.
  return static_cast<std::uint32_t>((vendor * 10000 + product * 100 + module) % 97);
}

namespace {

fs::path configFolder(const fs::path& systemDrive) { return systemDrive / "Windows" / "System32" / "config"; }
fs::path userHive(const fs::path& systemDrive, const BenchUser& user) {
  return systemDrive / "Users" / user.name / "NTUSER.DAT";
}

}  // namespace

void writeSyntheticInstallation(const fs::path& systemDrive, const InstallationShape& shape) {
  // These folders are created even though nothing is written into them here.
  for (const char* folder : {"Windows/SysWOW64", "ProgramData", "Program Files", "Program Files (x86)", "Users/Public"})
    fs::create_directories(systemDrive / folder);
  const fs::path config = configFolder(systemDrive);

  HiveWriter software(config / "SOFTWARE");
  software.fixed(softwareValues());
  // SOFTWARE gets vendors at its root and the first wow64Vendors again under Wow6432Node with x86
  // paths, all before its single commit.
  writeMachineVendors(software, {}, shape.machineVendors, shape, "C:\\Program Files");
  writeMachineVendors(software, {"Wow6432Node"}, shape.wow64Vendors, shape, "C:\\Program Files (x86)");
  software.commit();

  HiveWriter system(config / "SYSTEM");
  system.fixed(systemValues());
  system.commit();

  HiveWriter defaults(config / "DEFAULT");
  defaults.fixed(defaultValues());
  defaults.commit();

  // Each user hive is opened, filled and committed within one pass of the loop.
  for (const auto& user : benchUsers()) {
    HiveWriter ntuser(userHive(systemDrive, user));
    ntuser.fixed(userValues(user));
    writeUserVendors(ntuser, user, shape);
    ntuser.commit();
  }
}

std::vector<fs::path> syntheticHiveFiles(const fs::path& systemDrive) {
  const fs::path config = configFolder(systemDrive);
  // Uses the same paths and order as writeSyntheticInstallation: the three machine hives, then
  // each bench user's NTUSER.DAT.
  std::vector<fs::path> hives = {config / "SOFTWARE", config / "SYSTEM", config / "DEFAULT"};
  for (const auto& user : benchUsers()) hives.push_back(userHive(systemDrive, user));
  return hives;
}

HiveCounts countHive(const fs::path& file) {
  // Opens the hive with an empty second path and walks from the root, so the root key is included
  // in the count.
  const HiveFile hive(file, fs::path());
  HiveCounts counts;
  KeyPath key;
  countKey(hive, key, counts);
  return counts;
}

WrittenInstallation writeInstallationInChild(const fs::path& systemDrive, const InstallationShape& shape) {
  const auto start = std::chrono::steady_clock::now();
  // Flushing before fork keeps buffered output from being written twice, once by each process.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot start the process that writes the hives");
  if (pid == 0) {
    try {
      writeSyntheticInstallation(systemDrive, shape);
      // _exit skips exit handlers and static destructors, and it does not flush stdio, so the
      // flush is done by hand first.
      std::fflush(nullptr);
      ::_exit(0);
    } catch (const std::exception& e) {
      // An exception in the child becomes a message on stderr and exit status 1.
      std::fprintf(stderr, "cannot write the installation: %s\n", e.what());
      std::fflush(nullptr);
      ::_exit(1);
    }
  }
  int status = 0;
  // A failed wait, a child killed by a signal, or a nonzero exit status all throw here.
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("writing the installation failed");
  WrittenInstallation written;
  // writeTime spans fork, writing and waiting, and stops before the hives are counted.
  written.writeTime = std::chrono::steady_clock::now() - start;
  written.hives = syntheticHiveFiles(systemDrive);
  // Keys, values and file sizes are summed over every hive in the parent, after the child has
  // finished.
  for (const auto& hive : written.hives) {
    const auto counts = countHive(hive);
    written.total.keys += counts.keys;
    written.total.values += counts.values;
    written.hiveBytes += fs::file_size(hive);
  }
  return written;
}

}  // namespace kv::bench
