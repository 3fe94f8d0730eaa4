// Line edits of old INI files: only the one line changes.
#include "tools/ini_lines.h"

#include <gtest/gtest.h>

namespace kv::tools {
namespace {

// The text mixes a comment line that looks like a key, two sections whose names differ only in
// case, a key written with blanks around "=", and a "shell-" key, so each test can check what is
// counted and what is skipped.
constexpr std::string_view kText =
    "; Load=comment\n[boot]\nShell = explorer.exe\n[Other]\nShell=other.exe\n[BOOT]\nshell-=old.exe\n";

// Keys come from both "[boot]" and "[BOOT]" in file order, with their stored case and without the
// blanks around "=". "Load" appears only inside a comment line, so it finds no section.
TEST(IniLines, ReadsOnlyTheKeysOfTheNamedSectionsWithoutRegardToCase) {
  const auto values = IniSectionValues(kText, "Boot");
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], (std::pair<std::string, std::string>{"Shell", "explorer.exe"}));
  EXPECT_EQ(values[1], (std::pair<std::string, std::string>{"shell-", "old.exe"}));
  EXPECT_TRUE(IniSectionValues(kText, "Load").empty());
}

TEST(IniLines, EditsChangeOneLineAndRefuseWhatIsNotThere) {
  // The key matches "shell" without regard to case, and the line is written back as
  // "Shell=new.exe" without its blanks. The later "shell-" line is left as it is.
  EXPECT_EQ(SetIniValue(kText, "Boot", "shell", "new.exe"),
            "; Load=comment\n[boot]\nShell=new.exe\n[Other]\nShell=other.exe\n[BOOT]\nshell-=old.exe\n");
  EXPECT_EQ(EraseIniKey(kText, "Other", "Shell"),
            "; Load=comment\n[boot]\nShell = explorer.exe\n[Other]\n[BOOT]\nshell-=old.exe\n");
  // The disabled name is taken: no rename.
  EXPECT_FALSE(RenameIniKey(kText, "Boot", "Shell", "Shell-"));
  // The rename in [Other] works because "Shell-" is taken only in the boot sections. The value and
  // the line's place stay the same.
  EXPECT_EQ(RenameIniKey(kText, "Other", "Shell", "Shell-"),
            "; Load=comment\n[boot]\nShell = explorer.exe\n[Other]\nShell-=other.exe\n[BOOT]\nshell-=old.exe\n");
  // A missing key or section gives a result that tests false, and the text is not changed.
  EXPECT_FALSE(SetIniValue(kText, "Boot", "Load", "x"));
  EXPECT_FALSE(EraseIniKey(kText, "Missing", "Shell"));
}

}  // namespace
}  // namespace kv::tools
