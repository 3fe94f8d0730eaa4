// Deletion at restart written into the target's SYSTEM hive the way Windows
// keeps it, next to what other programs already scheduled.
#include <gtest/gtest.h>

#include "platform/restart_operations.h"
#include "platform/windows_target.h"
#include "support/built_installations.h"
#include "support/temp_dir.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

TEST(RestartOperations, AppendsToTheControlSetInUseAndKeepsOtherEntries) {
  test::TempDir dir;
  test::copyBuiltInstallation(test::imageDescription("win7x64"), dir.path() / "C");
  const TargetOptions options{dir.path() / "C", {}, "", dir.path() / "copies"};
  const std::string key = "SYSTEM\\ControlSet001\\Control\\Session Manager";
  {
    WindowsTarget target(options);
    // Another program's pending rename, written as Windows writes it.
    const std::u16string theirs = u"\\??\\C:\\old.dll\0!\\??\\C:\\new.dll\0\0"s;
    std::vector<std::uint8_t> raw;
    for (char16_t c : theirs) raw.insert(raw.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)});
    target.registry().setValue(RegRoot::LocalMachine, key, {"PendingFileRenameOperations", REG_MULTI_SZ_T, raw});
    scheduleDeleteAtRestart(target.registry(), "C:\\Windows\\evil.dll");
    scheduleMoveAtRestart(target.registry(), "C:\\a.exe", "C:\\b.exe");
    target.registry().flush();
  }
  WindowsTarget target(options);
  using Ops = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(pendingRestartOperations(target.registry()),
            (Ops{{"C:\\old.dll", "C:\\new.dll"}, {"C:\\Windows\\evil.dll", ""}, {"C:\\a.exe", "C:\\b.exe"}}));
  const auto value = target.registry().value(RegRoot::LocalMachine, key, "PendingFileRenameOperations");
  ASSERT_TRUE(value);
  EXPECT_EQ(value->type, REG_MULTI_SZ_T);
  // The deletion is the NT path followed by an empty string.
  const std::u16string expectedTail = u"\\??\\C:\\Windows\\evil.dll\0\0\\??\\C:\\a.exe\0\\??\\C:\\b.exe\0\0"s;
  std::u16string stored;
  for (std::size_t i = 0; i + 1 < value->data.size(); i += 2)
    stored += static_cast<char16_t>(value->data[i] | (value->data[i + 1] << 8));
  EXPECT_TRUE(stored.ends_with(expectedTail));
}

}  // namespace
}  // namespace kv::platform
