// The startup, Winsock and service lists over real hives (a Windows 7 SYSTEM hive, a
// Windows 10 one with its logs, and two real user hives), compared with what
// reglookup, run as a program of its own, shows under the same keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/text_codec.h"
#include "support/real_fixtures.h"
#include "tools/service_list.h"
#include "tools/startup_list.h"
#include "tools/winsock_list.h"
#include "tools_installation.h"

namespace kv::tools {
namespace {

namespace fs = std::filesystem;

// These account identifiers are paired with the planted user hives. They form the start of the
// place string that the startup test compares against each item's RegPrefix.
constexpr const char* kVibranium = "S-1-5-21-7000000001-7000000002-7000000003-1001";
constexpr const char* kTester = "S-1-5-21-7000000001-7000000002-7000000003-1002";

// reglookup writes a byte it does not print as itself as "%XX" ("%" and
// "," among them).
std::string unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" counts as an escape only when two hex digits follow it. For example, "a%2Cb" becomes
    // "a,b", while a "%" near the end of the text is copied as it is.
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// `names` holds the key path parts followed by the value name as the last element.
struct LookupRow {
  std::vector<std::string> names;  // keys and value name, each unescaped
  std::string type;
  std::string data;  // unescaped
};

// Every value below `key` of the hive file, as reglookup lists it.
std::vector<LookupRow> reglookup(const fs::path& hive, const std::string& key) {
  // `-H` drops the header line and `-p` limits the output to the key's subtree. Errors are
  // discarded, so a failing run simply yields no rows.
  const auto result = kv::test::runCommand("reglookup -H -p '" + key + "' '" + hive.string() + "' 2>/dev/null");
  std::vector<LookupRow> rows;
  std::istringstream in(result.out);
  for (std::string line; std::getline(in, line);) {
    // path,type,data,mtime: the fields hold no comma, reglookup escapes it.
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
    // Key rows and rows with too few fields are skipped, which leaves only values.
    if (fields.size() < 3 || fields[1] == "KEY") continue;
    // A "/" inside a name is escaped too: split first.
    std::vector<std::string> names;
    std::stringstream path(fields[0]);
    for (std::string name; std::getline(path, name, '/');)
      if (!name.empty()) names.push_back(unescaped(name));
    if (!names.empty()) rows.push_back({std::move(names), fields[1], unescaped(fields[2])});
  }
  return rows;
}

// Whether the row is a value directly in `key` ("/a/b"), names compared
// without case (reglookup gives the stored case).
bool directlyIn(const LookupRow& row, const std::string& key) {
  std::string parent;
  for (std::size_t i = 0; i + 1 < row.names.size(); ++i) parent += "/" + row.names[i];
  return platform::foldCase(parent) == platform::foldCase(key);
}

// `name` gives the test-name suffix, `system` is the fixture's base name, and each entry in `logs`
// is planted as "SYSTEM.<log>".
struct RealHives {
  const char* name;
  const char* system;
  std::vector<const char*> logs;
};

class RealHivesTest : public ::testing::TestWithParam<RealHives> {
 protected:
  RealHivesTest()
      : installation_("realhives", [this](const fs::path& drive, const fs::path& work) {
          const RealHives& hives = GetParam();
          const fs::path config = drive / "Windows/System32/config";
          // system_ keeps the unpacked copy in `work`, so reglookup reads the hive as shipped
          // rather than the planted file the installation opens.
          system_ = plant(std::string("hives/") + hives.system + ".xz", work, config / "SYSTEM");
          for (const char* log : hives.logs)
            plant(std::string("hives/") + hives.system + "." + log + ".xz", work,
                  config / (std::string("SYSTEM.") + log));
          users_.emplace_back(kVibranium, plant("hives/NTUSER.DAT.xz", work, drive / "Users/vibranium/NTUSER.DAT"));
          // The second user hive is planted only when its fixture exists.
          if (fs::exists(kv::test::realFixturesDir() / "hives/NTUSER-RunTests.DAT.xz"))
            users_.emplace_back(kTester,
                                plant("hives/NTUSER-RunTests.DAT.xz", work, drive / "Users/Tester/NTUSER.DAT"));
        }) {}

  static fs::path plant(const std::string& relative, const fs::path& work, const fs::path& destination) {
    const fs::path copy = kv::test::realFixture(relative, work);
    fs::copy_file(copy, destination, fs::copy_options::overwrite_existing);
    return copy;
  }
  // The control set that "Select\Current" names, as reglookup reads it.
  std::string currentControlSet() {
    for (const LookupRow& row : reglookup(system_, "/Select"))
      if (row.names.back() == "Current") {
        char name[32];
        // The data is parsed as hex and formatted to three digits, so 1 becomes "/ControlSet001".
        // "/ControlSet001" is also the answer when there is no "Current" value.
        std::snprintf(name, sizeof name, "/ControlSet%03d", static_cast<int>(std::stoul(row.data, nullptr, 16)));
        return name;
      }
    return "/ControlSet001";
  }

