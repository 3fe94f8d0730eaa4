#include "immunize/opera_immunizers.h"

#include <gtest/gtest.h>

#include "immunize_installation.h"

namespace kv::immunize {
namespace {

using test::countsText;
using test::ImmunizeInstallation;
using test::readBytes;

std::filesystem::path opera(const ImmunizeInstallation& inst) { return inst.drive() / "Program Files" / "Opera"; }

TEST(OperaContent, ExcludeListTakesTheUrlsAndMovesLast) {
  ImmunizeInstallation inst;
  const auto file = opera(inst) / "profile" / "urlfilter.ini";
  TOperaContentImmunizer content(inst.target(), inst.settings());
  ASSERT_EQ(content.GetTargetCount(), 1);
  // The URL list comes with the URL as each entry's name.
  content.AssignItems({"http://bad.test/=Bad Product", "http://x.test/p=Other Product"}, {});
  ImmunizeCounts counts;
  content.Check(0, counts);
  EXPECT_EQ(countsText(counts), "2/0/2") << "a bare folder URL does not protect";
  content.Immunize(0, counts);
  EXPECT_EQ(countsText(counts), "0/2/2");
  const std::string text = readBytes(file);
  EXPECT_EQ(text,
            "; content filter\r\n[other]\r\nkey=1\r\n[prefs]\r\nprioritize excludelist=1\r\n\r\n[include]\r\n*\r\n"
            "\r\n[exclude]\r\nhttp://bad.test/*\r\nhttp://x.test/p\r\n");
  EXPECT_EQ(text.find("Product"), std::string::npos);

  content.Undo(0, counts);
  EXPECT_EQ(countsText(counts), "2/0/2");
  EXPECT_TRUE(readBytes(file).ends_with("[exclude]\r\n"));
}

TEST(OperaPlugins, ListedFilesJoinTheIgnoreListAndTheUsersListIsKept) {
  ImmunizeInstallation inst;
  const auto defaults = opera(inst) / "defaults" / "plugin-ignore.ini";
  const std::string before = readBytes(defaults);
  TOperaPluginsImmunizer plugins(inst.target(), inst.settings());
  ASSERT_EQ(plugins.GetTargetCount(), 1);
  EXPECT_TRUE(plugins.Files()[0].ends_with("\\defaults\\plugin-ignore.ini")) << plugins.Files()[0];
  plugins.AssignItems({"npevil.dll=Evil Toolbar"}, {"npold.dll=Old"});
  ImmunizeCounts counts;
  plugins.Immunize(0, counts);
  EXPECT_EQ(countsText(counts), "0/1/1");
  EXPECT_EQ(readBytes(defaults),
            "[Plugins to Ignore]\r\nnpuser.dll=User's own\r\nnpevil.dll=Evil Toolbar\r\n[TarvexKV Backup]\r\n"
            "npuser.dll=User's own\r\n");
  plugins.Undo(0, counts);
  EXPECT_EQ(countsText(counts), "1/0/1");
  EXPECT_EQ(readBytes(defaults), "[Plugins to Ignore]\r\nnpuser.dll=User's own\r\n[TarvexKV Backup]\r\n"
                                 "npuser.dll=User's own\r\n");
  EXPECT_NE(readBytes(defaults), before);
}

}  // namespace
}  // namespace kv::immunize
