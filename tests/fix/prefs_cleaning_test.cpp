// Cleaning a preference file of typed addresses, on a real file of a built
// installation.
#include "fix/prefs_cleaning.h"

#include <gtest/gtest.h>

#include "fix/fix_installation.h"
#include "platform/file_ops.h"

namespace kv::fix {
namespace {

// The prefs file the installation provides; after cleaning, only its homepage line remains,
// followed by the mail line.
constexpr const char* kPrefs = "C:\\Users\\Ann\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\x.default\\prefs.js";
// The line that cleaning appends; its presence, written in any case, counts as clean.
const std::string kMailOff = "user_pref(\"mailnews.start_page.enabled\", false);";

TEST(PrefsNeedCleaning, TypedAddressesOrAMissingMailLine) {
  struct Case {
    std::vector<std::string> lines;
    bool needed;
  };
  // An empty list needs cleaning because the mail line is missing. A url_history entry needs
  // cleaning even when the mail line is there.
  const Case cases[] = {
      {{kMailOff}, false},
      {{"USER_PREF(\"MAILNEWS.START_PAGE.ENABLED\", FALSE);"}, false},
      {{}, true},
      {{kMailOff, "user_pref(\"browser.url_history.url_1\", \"http://x/\");"}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(PrefsNeedCleaning(c.lines), c.needed) << ::testing::PrintToString(c.lines);
}

TEST(CleanPrefsFile, DropsTypedAddressesAddsTheMailLineAndThenHasNothingToDo) {
  test::FixInstallation installation;
  const platform::FileOps files(installation.target().drives());
  const StepOutcome first = CleanPrefsFile(installation.target().drives(), kPrefs);
  EXPECT_TRUE(first.ok) << first.problem;
  const auto bytes = files.readFile(kPrefs);
  ASSERT_TRUE(bytes.ok());
  // Lines end in "\n" alone, and the mail line comes last.
  EXPECT_EQ(std::string(bytes.value().begin(), bytes.value().end()),
            "user_pref(\"browser.startup.homepage\", \"about:blank\");\n" + kMailOff + "\n");
  // A second run finds nothing to do and reports that as a failure containing "needs no cleaning".
  const StepOutcome again = CleanPrefsFile(installation.target().drives(), kPrefs);
  EXPECT_FALSE(again.ok);
  EXPECT_NE(again.problem.find("needs no cleaning"), std::string::npos);
  // A file that does not exist also fails.
  EXPECT_FALSE(CleanPrefsFile(installation.target().drives(), "C:\\Users\\Ann\\missing.js").ok);
}

}  // namespace
}  // namespace kv::fix
