// The key-line lists: what each list class holds after reading an enciphered
// list file, collapsing, and taking out the entries of excluded products.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "rules/list_file.h"
#include "rules/text_lines.h"
#include "rules/tvs_key_lists.h"
#include "support/temp_dir.h"

namespace kv::rules {
namespace {

using Lines = std::vector<std::string>;

// listFile rewrites the same "list.tvs" with truncation, so each load sees only the lines of the
// latest call.
class AuxList : public ::testing::Test {
 protected:
  // An enciphered list file in the temporary folder, as the updater delivers it.
  std::filesystem::path listFile(const Lines& lines) {
    const auto path = dir.path() / "list.tvs";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << encodeListFile(joinTextLines(lines));
    return path;
  }
  test::TempDir dir;
};

// The "{undo}" prefix is removed and moves an entry to the undo lists; keys that are addresses go
// to the IP lists, and the rest stay in Entries.
TEST_F(AuxList, DomainListSetsApartUndoAndIPEntries) {
  TTVSDomainList list;
  list.LoadFromFile(listFile({
      "moss-dialer.example=Dialer Moss",
      "{undo}kettle.example=Adware Kettle",
      "10.20.30.40=Dialer Moss",
      "{undo}192.168.1.77=Adware Kettle",
  }));
  EXPECT_EQ(list.Entries(), Lines{"moss-dialer.example=Dialer Moss"});
  EXPECT_EQ(list.UndoList(), Lines{"kettle.example=Adware Kettle"});
  EXPECT_EQ(list.IPList(), Lines{"10.20.30.40=Dialer Moss"});
  EXPECT_EQ(list.IPUndoList(), Lines{"192.168.1.77=Adware Kettle"});
  // GetEntryKey and GetEntryProduct split the held line at its "=".
  EXPECT_EQ(list.GetEntryKey(0), "moss-dialer.example");
  EXPECT_EQ(list.GetEntryProduct(0), "Dialer Moss");
}

// An address counts when four dotted numbers appear anywhere in the key, even between host labels,
// but "1.2.3" is no address and a value after "=" is never looked at. Entries keep file order.
TEST_F(AuxList, DomainListOrdersAndFindsAddressesInsideKeys) {
  TTVSDomainList list;
  list.LoadFromFile(listFile({
      "a.example=P",
      "ads.10.0.0.1.example=P",  // the address stands between host labels
      "{undo}u1.example=P",
      "b.example=P",
      "1.2.3.4=P",
      "{undo}u2.example=P",
      "1.2.3=P",             // three parts are no address
      "c.example=10.0.0.9",  // only the key counts
  }));
  EXPECT_EQ(list.Entries(), (Lines{"a.example=P", "b.example=P", "1.2.3=P", "c.example=10.0.0.9"}));
  // Set-apart lists are filled walking backwards, so they come reversed.
  EXPECT_EQ(list.IPList(), (Lines{"1.2.3.4=P", "ads.10.0.0.1.example=P"}));
  EXPECT_EQ(list.UndoList(), (Lines{"u2.example=P", "u1.example=P"}));
  // IndexOf compares whole lines without case, so the key alone is not found.
  EXPECT_EQ(list.IndexOf("B.EXAMPLE=p"), 1u);
  EXPECT_FALSE(list.IndexOf("b.example").has_value());
}

// Loading a missing file throws nothing and empties all four lists, not just Entries.
TEST_F(AuxList, ReloadingReplacesEverySetApartList) {
  TTVSDomainList list;
  list.LoadFromFile(listFile({"1.2.3.4=P", "{undo}5.6.7.8=P", "{undo}x.example=P", "y.example=P"}));
  list.LoadFromFile(dir.path() / "missing.tvs");
  EXPECT_TRUE(list.Entries().empty());
  EXPECT_TRUE(list.UndoList().empty());
  EXPECT_TRUE(list.IPList().empty());
  EXPECT_TRUE(list.IPUndoList().empty());
}

// A folder in place of the file throws runtime_error, and by then the entries of the earlier load
// are already gone.
TEST_F(AuxList, UnreadableFileThrowsAndLeavesTheListEmpty) {
  TTVSHostList list;
  list.LoadFromFile(listFile({"x.example=P"}));
  std::filesystem::create_directory(dir.path() / "folder.tvs");
  EXPECT_THROW(list.LoadFromFile(dir.path() / "folder.tvs"), std::runtime_error);
  EXPECT_TRUE(list.Entries().empty());
}

// One leading dot is dropped from main and undo entries alike; other lines are kept as they are.
TEST_F(AuxList, CookieListDropsLeadingDots) {
  TTVSCookieList list;
  list.LoadFromFile(listFile({".tracker.example=Cookie Tracker", "{undo}.old.example=Cookie Old", "plain.example=P"}));
  EXPECT_EQ(list.Entries(), (Lines{"tracker.example=Cookie Tracker", "plain.example=P"}));
  EXPECT_EQ(list.UndoList(), Lines{"old.example=Cookie Old"});
}

TEST_F(AuxList, URLBlacklistHoldsEntriesReversed) {
  TTVSURLBlackList list;
  list.LoadFromFile(listFile({
      "http://bad.example/get?id=7=Adware Kettle",
      "{undo}http://old.example/=Dialer Moss",
  }));
  // Reversed at the first "=", so a URL holding "=" splits there.
  EXPECT_EQ(list.Entries(), Lines{"7=Adware Kettle=http://bad.example/get?id"});
  // The undo entry is reversed the same way after its prefix is removed.
  EXPECT_EQ(list.UndoList(), Lines{"Dialer Moss=http://old.example/"});

  TTVSURLBlackList plain;
  plain.LoadFromFile(listFile({"http://bad.example/x.exe=Adware Kettle"}));
  EXPECT_EQ(plain.Entries(), Lines{"Adware Kettle=http://bad.example/x.exe"});
  // Although the line is held as "product=URL", the key is still the URL and the product the name.
  EXPECT_EQ(plain.GetEntryKey(0), "http://bad.example/x.exe");
  EXPECT_EQ(plain.GetEntryProduct(0), "Adware Kettle");
}

// Plugin lines stay in "key=product" order, unlike the URL list.
TEST_F(AuxList, OperaPluginListKeepsKeyLines) {
  TTVSOperaPluginList list;
  list.LoadFromFile(listFile({"npkettle.dll=Adware Kettle", "{undo}npold.dll=Old"}));
  EXPECT_EQ(list.GetEntryKey(0), "npkettle.dll");
  EXPECT_EQ(list.GetEntryProduct(0), "Adware Kettle");
  EXPECT_EQ(list.UndoList(), Lines{"npold.dll=Old"});
}

// A line starting with "." or "/" loses that character and is dropped when it then equals the line
// kept just before it, compared with case. A plain repeat stays, and only an adjacent repeat
// counts: ".a.com", ".a.com" gives one "a.com", since the second is compared with the already
// stripped first.
TEST_F(AuxList, CollapsingDropsOnlyAnImmediateRepeatWithASeparator) {
  struct Case {
    const char* what;
    Lines in;
    Lines out;
  };
  const std::vector<Case> cases = {
      {"dot repeat after plain", {"example.com", ".example.com"}, {"example.com"}},
      {"slash repeat after plain", {"example.com", "/example.com"}, {"example.com"}},
      {"dotted first", {".example.com", "example.com"}, {"example.com", "example.com"}},
      {"separated", {"example.com", "other.com", ".example.com"}, {"example.com", "other.com", "example.com"}},
      {"case differs", {"Example.com", ".example.com"}, {"Example.com", "example.com"}},
      {"dotted pair", {".a.com", ".a.com"}, {"a.com"}},
      {"lone dotted", {".a.com"}, {"a.com"}},
      {"plain pair stays", {"a.com", "a.com"}, {"a.com", "a.com"}},
      {"empty", {}, {}},
  };
  for (const auto& c : cases) {
    TTVSHostList list;
    list.LoadFromFile(listFile(c.in));
    list.CollapseEntries();
    EXPECT_EQ(list.Entries(), c.out) << c.what;
  }
}

TEST_F(AuxList, CollapsingUndoEntriesWalksThemAsHeld) {
  TTVSHostList list;
  // Held reversed: "a.com" then ".a.com", which collapses to one.
  list.LoadFromFile(listFile({"{undo}.a.com", "{undo}a.com", ".b.com", "b.com"}));
  // Only UndoList is collapsed; the dotted lines of Entries stay untouched.
  list.CollapseUndoEntries();
  EXPECT_EQ(list.UndoList(), Lines{"a.com"});
  EXPECT_EQ(list.Entries(), (Lines{".b.com", "b.com"}));
}

// Product names are compared without case and only Entries lose lines; undo entries of an excluded
// product remain, and a name no entry carries ("Nothing") changes nothing.
TEST_F(AuxList, RemovingProductsIgnoresCaseAndKeepsUndoEntries) {
  TTVSDomainList domains;
  domains.LoadFromFile(listFile(
      {"a.example=Dialer Moss", "b.example=Adware Kettle", "c.example=dialer moss", "{undo}d.example=Dialer Moss"}));
  RemoveEntriesOfProducts(domains, {"DIALER MOSS"});
  EXPECT_EQ(domains.Entries(), Lines{"b.example=Adware Kettle"});
  EXPECT_EQ(domains.UndoList(), Lines{"d.example=Dialer Moss"});

  TTVSURLBlackList urls;
  urls.LoadFromFile(listFile({"http://a.example/=Dialer Moss", "http://b.example/=Adware Kettle"}));
  // The URL list is matched by its product even though the product comes first in the held line.
  RemoveEntriesOfProducts(urls, {"adware kettle", "Nothing"});
  EXPECT_EQ(urls.Entries(), Lines{"Dialer Moss=http://a.example/"});
}

}  // namespace
}  // namespace kv::rules
