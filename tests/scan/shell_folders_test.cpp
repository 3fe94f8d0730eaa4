// Shell Folders values over the "autostart" installation (Windows 7, 64-bit,
// users Ann and Ben).
#include "scan/shell_folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/rule_scan_fixture.h"

namespace kv::scan {
namespace {

using test::kAnn;
using test::kBen;

// Flattens each folder to "origin|path". The common folders have an empty origin, so their strings
// start with "|".
std::vector<std::string> described(const std::vector<ShellFolder>& folders) {
  std::vector<std::string> out;
  for (const auto& folder : folders) out.push_back(folder.origin + "|" + folder.path);
  return out;
}

class ShellFoldersTest : public ::testing::Test {
 protected:
  // Shared by the whole suite because these tests only read the installation.
  static void SetUpTestSuite() { installation_ = std::make_unique<test::Installation>("autostart"); }
  static void TearDownTestSuite() { installation_.reset(); }

  std::vector<std::string> user(std::string_view name) {
    // Each result names the user whose hive gave the folder.
    return described(userShellFolders(installation_->target(), installation_->scope(), name));
  }
  std::vector<std::string> common(std::string_view name) {
    return described(commonShellFolders(installation_->target(), installation_->scope(), name));
  }

  static inline std::unique_ptr<test::Installation> installation_;
};

// Only Ann has a Startup value, so only she is listed. Each path gets a trailing backslash.
TEST_F(ShellFoldersTest, UserFoldersPreferTheExpandedUserShellFoldersValueAndEndInABackslash) {
  EXPECT_EQ(user("Startup"),
            std::vector<std::string>{std::string(kAnn) +
                                     "|C:\\Users\\Ann\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\"});
  EXPECT_EQ(user("Desktop"), (std::vector<std::string>{std::string(kAnn) + "|C:\\Users\\Ann\\Desktop\\",
                                                       std::string(kBen) + "|C:\\Users\\Ben\\Desktop\\"}));
}

// Ben still has a Personal folder, so only Ann's empty value yields nothing.
TEST_F(ShellFoldersTest, MissingAndEmptyValuesNameNoFolder) {
  // Ann's "Personal" is empty: no stand-in folder such as the Windows folder.
  EXPECT_EQ(user("Personal"), std::vector<std::string>{std::string(kBen) + "|C:\\Users\\Ben\\Documents\\"});
  EXPECT_TRUE(user("Favorites").empty());
  EXPECT_TRUE(common("Common Programs").empty());
  EXPECT_TRUE(common("Common Favorites").empty());
}

// The common folder appears once although two views of the registry are read.
TEST_F(ShellFoldersTest, CommonFoldersComeOncePerInstallationThoughBothViewsAreRead) {
  EXPECT_EQ(common("Common Startup"),
            std::vector<std::string>{"|C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\"});
  EXPECT_EQ(common("Common Desktop"), std::vector<std::string>{"|C:\\Users\\Public\\Desktop\\"});
}

}  // namespace
}  // namespace kv::scan