  fs::path system_;
  std::vector<std::pair<std::string, fs::path>> users_;
  test::ToolsInstallation installation_;
};

using Entry = std::tuple<std::string, std::string, std::string>;  // place, value, command

TEST_P(RealHivesTest, StartupListGivesTheEntriesReglookupShowsUnderTheSameKeys) {
  TStartupList list(installation_.files());
  list.Refresh(AllStartupLocations());
  // A live system's logs may have been replayed in a copy; reglookup reads
  // the hive file only, so compare only where the two can agree.
  std::multiset<Entry> ours;
  std::multiset<Entry> theirs;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const TStartupItem& item = list[i];
    // Only user Run-family items with a RegPrefix and the three system places are compared.
    const bool userRun = item.IsRunKey() && !IsMachineLocation(item.Location);
    const bool systemPlace = item.Location == TStartupLocation::slLocalSessMngrBootExec ||
                             item.Location == TStartupLocation::slLocalSesssMngrKnownDLLs ||
                             item.Location == TStartupLocation::slLocalPrintMonitor;
    if (!(userRun && item.RegPrefix != "") && !systemPlace) continue;
    // Disabled system-place items with an empty command have no value to match, so they are
    // skipped.
    if (item.Status == TStartupStatus::ssDisabled1 && item.CommandLine.empty() && systemPlace) continue;
    // An ssDisabled3 item is compared under the active place with "; " before its command, so it
    // matches a value in the unsuffixed key whose data begins with "; ".
    const std::string command = item.Status == TStartupStatus::ssDisabled3 ? "; " + item.CommandLine : item.CommandLine;
    ours.emplace(item.RegPrefix + "|" + std::string(LocationString(item.Location)) + "|" +
                     std::string(StatusSuffix(item.Status == TStartupStatus::ssDisabled3 ? TStartupStatus::ssActive
                                                                                          : item.Status)),
                 item.Value, command);
  }
  // Four run key names in three forms each ("", "-" and "-Disabled") make twelve keys per user
  // hive.
  constexpr std::array<const char*, 4> kRunNames = {"Run", "RunServices", "RunOnce", "RunOnceEx"};
  for (const auto& [sid, hive] : users_) {
    for (const char* run : kRunNames)
      for (const char* suffix : {"", "-", "-Disabled"}) {
        const std::string key = std::string("/Software/Microsoft/Windows/CurrentVersion/") + run + suffix;
        for (const LookupRow& row : reglookup(hive, key))
          if (directlyIn(row, key) && (row.type == "SZ" || row.type == "EXPAND_SZ"))
            theirs.emplace(sid + "|HK_CU:" + run + "|" + suffix, row.names.back(), row.data);
      }
  }
  const std::string control = currentControlSet() + "/Control";
  for (const LookupRow& row : reglookup(system_, control + "/Session Manager/BootExecute"))
    theirs.emplace("|Boot Execute|", "BootExecute", row.data.substr(0, row.data.find('|')));
  const std::string knownDlls = control + "/Session Manager/KnownDLLs";
  for (const LookupRow& row : reglookup(system_, knownDlls))
    if (directlyIn(row, knownDlls) && (row.type == "SZ" || row.type == "EXPAND_SZ" || row.type == "MULTI_SZ"))
      theirs.emplace("|Known DLLs|", row.names.back(), row.data.substr(0, row.data.find('|')));
  const std::string monitors = control + "/Print/Monitors";
  for (const LookupRow& row : reglookup(system_, monitors)) {
    // Each monitor is a key holding a Driver string value, such as ".../Monitors/Local
    // Port/Driver".
    if (row.names.size() < 2 || row.names.back() != "Driver" || (row.type != "SZ" && row.type != "EXPAND_SZ")) continue;
    // Dropping the value name leaves the monitor key, so directlyIn accepts only monitors that sit
    // directly under Monitors.
    const LookupRow monitor{{row.names.begin(), row.names.end() - 1}, {}, {}};
    if (directlyIn(monitor, monitors)) theirs.emplace("|Print Monitor|", monitor.names.back(), row.data);
  }
  // This guards against both sides being empty, which would make the comparison pass without
  // checking anything.
  EXPECT_FALSE(theirs.empty());
  std::vector<Entry> onlyOurs;
  std::vector<Entry> onlyTheirs;
  // Both multisets are sorted by the same tuple order, so set_difference finds the entries on one
  // side only and counts duplicates.
  std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(onlyOurs));
  std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(), std::back_inserter(onlyTheirs));
  for (const auto& [place, value, command] : onlyOurs) ADD_FAILURE() << "only listed: " << place << " " << value << "=" << command;
  for (const auto& [place, value, command] : onlyTheirs) ADD_FAILURE() << "not listed: " << place << " " << value << "=" << command;
}

