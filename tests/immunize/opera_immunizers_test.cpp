/*
 * Exercises the three Opera immunizers against the installation's Opera folder: the URL filter,
 * the plugin ignore list and the binary cookies4.dat store. Each test assigns items as
 * name=product text, then runs Check, Immunize and Undo on target 0 and compares the counts, shown
 * as unprotected/protected/total, with the bytes left on disk. The cookie test writes its own
 * starting store with TO4CookieRoot and parses the result back to inspect the tree of domains.
 */
#include "immunize/opera_immunizers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <span>

#include "browsers/opera_cookies.h"
#include "immunize_installation.h"

namespace kv::immunize {
namespace {

using test::countsText;
using test::ImmunizeInstallation;
using test::readBytes;

// Opera's folder within the copied drive; its profile and defaults subfolders hold the files these
// immunizers edit.
std::filesystem::path opera(const ImmunizeInstallation& inst) { return inst.drive() / "Program Files" / "Opera"; }

TEST(OperaContent, ExcludeListTakesTheUrlsAndMovesLast) {
  ImmunizeInstallation inst;
  const auto file = opera(inst) / "profile" / "urlfilter.ini";
  TOperaContentImmunizer content(inst.target(), inst.settings());
  ASSERT_EQ(content.GetTargetCount(), 1);
  // The URL list comes with the URL as each entry's name.
  content.AssignItems({"http://bad.test/=Bad Product", "http://x.test/p=Other Product"}, {});
  ImmunizeCounts counts;
  // Check only reads the file and fills counts; both URLs start out unprotected.
  content.Check(0, counts);
  EXPECT_EQ(countsText(counts), "2/0/2") << "a bare folder URL does not protect";
  content.Immunize(0, counts);
  EXPECT_EQ(countsText(counts), "0/2/2");
  const std::string text = readBytes(file);
  // The whole file is compared: the sections before [exclude] are kept, the [exclude] section ends
  // the file, the folder URL gains a trailing * and the other URL is written as given.
  EXPECT_EQ(text,
            "; content filter\r\n[other]\r\nkey=1\r\n[prefs]\r\nprioritize excludelist=1\r\n\r\n[include]\r\n*\r\n"
            "\r\n[exclude]\r\nhttp://bad.test/*\r\nhttp://x.test/p\r\n");
  // Only the URLs reach the file, not the product names after the = sign.
  EXPECT_EQ(text.find("Product"), std::string::npos);

  content.Undo(0, counts);
  EXPECT_EQ(countsText(counts), "2/0/2");
  // Undo takes both URLs out but leaves the [exclude] header as the last line.
  EXPECT_TRUE(readBytes(file).ends_with("[exclude]\r\n"));
}

TEST(OperaPlugins, ListedFilesJoinTheIgnoreListAndTheUsersListIsKept) {
  ImmunizeInstallation inst;
  const auto defaults = opera(inst) / "defaults" / "plugin-ignore.ini";
  const std::string before = readBytes(defaults);
  TOperaPluginsImmunizer plugins(inst.target(), inst.settings());
  ASSERT_EQ(plugins.GetTargetCount(), 1);
  // Files() gives Windows-style paths, hence the backslash suffix.
  EXPECT_TRUE(plugins.Files()[0].ends_with("\\defaults\\plugin-ignore.ini")) << plugins.Files()[0];
  // The second list's npold.dll is neither counted nor written: totals stay at 1 and it is absent
  // from the file.
  plugins.AssignItems({"npevil.dll=Evil Toolbar"}, {"npold.dll=Old"});
  ImmunizeCounts counts;
  plugins.Immunize(0, counts);
  EXPECT_EQ(countsText(counts), "0/1/1");
  // The listed file is appended after the user's own entry, and the user's section is copied into
  // a backup section after it.
  EXPECT_EQ(readBytes(defaults),
            "[Plugins to Ignore]\r\nnpuser.dll=User's own\r\nnpevil.dll=Evil Toolbar\r\n[TarvexKV Backup]\r\n"
            "npuser.dll=User's own\r\n");
  plugins.Undo(0, counts);
  EXPECT_EQ(countsText(counts), "1/0/1");
  // Undo drops only the listed file; the user's entry and the backup section stay.
  EXPECT_EQ(readBytes(defaults), "[Plugins to Ignore]\r\nnpuser.dll=User's own\r\n[TarvexKV Backup]\r\n"
                                 "npuser.dll=User's own\r\n");
  // Because the backup section remains, the file after undo still differs from the original bytes.
  EXPECT_NE(readBytes(defaults), before);
}

using browsers::TO4CookieRoot;
using browsers::TO4Domain;
namespace tag = browsers::o4cookie;

// Linear search of one level of the cookie tree by label; nullptr when absent, so callers can
// assert on it or pass it to settings.
const TO4Domain* child(const browsers::TO4Domains& level, const std::string& name) {
  for (std::size_t i = 0; i < level.domainCount(); ++i)
    if (level.domain(i).name() == name) return &level.domain(i);
  return nullptr;
}

// Renders the three tagged numbers as first/further/second, or missing for nullptr, so absent
// nodes compare as plain text too.
std::string settings(const TO4Domain* domain) {
  if (!domain) return "missing";
  const auto& f = domain->fields();
  return std::to_string(f.number(tag::kFirstSetting)) + "/" + std::to_string(f.number(tag::kFurtherSetting)) + "/" +
         std::to_string(f.number(tag::kSecondSetting));
}

TEST(OperaCookies, ListedDomainsAreRefusedBelowTheirParents) {
  ImmunizeInstallation inst;
  const auto file = opera(inst) / "profile" / "cookies4.dat";
  {
    // com > example, and com > tracker already refused by the user.
    TO4CookieRoot root;
    auto& com = root.addDomain("com");
    com.addDomain("example");
    auto& tracker = com.addDomain("tracker");
    tracker.fields().setNumber(tag::kFirstSetting, 4);
    tracker.fields().setNumber(tag::kFurtherSetting, 1);
    tracker.fields().setNumber(tag::kSecondSetting, 4);
    // serialize reports failure through its result; the store is written only when that result
    // holds bytes.
    const auto bytes = root.serialize();
    ASSERT_TRUE(bytes);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()),
                                                static_cast<std::streamsize>(bytes->size()));
  }
  const std::string before = readBytes(file);
  TOperaCookiesImmunizer cookies(inst.target(), inst.settings());
  ASSERT_EQ(cookies.GetTargetCount(), 1);
  cookies.AssignItems({"a.example.com=Ads", "tracker.com=Tracker"}, {});
  ImmunizeCounts counts;
  cookies.Check(0, counts);
  // tracker.com already carries the user's refusal and counts as protected before anything is
  // written, hence 1/1/2.
  EXPECT_EQ(countsText(counts), "1/1/2");
  cookies.Immunize(0, counts);
  EXPECT_EQ(countsText(counts), "0/2/2");
  EXPECT_EQ(cookies.LastFailure(), "");
  // Before writing, Immunize leaves a .tvx.bak copy beside the store holding exactly the bytes it
  // started from.
  EXPECT_EQ(readBytes(std::filesystem::path(file.string() + ".tvx.bak")), before);

