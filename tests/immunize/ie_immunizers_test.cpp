/*
 * Tests the Internet Explorer immunizers against the registry hives of a test installation. It
 * covers the order of machine and user targets, zone entries for domains and address ranges,
 * ActiveX kill bits, and refusal on read-only hives. Each test runs Check, Immunize and Undo per
 * target index. It then compares values exported from the machine SOFTWARE hive, its Wow6432Node
 * view or Ann's user hive, sorted where order does not matter. Index 0 is the 32-bit machine view,
 * 1 the 64-bit one and 2 Ann's hive.
 */
#include "immunize/ie_immunizers.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "immunize_installation.h"

namespace kv::immunize {
namespace {

using test::countsText;
using test::exportedValues;
using test::ImmunizeInstallation;

// kDomains and kActiveX lack a leading Software because they are read from the SOFTWARE hive
// itself. kRanges keeps it because it is read from a user hive.
constexpr const char* kDomains = "Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains";
constexpr const char* kRanges = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Ranges";
constexpr const char* kActiveX = "Microsoft\\Internet Explorer\\ActiveX Compatibility";
// The substituted CLSID already carries an alternateclsid value in the 64-bit view, and every step
// here must leave that value in place.
constexpr const char* kBlocked = "{11111111-2222-3333-4444-555555555555}";
constexpr const char* kSubstituted = "{66666666-7777-8888-9999-000000000000}";

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(InternetExplorerTargets, MachineViewsFirstThenUsersWithoutSystemAccounts) {
  ImmunizeInstallation inst;
  // The second argument brings in user hives and the third the system account's hive. Machine
  // views come first, with 32-bit before 64-bit.
  const auto plain = ieRegistryTargets(inst.target(), true, false);
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(plain[0].rootPath, "SOFTWARE\\Wow6432Node");
  EXPECT_EQ(plain[0].bits, "32");
  EXPECT_EQ(plain[1].rootPath, "SOFTWARE");
  EXPECT_EQ(plain[1].bits, "64");
  EXPECT_EQ(plain[2].rootPath, std::string(test::kAnn) + "\\Software");
  EXPECT_EQ(plain[2].bits, "32/64");

  // The system account's hive joins only when asked for, once although
  // it has two names.
  const auto withSystem = ieRegistryTargets(inst.target(), true, true);
  EXPECT_EQ(withSystem.size(), plain.size() + 1);
  // Without users, only the two machine views remain, even when the system account is asked for.
  EXPECT_EQ(ieRegistryTargets(inst.target(), false, true).size(), 2u) << "machine targets only";

  TInternetExplorerDomainImmunizer domains(inst.target(), inst.settings());
  EXPECT_EQ(domains.GetTargetName(0), "Internet Explorer (32 bit)");
  EXPECT_EQ(domains.GetTargetDetails(1), "\\SOFTWARE (Domains)");
  EXPECT_EQ(domains.GetTargetName(2), "Internet Explorer (32/64 bit)");
}

TEST(InternetExplorerDomains, RestrictEveryTargetUnderTheRegistrableDomain) {
  ImmunizeInstallation inst;
  TInternetExplorerDomainImmunizer domains(inst.target(), inst.settings());
  // Each host is stored under its registrable domain, with the rest as a subkey.
  // ads.tracker.example.com becomes example.com\ads.tracker, and news.bbc.co.uk becomes
  // bbc.co.uk\news because co.uk is a public suffix. example.org.uk needs no subkey.
  domains.AssignItems({"ads.tracker.example.com=Ads", "news.bbc.co.uk=News", "example.org.uk=Org"}, {});
  ASSERT_EQ(domains.GetTargetCount(), 3);
  for (int t = 0; t < 3; ++t) {
    ImmunizeCounts counts;
    domains.Check(t, counts);
    EXPECT_EQ(countsText(counts), "3/0/3") << t;
    domains.Immunize(t, counts);
    EXPECT_EQ(countsText(counts), "0/3/3") << t;
    EXPECT_EQ(domains.LastFailure(), "");
  }
  // The user's own "http" zone of example.org.uk gives way to "*".
  const std::vector<std::string> expected = {
      "bbc.co.uk\\news\t*\t04000000",
      "example.com\\ads.tracker\t*\t04000000",
      "example.org.uk\t*\t04000000",
  };
  // The value * with bytes 04000000, which is 4 as a little-endian DWORD, puts every scheme of the
  // host in zone 4, and it is written into all three targets.
  EXPECT_EQ(sorted(exportedValues(inst.software(), kDomains)), expected);
  EXPECT_EQ(sorted(exportedValues(inst.software(), std::string("Wow6432Node\\") + kDomains)), expected);
  EXPECT_EQ(sorted(exportedValues(inst.annHive(), std::string("Software\\") + kDomains)), expected);

  // A fresh immunizer after reopening must read the protection back from the hives rather than
  // remember it. Undo then empties the 64-bit view's domains.
  inst.reopen();
  TInternetExplorerDomainImmunizer again(inst.target(), inst.settings());
  again.AssignItems({"ads.tracker.example.com=Ads", "news.bbc.co.uk=News", "example.org.uk=Org"}, {});
  for (int t = 0; t < 3; ++t) {
    ImmunizeCounts counts;
    again.Check(t, counts);
    EXPECT_EQ(countsText(counts), "0/3/3") << t;
    again.Undo(t, counts);
    EXPECT_EQ(countsText(counts), "3/0/3") << t;
  }
  EXPECT_EQ(exportedValues(inst.software(), kDomains), std::vector<std::string>{});
}

TEST(InternetExplorerDomains, ACheckRemovesWithdrawnEntries) {
  ImmunizeInstallation inst;
  TInternetExplorerSecureDomainImmunizer secure(inst.target(), inst.settings());
  secure.AssignItems({"gone.example.net=Old", "kept.example.com=Ads"}, {});
  ImmunizeCounts counts;
  // Index 1 is the 64-bit machine view, so the entries land under its EscDomains key.
  secure.Immunize(1, counts);
  ASSERT_EQ(countsText(counts), "0/2/2");

  secure.AssignItems({"kept.example.com=Ads"}, {"gone.example.net=Old"});
  // Check deletes the withdrawn host, and only the one remaining item is counted.
  secure.Check(1, counts);
  EXPECT_EQ(countsText(counts), "0/1/1");
  EXPECT_EQ(exportedValues(inst.software(), "Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\EscDomains"),
            (std::vector<std::string>{"example.com\\kept\t*\t04000000"}));
}

std::vector<std::string> rangesOfAnn(const ImmunizeInstallation& inst) {
  return sorted(exportedValues(inst.annHive(), kRanges));
}

std::string rangeValues(int n, const char* address) {
  std::string hex;
  for (const char* c = address; *c; ++c) {
    char b[8];
    std::snprintf(b, sizeof b, "%02X00", static_cast<unsigned char>(*c));
    hex += b;
  }
  const std::string key = "range" + std::to_string(n);
  return key + "\t*\t04000000\n" + key + "\t:range\t" + hex + "0000";
}

// Numbers the addresses range1, range2 and so on in the given order. It splits each pair into two
// entries and sorts them so they compare with rangesOfAnn.
std::vector<std::string> expectedRanges(std::initializer_list<const char*> addresses) {
  std::vector<std::string> out;
  int n = 0;
  for (const char* a : addresses) {
    const std::string both = rangeValues(++n, a);
    const auto cut = both.find('\n');
    out.push_back(both.substr(0, cut));
    out.push_back(both.substr(cut + 1));
  }
  return sorted(out);
}

TEST(InternetExplorerRanges, RemovedRangesLeaveNoGaps) {
  const struct {
    const char* name;
    std::vector<std::string> items;
    std::vector<std::string> undo;
    std::initializer_list<const char*> remaining;
  } cases[] = {
      // Withdrawn entries go at a check; the highest range fills each gap.
      {"withdrawn", {}, {"10.0.0.2=Old", "10.0.0.5=Old"}, {"10.0.0.1", "10.0.0.4", "10.0.0.3"}},
      {"undone", {"10.0.0.2=Bad", "10.0.0.7=Bad"}, {}, {"10.0.0.1", "10.0.0.5", "10.0.0.3", "10.0.0.4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImmunizeInstallation inst;
    TInternetExplorerIPImmunizer ips(inst.target(), inst.settings());
    ips.AssignItems(c.items, c.undo);
    ImmunizeCounts counts;
    if (c.items.empty()) {
      // With no items, only a Check runs, and that Check is what removes the withdrawn ranges.
      ips.Check(2, counts);
    } else {
      ips.Immunize(2, counts);
      EXPECT_EQ(countsText(counts), "0/2/2");
      EXPECT_EQ(rangesOfAnn(inst), expectedRanges({"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5",
                                                   "10.0.0.7"}));
      ips.Undo(2, counts);
      EXPECT_EQ(countsText(counts), "2/0/2");
    }
    EXPECT_EQ(rangesOfAnn(inst), expectedRanges(c.remaining));
  }
}

TEST(InternetExplorerPlugins, KillBitUndoKeepsWhatOthersSet) {
  ImmunizeInstallation inst;
  TInternetExplorerPluginImmunizer plugins(inst.target(), inst.settings());
  plugins.AssignItems({std::string(kBlocked) + "=Bad", std::string(kSubstituted) + "=Worse"}, {});
  ASSERT_EQ(plugins.GetTargetCount(), 2) << "machine targets only";
  for (int t = 0; t < 2; ++t) {
    ImmunizeCounts counts;
    plugins.Immunize(t, counts);
    EXPECT_EQ(countsText(counts), "0/2/2");
  }
  const std::string blocked = kBlocked;
  const std::string substituted = kSubstituted;
  const std::string alternate = "\talternateclsid\t";
  // The 64-bit view's kBlocked flags 01000000 become 01040000: the kill bit 0x400 is OR-ed into
  // the existing value. kSubstituted gets a new flags value next to its alternateclsid.
  auto values64 = sorted(exportedValues(inst.software(), kActiveX));
  ASSERT_EQ(values64.size(), 3u);
  EXPECT_EQ(values64[0], blocked + "\tcompatibility flags\t01040000");
  EXPECT_TRUE(values64[1].starts_with(substituted + alternate)) << values64[1];
  EXPECT_EQ(values64[2], substituted + "\tcompatibility flags\t00040000");
  EXPECT_EQ(sorted(exportedValues(inst.software(), std::string("Wow6432Node\\") + kActiveX)),
            (std::vector<std::string>{blocked + "\tcompatibility flags\t00040000",
                                      substituted + "\tcompatibility flags\t00040000"}));

  for (int t = 0; t < 2; ++t) {
    ImmunizeCounts counts;
    plugins.Undo(t, counts);
    EXPECT_EQ(countsText(counts), "2/0/2");
  }
  // Undo clears only the kill bit, so kBlocked keeps 01000000. kSubstituted's created flags value
  // is deleted, and the 32-bit view, which held nothing before, ends empty.
  values64 = sorted(exportedValues(inst.software(), kActiveX));
  ASSERT_EQ(values64.size(), 2u);
  EXPECT_EQ(values64[0], blocked + "\tcompatibility flags\t01000000");
  EXPECT_TRUE(values64[1].starts_with(substituted + alternate)) << values64[1];
  EXPECT_EQ(exportedValues(inst.software(), std::string("Wow6432Node\\") + kActiveX), std::vector<std::string>{});
}

TEST(InternetExplorerImmunizers, ReadOnlyHivesStayUnprotectedAndUnchanged) {
  ImmunizeInstallation inst;
  // Both hive files are made read-only on disk and their bytes are kept. reopen then makes the
  // target load them again in that state.
  ASSERT_EQ(::chmod(inst.software().c_str(), 0444), 0);
  ASSERT_EQ(::chmod(inst.annHive().c_str(), 0444), 0);
  const std::string software = test::readBytes(inst.software());
  const std::string ann = test::readBytes(inst.annHive());
  inst.reopen();
  TInternetExplorerCookieImmunizer cookies(inst.target(), inst.settings());
  cookies.AssignItems({"tracker.example=T", "ads.example=A"}, {"old.example=O"});
  for (int t = 0; t < cookies.GetTargetCount(); ++t) {
    ImmunizeCounts counts;
    cookies.Immunize(t, counts);
    // 2/0/2: the two listed hosts stay unprotected and the withdrawn one is not counted.
    // LastFailure names the read-only cause.
    EXPECT_EQ(countsText(counts), "2/0/2") << t;
    EXPECT_NE(cookies.LastFailure().find("read-only"), std::string::npos) << cookies.LastFailure();
    cookies.Check(t, counts);
    EXPECT_EQ(countsText(counts), "2/0/2") << t;
  }
  // Neither Immunize nor Check wrote to either hive.
  EXPECT_EQ(test::readBytes(inst.software()), software);
  EXPECT_EQ(test::readBytes(inst.annHive()), ann);
  // Each refused target is logged in the data folder's Logs.
  const std::string log = test::readBytes(inst.logs() / "immudebug.log");
  // The expected log line names the target by Ann's SID and the key path, followed by the start of
  // the reason text.
  EXPECT_NE(log.find("TInternetExplorerCookieImmunizer:Could not open for immunization: S-1-5-21-1-2-3-1001\\Software"
                     "\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\P3P\\History\\; reason: hive "),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace kv::immunize
