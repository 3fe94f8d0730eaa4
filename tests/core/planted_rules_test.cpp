// Every rule of the shipped Families.tvi and every entry of Services.tvs,
// given what it looks for in a generated installation, finds it: a rule
// whose placeholders, paths, patterns or conditions cannot reach what the
// source named fails here, named by its rule ID.
#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/exit_codes.h"
#include "program_session.h"
#include "rules/comma_text.h"
#include "support/built_installations.h"
#include "support/temp_dir.h"

namespace kv::core {
namespace {
namespace fs = std::filesystem;

const fs::path kData = fs::path(KV_TEST_DATA).parent_path().parent_path() / "data";
const std::string kSid = "S-1-5-21-9000000001-9000000002-9000000003-1001";

// Where the rules' placeholders lie in the "planted" installation.
const std::vector<std::pair<std::string, std::string>> kFolders = {
    {"<$SYSDRIVE>\\", ""},
    {"<$WINDIR>", "Windows"},
    {"<$TEMP>", "Windows\\Temp"},
    {"<$PROGRAMFILES>", "Program Files"},
    {"<$COMMONAPPDATA>", "ProgramData"},
    {"<$COMMONSTARTUP>", "ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    {"<$APPDATA>", "Users\\Ann\\AppData\\Roaming"},
    {"<$LOCALAPPDATA>", "Users\\Ann\\AppData\\Local"},
    {"<$PROFILE>", "Users\\Ann"},
    {"<$STARTUP>", "Users\\Ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    {"<$PROGRAMS>", "Users\\Ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
};

bool startsNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) return false;
  return true;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// A text that a wildcard pattern matches: every "*" stands for "x".
std::string matching(std::string pattern) {
  replaceAll(pattern, "*", "x");
  return pattern;
}

// The file or folder a rule names, relative to the drive root.
std::string driveRelative(const std::string& path) {
  for (const auto& [placeholder, folder] : kFolders)
    if (path.starts_with(placeholder)) {
      std::string rest = folder + path.substr(placeholder.size());
      if (rest.starts_with("\\")) rest.erase(0, 1);
      if (rest.find("<$") != std::string::npos) break;
      return matching(rest);
    }
  throw std::runtime_error("no folder of the planted installation for " + path);
}

// A key name that the rule's name or pattern matches.
std::string keyName(std::string name) {
  if (!name.starts_with("<regexpr>^")) return matching(name);
  name = name.substr(10, name.size() - 11);
  replaceAll(name, "[0-9A-F]{4}", "7E57");
  replaceAll(name, "\\.", ".");
  if (name.find_first_of("[](){}+?|\\*") != std::string::npos) throw std::runtime_error("pattern not planted: " + name);
  return name;
}

std::string regText(std::string text) {
  replaceAll(text, "\\", "\\\\");
  replaceAll(text, "\"", "\\\"");
  return "\"" + text + "\"";
}

// What is planted, written into a copy of the "planted" description.
class Planting {
 public:
  explicit Planting(const fs::path& description) : dir_(description) {
    fs::copy(test::imageDescription("planted"), dir_, fs::copy_options::recursive);
  }

  void key(const std::string& root, const std::string& path, const std::string& name,
           const std::string& value = "@=\"planted\"") {
    const auto [file, full] = hiveKey(root, path);
    reg_[file] += "\n[" + full + "\\" + name + "]\n" + value + "\n";
  }
  void value(const std::string& root, const std::string& path, const std::string& name, const std::string& data) {
    const auto [file, full] = hiveKey(root, path);
    reg_[file] += "\n[" + full + "]\n" + (name.empty() ? "@" : regText(name)) + "=" + regText(data) + "\n";
  }
  void file(const std::string& path) {
    std::string relative = sameCase(driveRelative(path));
    replaceAll(relative, "\\", "/");
    fs::create_directories((dir_ / "files" / relative).parent_path());
    std::ofstream(dir_ / "files" / relative) << "planted\n";
  }
  void folder(const std::string& path) {
    std::ofstream(dir_ / "image.txt", std::ios::app) << "folder\t" << sameCase(driveRelative(path)) << "\n";
  }

  // Writes the keys and values into the description's hive sources.
  void finish() {
    for (const auto& [file, text] : reg_) std::ofstream(dir_ / file, std::ios::app) << text;
  }

 private:
  // The .reg file and the key, as it names it, of a rule's root and path.
  static std::pair<std::string, std::string> hiveKey(const std::string& root, std::string path) {
    if (root == "HKEY_LOCAL_MACHINE" && startsNoCase(path, "\\SOFTWARE")) return {"software.reg", root + path};
    if (root == "HKEY_LOCAL_MACHINE" && startsNoCase(path, "\\SYSTEM\\CurrentControlSet"))
      return {"system.reg", root + "\\SYSTEM\\ControlSet001" + path.substr(std::string_view("\\SYSTEM\\CurrentControlSet").size())};
    if (root == "HKEY_LOCAL_MACHINE" && startsNoCase(path, "\\SYSTEM")) return {"system.reg", root + path};
    if (root == "HKEY_CURRENT_USER" && startsNoCase(path + "\\", "\\Software\\Classes\\"))
      return {"ann_classes.reg", "HKEY_USERS\\" + kSid + "_Classes" + path.substr(std::string_view("\\Software\\Classes").size())};
    if (root == "HKEY_CURRENT_USER") return {"ann.reg", "HKEY_USERS\\" + kSid + path};
    if (root == "HKEY_CLASSES_ROOT") return {"ann_classes.reg", "HKEY_USERS\\" + kSid + "_Classes" + path};
    throw std::runtime_error("no hive for " + root + path);
  }

  // Windows has one folder for names that differ in case only ("system32",
  // "System32"): every folder is spelt as it was first.
  std::string sameCase(const std::string& relative) {
    std::string out;
    std::size_t start = 0;
    for (auto end = relative.find('\\'); end != std::string::npos; end = relative.find('\\', start)) {
      out += relative.substr(start, end - start);
      std::string lower = out;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      out = spelling_.try_emplace(lower, out).first->second + "\\";
      start = end + 1;
    }
    return out + relative.substr(start);
  }

  fs::path dir_;
  std::map<std::string, std::string> reg_;
  std::map<std::string, std::string> spelling_{{"windows", "Windows"},
                                               {"windows\\system32", "Windows\\System32"},
                                               {"users", "Users"},
                                               {"programdata", "ProgramData"}};
};

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Plants what every rule of the rule file looks for; returns their IDs. Of
// rules that name the same thing (two families dropping the same library),
// only the first reports it; a rule that hits skips as many rules after it
// as its "skipcount" says.
std::set<std::string> plantRules(Planting& planting, const fs::path& ruleFile) {
  std::ifstream in(ruleFile, std::ios::binary);
  std::set<std::string> ids;
  std::set<std::string> named;
  int skip = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.starts_with("0x")) continue;
    const std::string id = line.substr(2, 8);
    const auto colon = line.find(':', 11);
    const std::string kind = line.substr(11, colon - 11);
    auto f = rules::splitCommaText(line.substr(colon + 1));
    f.resize(6);
    SCOPED_TRACE(line);
    if (skip > 0) {
      --skip;
      continue;
    }
    if (f[5].starts_with("skipcount=")) skip = std::stoi(f[5].substr(10));
    if (!named.insert(lowered(kind + "|" + f[1] + "|" + f[2] + "|" + f[3] + "|" + f[4])).second) continue;
    if (kind == "File") {
      planting.file(f[1]);
    } else if (kind == "Directory") {
      planting.folder(f[1]);
    } else if (f[2].find("\\WOW6432Node\\") != std::string::npos) {
      continue;  // a 32-bit Windows has no such key
    } else if (kind == "RegyKey") {
      planting.key(f[1], f[2], keyName(f[3]));
    } else if (kind == "RegyValue") {
      const auto equals = f[4].find('=');
      planting.value(f[1], f[2], matching(f[3]), equals == std::string::npos ? "planted" : matching(f[4].substr(equals + 1)));
    } else {
      ADD_FAILURE() << "no planting for the kind " << kind;
    }
    ids.insert(id);
  }
  return ids;
}

// Plants a service for every section of the service list; returns where
// the service check reports them.
std::set<std::string> plantServices(Planting& planting, const fs::path& list) {
  std::ifstream in(list, std::ios::binary);
  std::vector<std::map<std::string, std::string>> sections;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("[")) sections.emplace_back();
    else if (const auto equals = line.find('='); equals != std::string::npos && !sections.empty())
      sections.back()[line.substr(0, equals)] = line.substr(equals + 1);
  }
  std::set<std::string> found;
  int unnamed = 0;
  for (auto& section : sections) {
    const std::string name = section.contains("Keyname") ? section["Keyname"] : "Planted" + std::to_string(++unnamed);
    std::string values = "\"Type\"=dword:00000010\n\"Start\"=dword:00000002\n";
    if (section.contains("DisplayName")) values += "\"DisplayName\"=" + regText(section["DisplayName"]) + "\n";
    values += "\"ImagePath\"=" + regText(section.contains("ImagePath") ? matching(section["ImagePath"]) : "C:\\planted.exe");
    planting.key("HKEY_LOCAL_MACHINE", "\\SYSTEM\\CurrentControlSet\\Services", name, values);
    found.insert("services:HKEY_LOCAL_MACHINE\\SYSTEM\\ControlSet001\\Services\\" + name);
  }
  return found;
}