// The vectors are compared in order, so our list must give the 32-bit protocols, the 64-bit
// protocols, the 32-bit name spaces and then the 64-bit name spaces, as these loops build them.
TEST_P(RealHivesTest, WinsockListGivesTheProvidersReglookupShowsInBothCatalogues) {
  TLSPList list(installation_.files(), nullptr);
  list.Refresh();
  std::vector<std::string> ours;
  for (std::size_t i = 0; i < list.Count(); ++i)
    ours.push_back((list[i].DriverType == TDriverType::dtProtocol ? "P" : "N") +
                   std::string(list[i].Catalog64 ? "64 " : " ") + list[i].Filename);
  std::vector<std::string> theirs;
  const std::string parameters = currentControlSet() + "/Services/WinSock2/Parameters";
  for (const char* bits : {"", "64"}) {
    for (const LookupRow& row : reglookup(system_, parameters + "/Protocol_Catalog9/Catalog_Entries" + bits))
      if (row.names.back() == "PackedCatalogItem")
        theirs.push_back(std::string("P") + bits + " " + row.data.substr(0, row.data.find('\0')));
  }
  for (const char* bits : {"", "64"}) {
    for (const LookupRow& row : reglookup(system_, parameters + "/NameSpace_Catalog5/Catalog_Entries" + bits))
      if (row.names.back() == "LibraryPath") theirs.push_back(std::string("N") + bits + " " + row.data);
  }
  EXPECT_GT(theirs.size(), 10u);
  EXPECT_EQ(ours, theirs);
  // Every transport provider has a GUID; name-space providers may not.
  for (std::size_t i = 0; i < list.Count(); ++i)
    if (list[i].DriverType == TDriverType::dtProtocol) {
      // 38 characters is the length of a braced GUID string.
      EXPECT_EQ(list[i].GUIDString.size(), 38u) << i;
    }
}

// The names of the keys directly below `key`, as reglookup lists them.
std::vector<std::string> reglookupSubkeys(const fs::path& hive, const std::string& key) {
  const auto depth = static_cast<std::size_t>(std::count(key.begin(), key.end(), '/'));
  const auto result = kv::test::runCommand("reglookup -H -t KEY -p '" + key + "' '" + hive.string() + "' 2>/dev/null");
  std::vector<std::string> names;
  std::istringstream in(result.out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> parts;
    std::stringstream path(line.substr(0, line.find(',')));
    for (std::string name; std::getline(path, name, '/');)
      if (!name.empty()) parts.push_back(unescaped(name));
    if (parts.size() == depth + 1) names.push_back(parts.back());
  }
  return names;
}

TEST_P(RealHivesTest, ServicesOfTheControlSetInUseAreTheKeysAndImagePathsReglookupShows) {
  TServiceList list(installation_.files());
  list.Refresh();
  std::multiset<std::pair<std::string, std::string>> ours;
  for (std::size_t i = 0; i < list.Count(); ++i)
    if (list[i].IsActive()) ours.emplace(platform::foldCase(list[i].RegistryKey), list[i].Filename);
  const std::string services = currentControlSet() + "/Services";
  std::map<std::string, std::string> imagePaths;
  for (const LookupRow& row : reglookup(system_, services))
    if (row.names.size() == 4 && row.names.back() == "ImagePath" && (row.type == "SZ" || row.type == "EXPAND_SZ"))
      imagePaths[platform::foldCase(row.names[2])] = row.data;
  std::multiset<std::pair<std::string, std::string>> theirs;
  for (const std::string& name : reglookupSubkeys(system_, services)) {
    const std::string key = platform::foldCase(name);
    theirs.emplace(key, imagePaths.contains(key) ? imagePaths[key] : "");
  }
  EXPECT_GT(theirs.size(), 100u);
  std::vector<std::pair<std::string, std::string>> onlyOurs;
  std::vector<std::pair<std::string, std::string>> onlyTheirs;
  std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(onlyOurs));
  std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(), std::back_inserter(onlyTheirs));
  // reglookup reads the hive file without its logs; services the logs add
  // (the Windows 10 hive's replay adds one) are ours alone.
  if (GetParam().logs.empty())
    for (const auto& [key, image] : onlyOurs) ADD_FAILURE() << "only listed: " << key << " " << image;
  for (const auto& [key, image] : onlyTheirs) ADD_FAILURE() << "not listed: " << key << " " << image;
}

// Each test name ends with the parameter's name. The Windows 10 case uses the SYSTEM_B fixture and
// plants its LOG1 and LOG2 files.
INSTANTIATE_TEST_SUITE_P(RealSystemHives, RealHivesTest,
                         ::testing::Values(RealHives{"Windows7", "SYSTEM", {}},
                                           RealHives{"Windows10", "SYSTEM_B", {"LOG1", "LOG2"}}),
                         [](const ::testing::TestParamInfo<RealHives>& hives) { return std::string(hives.param.name); });

}  // namespace
}  // namespace kv::tools
