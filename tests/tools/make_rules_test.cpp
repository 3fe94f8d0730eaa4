// scripts/make-rules, which builds the shipped rule and list files from the
// licensed detection sources: the committed files are what it makes, rule
// IDs outlive changes of the sources, and a cautioned entry it has no
// decision for stops it. The sources lie beside the checkout; without them
// only the check of the committed rules runs.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::runCommand;

const fs::path kWorkDir = fs::path(KV_TEST_DATA).parent_path().parent_path();
const fs::path kSources = kWorkDir.parent_path() / "shared" / "detection-sources";
const fs::path kMakeRules = kWorkDir / "scripts" / "make-rules";
// Every file the generator writes, relative to the data folder.
const std::vector<std::string> kGenerated = {"Includes/Families.tvi", "Includes/Sources.txt", "Lists/Services.tvs",
                                             "Lists/CLSIDs.tvs",      "Lists/Cookies.tvs",    "Lists/Domains.tvs"};

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::string bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

test::CommandResult makeRules(const fs::path& sources, const fs::path& out) {
  return runCommand("python3 " + quoted(kMakeRules) + " --sources " + quoted(sources) + " --out " + quoted(out) + " 2>&1");
}

// The rule lines of a generated rule file by their "0x" rule ID.
std::map<std::string, std::string> rulesById(const fs::path& file) {
  std::map<std::string, std::string> rules;
  std::istringstream lines(bytes(file));
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("0x")) rules[line.substr(2, 8)] = line.substr(11, line.find_last_not_of('\r') - 10);
  return rules;
}

bool haveSources() { return fs::is_directory(kSources); }

// A writable copy of the sources (the shared ones are read-only).
fs::path copySources(const fs::path& work) {
  const fs::path sources = work / "sources";
  fs::copy(kSources, sources, fs::copy_options::recursive);
  fs::permissions(sources, fs::perms::owner_write, fs::perm_options::add);
  for (const auto& entry : fs::recursive_directory_iterator(sources))
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
  return sources;
}

TEST(MakeRulesTest, RegeneratingGivesTheCommittedFilesByteForByte) {
  if (!haveSources()) GTEST_SKIP() << "no detection sources at " << kSources;
  test::TempDir out;
  const auto r = makeRules(kSources, out.path());
  ASSERT_EQ(r.status, 0) << r.out;
  for (const std::string& name : kGenerated)
    EXPECT_TRUE(bytes(out.path() / name) == bytes(kWorkDir / "data" / name)) << name << " differs from the committed copy";
}

TEST(MakeRulesTest, RuleIdsOutliveNewEntriesAndChangedData) {
  if (!haveSources()) GTEST_SKIP() << "no detection sources at " << kSources;
  test::TempDir work;
  const fs::path sources = copySources(work.path());
  const fs::path artefacts = sources / "ioc-eset-windows-artefacts/artefacts.tsv";
  std::string text = bytes(artefacts);
  // A new family before all others, and the RTM Run value's data changed.
  text.insert(text.find('\n') + 1, "Newcomer\tfile\t%APPDATA%\\newcomer\\agent.exe\t\t\t\tnew/README.adoc:1\n");
  const std::string oldData = "rundll32.exe \"%PROGRAMDATA%\\Winlogon\\winlogon.lnk\",DllGetClassObject host";
  ASSERT_NE(text.find(oldData), std::string::npos);
  text.replace(text.find(oldData), oldData.size(), "rundll32.exe \"%PROGRAMDATA%\\Winlogon\\winlogon.lnk\",Start");
  std::ofstream(artefacts, std::ios::binary | std::ios::trunc) << text;

  const auto r = makeRules(sources, work.path() / "out");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto before = rulesById(kWorkDir / "data/Includes/Families.tvi");
  const auto after = rulesById(work.path() / "out/Includes/Families.tvi");
  EXPECT_EQ(after.size(), before.size() + 1);
  // The RTM value is looked for under the machine's and the users' Run keys.
  const std::set<std::string> changed = {"7C0DA30F", "0B0A9399"};
  for (const auto& [id, rule] : before) {
    ASSERT_TRUE(after.contains(id)) << "rule " << id << " lost its ID: " << rule;
    if (changed.contains(id)) {
      EXPECT_TRUE(after.at(id).ends_with("winlogon.lnk*,Start\"")) << after.at(id);
    } else {
      EXPECT_EQ(after.at(id), rule) << id;
    }
  }
}

TEST(MakeRulesTest, ACautionedEntryWithoutADecisionStopsTheBuild) {
  if (!haveSources()) GTEST_SKIP() << "no detection sources at " << kSources;
  test::TempDir work;
  const fs::path sources = copySources(work.path());
  const fs::path artefacts = sources / "ioc-eset-windows-artefacts/artefacts.tsv";
  std::ofstream(artefacts, std::ios::binary | std::ios::app)
      << "Lookalike\tfile\t%WINDIR%\\explorer.exe\t\t\tCAUTION: the Windows shell itself\tx/README.adoc:7\n";
  const auto r = makeRules(sources, work.path() / "out");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("x/README.adoc:7: cautioned entry %WINDIR%\\explorer.exe has no decision"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(work.path() / "out/Includes/Families.tvi"));
}

// Every shipped rule parses: a known kind with enough fields.
TEST(MakeRulesTest, ShippedRulesPassTheRuleCheck) {
  for (const char* file : {"Families.tvi", "Tracks.uti"}) {
    const auto r = runCommand(std::string(KV_PROGRAM_DIR) + "/kvrules check " +
                              quoted(fs::path(KV_PROGRAM_DIR) / "Includes" / file) + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 0) << file << "\n" << r.out;
    EXPECT_EQ(r.out, "") << file;
  }
}

}  // namespace
}  // namespace kv