  const std::string after = readBytes(file);
  auto root = TO4CookieRoot::parse(std::span(reinterpret_cast<const std::uint8_t*>(after.data()), after.size()));
  const TO4Domain* com = child(root, "com");
  ASSERT_NE(com, nullptr);
  const TO4Domain* example = child(*com, "example");
  ASSERT_NE(example, nullptr);
  EXPECT_EQ(settings(example), "0/0/0") << "the parent is not changed";
  // a.example.com becomes a node a below example carrying its own refusal, while example itself
  // keeps zeros.
  EXPECT_EQ(settings(child(*example, "a")), "2/1/2");
  EXPECT_EQ(settings(child(*com, "tracker")), "4/1/4") << "a refusal of the user's own stays as it is";

  cookies.Undo(0, counts);
  // After Undo both items count as unprotected again.
  EXPECT_EQ(countsText(counts), "2/0/2");
  const std::string undone = readBytes(file);
  root = TO4CookieRoot::parse(std::span(reinterpret_cast<const std::uint8_t*>(undone.data()), undone.size()));
  ASSERT_NE(child(root, "com"), nullptr);
  // The added a node is gone while com, which the user's store already had, is still there.
  EXPECT_EQ(child(*child(*child(root, "com"), "example"), "a"), nullptr);
}

}  // namespace
}  // namespace kv::immunize
