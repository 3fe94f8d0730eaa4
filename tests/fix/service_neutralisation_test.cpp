// Neutralising a threat service of a built installation: backup first, the
// start type changed in the SYSTEM hive and read back as the next run opens
// it, the file actions on the service's file.
#include "fix/service_neutralisation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "fix/services_installation.h"
#include "platform/reg_export.h"
#include "platform/reg_text.h"

namespace kv::fix {
namespace {
namespace fs = std::filesystem;
using platform::RegRoot;
using test::ServicesInstallation;

// ControlSet002 is the set these tests expect to change; ActionsOfTheList checks that the same
// service in ControlSet001 keeps Start 2.
constexpr const char* kEvilKey = "SYSTEM\\ControlSet002\\Services\\EvilSvc";

// Every value below `key`, by key path.
using Values = std::map<std::string, std::vector<platform::RegValue>>;
// Walks depth first, keyed by full path with each subkey joined by a backslash, so two snapshots
// compare key by key and value by value, in the order values() returns them.
void collect(const platform::Registry& reg, const std::string& key, Values& out) {
  out[key] = reg.values(RegRoot::LocalMachine, key);
  for (const std::string& sub : reg.subkeys(RegRoot::LocalMachine, key)) collect(reg, key + "\\" + sub, out);
}
// Covers both control sets, so a comparison also catches a change in the set not in use.
Values allServices(const platform::Registry& reg) {
  Values out;
  collect(reg, "SYSTEM\\ControlSet001\\Services", out);
  collect(reg, "SYSTEM\\ControlSet002\\Services", out);
  return out;
}

// Returns an empty vector when the file cannot be opened.
std::vector<char> bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Appends " failed" to each step that was not done, so a single list of strings shows both the
// order and the outcome of the steps.
std::vector<std::string> actionsOf(const ServiceNeutralisation& report) {
  std::vector<std::string> out;
  for (const ServiceStep& step : report.steps) out.push_back(step.action + (step.done ? "" : " failed"));
  return out;
}

std::optional<std::uint64_t> number(ServicesInstallation& installation, const char* key, const char* name) {
  return installation.target().registry().numberValue(RegRoot::LocalMachine, key, name);
}

TEST(NeutraliseService, ManualTouchesOnlyThatServiceAndItsBackupImportsBack) {
  ServicesInstallation installation;
  const Values before = allServices(installation.target().registry());
  const fs::path backup = installation.folder() / "backup" / "EvilSvc.reg";

  const ServiceNeutralisation report =
      NeutraliseService(installation.removal(), "EvilSvc", scan::parseServiceActions("manual"), backup);
  EXPECT_TRUE(report.complete());
  // Manual writes Start 3 and ErrorControl 0 in the service's own key. The warning names the
  // service by both its display name and its key name.
  EXPECT_EQ(actionsOf(report), (std::vector<std::string>{"backup", "manual"}));
  EXPECT_NE(report.warning.find("Evil Update Service"), std::string::npos) << report.warning;
  EXPECT_NE(report.warning.find("EvilSvc"), std::string::npos) << report.warning;

  installation.reopen();
  Values after = allServices(installation.target().registry());
  EXPECT_EQ(number(installation, kEvilKey, "Start"), 3u);
  EXPECT_EQ(number(installation, kEvilKey, "ErrorControl"), 0u);
  // Every key except EvilSvc's, in both control sets, must hold exactly the values it held before.
  for (auto& [key, values] : after) {
    if (key == kEvilKey) continue;
    EXPECT_EQ(values, before.at(key)) << key;
  }

  const auto exported = bytesOf(backup);
  ASSERT_GE(exported.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(exported[0]), 0xFF) << "UTF-16 with its byte-order mark";
  // The export is read back by the same text parser and replayed after the key is deleted.
  // Equality with the first snapshot after a reopen therefore shows the backup restores Start and
  // ErrorControl too.
  const auto ops = platform::parseRegText(std::vector<std::uint8_t>(exported.begin(), exported.end()));
  auto& reg = installation.target().registry();
  ASSERT_TRUE(reg.deleteKey(RegRoot::LocalMachine, kEvilKey));
  EXPECT_TRUE(platform::importOperations(reg, ops).ok());
  reg.flush();
  installation.reopen();
  EXPECT_EQ(allServices(installation.target().registry()), before) << "the backup holds the key and its subkeys";
}

TEST(NeutraliseService, ActionsOfTheList) {
  struct Case {
    const char* actions;
    std::uint64_t start;
    std::vector<std::string> steps;
    bool fileKept;
    bool renamedKept;
  };
  // An empty list and deactivate both give Start 4. With deactivate,manual only manual runs,
  // giving Start 3. stop,terminate runs after deactivate, with terminate before stop. renamefile
  // leaves the file with _tobedeleted appended, and deletefile after it removes that renamed file
  // as well.
  const Case cases[] = {
      {"", 4, {"backup", "deactivate"}, true, false},
      {"deactivate", 4, {"backup", "deactivate"}, true, false},
      {"deactivate,manual", 3, {"backup", "manual"}, true, false},
      {"stop,terminate", 4, {"backup", "deactivate", "terminate", "stop"}, true, false},
      {"renamefile", 4, {"backup", "deactivate", "renamefile"}, false, true},
      {"renamefile,deletefile", 4, {"backup", "deactivate", "renamefile", "deletefile"}, false, false},
      {"deletefile", 4, {"backup", "deactivate", "deletefile"}, false, false},
  };
  for (const Case& c : cases) {
    ServicesInstallation installation;
    const ServiceNeutralisation report = NeutraliseService(installation.removal(), "EvilSvc",
                                                           scan::parseServiceActions(c.actions),
                                                           installation.folder() / "EvilSvc.reg");
    EXPECT_EQ(actionsOf(report), c.steps) << c.actions;
    installation.reopen();
    EXPECT_EQ(number(installation, kEvilKey, "Start"), c.start) << c.actions;
    EXPECT_EQ(number(installation, kEvilKey, "ErrorControl"), 0u) << c.actions;
    const fs::path file = installation.drive() / "Windows" / "System32" / "evilsvc.exe";
    EXPECT_EQ(fs::exists(file), c.fileKept) << c.actions;
    EXPECT_EQ(fs::exists(file.string() + "_tobedeleted"), c.renamedKept) << c.actions;
    EXPECT_EQ(number(installation, "SYSTEM\\ControlSet001\\Services\\EvilSvc", "Start"), 2u)
        << "the control set not in use stays";
  }
}

// Without a backup nothing changes: not of a missing service, not of a key
// that is no service, not when the backup cannot be written.
TEST(NeutraliseService, NothingChangesWithoutABackup) {
  ServicesInstallation installation;
  // A plain file named file, so the last case's backup path runs through a file where a folder is
  // needed.
  std::ofstream(installation.folder() / "file") << "x";
  struct Case {
    const char* key;
    fs::path backup;
  };
  // ..\\EvilSvc is refused even though it ends in the name of a real service. Only the last case
  // names EvilSvc itself, and it fails at the backup path.
  const Case cases[] = {
      {"NoSuchSvc", installation.folder() / "a.reg"},
      {"Tcpip", installation.folder() / "b.reg"},
      {"..\\EvilSvc", installation.folder() / "c.reg"},
      {"EvilSvc", installation.folder() / "file" / "d.reg"},
  };
  // The hive's bytes are taken once and must still match after all four cases. The service's file
  // must also still exist, though each list asked for deletefile.
  const auto hive = bytesOf(installation.systemHive());
  for (const Case& c : cases) {
    const ServiceNeutralisation report = NeutraliseService(installation.removal(), c.key,
                                                           scan::parseServiceActions("manual,deletefile"), c.backup);
    EXPECT_EQ(actionsOf(report), std::vector<std::string>{"backup failed"}) << c.key;
    EXPECT_TRUE(report.warning.empty()) << c.key;
    EXPECT_FALSE(fs::exists(c.backup)) << c.key;
  }
  EXPECT_EQ(bytesOf(installation.systemHive()), hive);
  EXPECT_TRUE(fs::exists(installation.drive() / "Windows" / "System32" / "evilsvc.exe"));
}

TEST(NeutraliseService, TheSharedServiceHostStays) {
  ServicesInstallation installation;
  // Netsvc's file is svchost.exe. Its key is still deactivated, but both file actions report
  // failure and the file stays.
  const ServiceNeutralisation report =
      NeutraliseService(installation.removal(), "Netsvc", scan::parseServiceActions("renamefile,deletefile"),
                        installation.folder() / "Netsvc.reg");
  EXPECT_EQ(actionsOf(report),
            (std::vector<std::string>{"backup", "deactivate", "renamefile failed", "deletefile failed"}));
  EXPECT_TRUE(fs::exists(installation.drive() / "Windows" / "System32" / "svchost.exe"));
  installation.reopen();
  EXPECT_EQ(number(installation, "SYSTEM\\ControlSet002\\Services\\Netsvc", "Start"), 4u);
}

TEST(NeutraliseService, NumbersKeepTheirStoredType) {
  ServicesInstallation installation;
  // An empty action list acts as deactivate and writes Start 4. OddSvc stores Start as a
  // big-endian DWORD, so the 4 goes into the last of its four bytes and the type is kept.
  const ServiceNeutralisation report = NeutraliseService(installation.removal(), "OddSvc", {},
                                                         installation.folder() / "OddSvc.reg");
  EXPECT_TRUE(report.complete());
  installation.reopen();
  const auto& reg = installation.target().registry();
  const char* key = "SYSTEM\\ControlSet002\\Services\\OddSvc";
  EXPECT_EQ(reg.value(RegRoot::LocalMachine, key, "Start"),
            (platform::RegValue{"Start", platform::REG_DWORD_BIG_ENDIAN_T, {0, 0, 0, 4}}));
  EXPECT_EQ(reg.value(RegRoot::LocalMachine, key, "ErrorControl"),
            (platform::RegValue{"ErrorControl", platform::REG_DWORD_T, platform::regDwordData(0)}));
}

}  // namespace
}  // namespace kv::fix
