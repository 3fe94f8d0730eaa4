// INI rule actions on a real INI file of a built installation: the entry is
// changed in place and every other line (comments, blank lines, other
// sections) stays as it was.
#include "fix/ini_rule.h"

#include <gtest/gtest.h>

#include "fix/fix_installation.h"
#include "platform/file_ops.h"

namespace kv::fix {
namespace {
using test::FixInstallation;

// The INI file that every rule here targets, given as a path on the target's drive C.
constexpr const char* kSystemIni = "C:\\Windows\\system.ini";

// Builds a Tarvex INI-change result with the Filename, Section, Value and Action lines in that
// order, then appends any extra lines such as NewData. The section is given as "BOOT" while the
// file says "[boot]", so every case also shows that sections match without regard to case.
scan::TMyScanResult iniResult(const std::string& action, const std::string& value, std::vector<std::string> more = {}) {
  scan::TMyScanResult item;
  item.FMainType = scan::mtTarvex;
  item.FFixType = scan::ftIniChange;
  item.FInfos = {std::string("Filename=") + kSystemIni, "Section=BOOT", "Value=" + value, "Action=" + action};
  for (std::string& line : more) item.FInfos.push_back(std::move(line));
  return item;
}

// Returns the file's text, or "<missing>" when the read fails, so a missing file never equals real
// content.
std::string content(FixInstallation& installation, const char* path = kSystemIni) {
  const auto bytes = platform::FileOps(installation.target().drives()).readFile(path);
  return bytes ? std::string(bytes.value().begin(), bytes.value().end()) : "<missing>";
}

// The cases compare whole files against this text, so it must match the system.ini the
// installation writes, CRLF line ends included.
const std::string kOriginal =
    "[boot]\r\n; keep this comment\r\nshell=explorer.exe evil.exe\r\nscrnsave.exe=evil.scr\r\n\r\n"
    "[drivers]\r\nwave=mmdrv.dll\r\nextra=evil.dll\r\n";

// Each case gets a fresh installation, so one rule's edit never shows up in the next case.
TEST(ApplyIniRule, ChangesOnlyTheEntryOfTheRule) {
  struct Case {
    scan::TMyScanResult item;
    std::string expected;
  };
  // "Delete" of an absent entry still succeeds and leaves the file byte for byte. "Change" of an
  // absent name adds "new=1" as the last entry of [boot], before its blank line. "Remove" drops "
  // EVIL.EXE" from "explorer.exe evil.exe" without regard to case, leaving "explorer.exe".
  const Case cases[] = {
      {iniResult("Delete", "SCRNSAVE.EXE"),
       "[boot]\r\n; keep this comment\r\nshell=explorer.exe evil.exe\r\n\r\n[drivers]\r\nwave=mmdrv.dll\r\nextra=evil.dll\r\n"},
      {iniResult("Delete", "absent"), kOriginal},
      {iniResult("Change", "shell", {"NewData=explorer.exe"}),
       "[boot]\r\n; keep this comment\r\nshell=explorer.exe\r\nscrnsave.exe=evil.scr\r\n\r\n[drivers]\r\nwave=mmdrv.dll\r\n"
       "extra=evil.dll\r\n"},
      {iniResult("Change", "new", {"NewData=1"}),
       "[boot]\r\n; keep this comment\r\nshell=explorer.exe evil.exe\r\nscrnsave.exe=evil.scr\r\nnew=1\r\n\r\n[drivers]\r\n"
       "wave=mmdrv.dll\r\nextra=evil.dll\r\n"},
      {iniResult("Remove", "shell", {"ActualData=explorer.exe evil.exe", "RemoveData= EVIL.EXE"}),
       "[boot]\r\n; keep this comment\r\nshell=explorer.exe\r\nscrnsave.exe=evil.scr\r\n\r\n[drivers]\r\nwave=mmdrv.dll\r\n"
       "extra=evil.dll\r\n"},
  };
  for (const Case& c : cases) {
    FixInstallation installation;
    const StepOutcome outcome = ApplyIniRule(installation.target(), c.item);
    EXPECT_TRUE(outcome.ok) << c.item.InfoText() << ": " << outcome.problem;
    EXPECT_EQ(content(installation), c.expected) << c.item.InfoText();
  }
}

TEST(ApplyIniRule, AnUnknownActionOrAMissingFileFails) {
  FixInstallation installation;
  // An unknown action fails, and its problem text names the action.
  const StepOutcome unknown = ApplyIniRule(installation.target(), iniResult("Shuffle", "shell"));
  EXPECT_FALSE(unknown.ok);
  EXPECT_NE(unknown.problem.find("Shuffle"), std::string::npos);
  scan::TMyScanResult missing = iniResult("Delete", "shell");
  // Points the same rule at a file the installation does not have.
  missing.SetInfoValue("Filename", "C:\\Windows\\win.ini");
  // The rule fails without creating the file, and system.ini stays untouched.
  EXPECT_FALSE(ApplyIniRule(installation.target(), missing).ok);
  EXPECT_EQ(content(installation), kOriginal);
  EXPECT_EQ(content(installation, "C:\\Windows\\win.ini"), "<missing>") << "not created";
}

TEST(RemoveIniEntriesContaining, RemovesEveryEntryWhoseDataHoldsTheText) {
  FixInstallation installation;
  int removed = 0;
  // "evil" appears in the data of shell, scrnsave.exe and extra, so three entries go from two
  // sections, while the section headers, the comment and the blank line remain.
  EXPECT_TRUE(RemoveIniEntriesContaining(installation.target(), kSystemIni, "evil", removed).ok);
  EXPECT_EQ(removed, 3);
  EXPECT_EQ(content(installation), "[boot]\r\n; keep this comment\r\n\r\n[drivers]\r\nwave=mmdrv.dll\r\n");
  // removed is set rather than added to: after the earlier 3, this call reports 0.
  EXPECT_TRUE(RemoveIniEntriesContaining(installation.target(), kSystemIni, "EVIL", removed).ok);
  EXPECT_EQ(removed, 0) << "compared with regard to case";
}

}  // namespace
}  // namespace kv::fix