TEST(PlantedRulesTest, EveryFamilyRuleAndListedServiceFindsWhatItNames) {
  test::TempDir work;
  Planting planting(work.path() / "description");
  std::set<std::string> expected = plantRules(planting, kData / "Includes/Families.tvi");
  ASSERT_GT(expected.size(), 300u);
  expected.merge(plantServices(planting, kData / "Lists/Services.tvs"));
  planting.finish();

  test::ProgramSession session(work.path() / "description");
  const std::set<std::string> found = test::spywareFound(session.scan());
  for (const std::string& id : expected) EXPECT_TRUE(found.contains(id)) << "found nothing: " << id;
  for (const std::string& id : found) EXPECT_TRUE(expected.contains(id)) << "found, not planted: " << id;

  // The fix removes all of it, and the restore brings all of it back.
  const auto fixed = session.run("/autocheck /autofix /autoclose");
  ASSERT_EQ(fixed.status, kExitClean) << fixed.out;
  EXPECT_TRUE(fixed.out.find(std::to_string(found.size()) + " problems fixed") != std::string::npos) << fixed.out;
  EXPECT_EQ(test::spywareFound(session.scan()), std::set<std::string>{});
  std::string restore = "/restorebackups";
  for (const std::string& name : session.backupNames()) restore += " --backup=" + name;
  const auto restored = session.run(restore);
  ASSERT_EQ(restored.status, kExitClean) << restored.out;
  EXPECT_EQ(test::spywareFound(session.scan()), found);
}

}  // namespace
}  // namespace kv::core
