// The INI-shaped lists (class-ID and provider databases, confirmed controls,
// threat services) and the line-shaped ones (protected class IDs, browser
// pages, search pages), read from small sample files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "rules/browser_pages.h"
#include "rules/clsid_database.h"
#include "rules/guid_white_list.h"
#include "rules/list_file.h"
#include "rules/lsp_database.h"
#include "rules/plain_lines.h"
#include "rules/service_entry.h"
#include "rules/text_lines.h"
#include "rules/tvs_clsids_list.h"
#include "rules/wildcard_match.h"
#include "support/temp_dir.h"

namespace kv::rules {
namespace {

using Lines = std::vector<std::string>;
// KV_TEST_DATA is supplied at build time and names the folder with the sample data.
const std::filesystem::path kLists = std::filesystem::path(KV_TEST_DATA) / "lists";

// A file that cannot be read fails the test but still returns whatever lines were read.
Lines sampleLines(const char* name) {
  Lines lines;
  EXPECT_TRUE(ReadPlainLines(kLists / name, lines)) << name;
  return lines;
}

// Items come out in file order; the rating is judged from the first letter of the status word, as
// the notes on the expected rows show.
TEST(AuxListDatabases, ClassIdDatabaseReadsEverySectionInOrder) {
  TCLSIDList db;
  db.Load(sampleLines("CLSIDs.ini"));
  // Description, file, BHO, downloaded, toolbar, key, rating, link, source.
  const std::vector<TCLSIDItem> expected = {
      {"Moss Dialer Control", "C:\\WINDOWS\\Downloaded Program Files\\mossdial.ocx", false, true, false,
       "{6E1A2F40-1B7C-4D2A-9E21-3C5B7A8D9F01}", lsMalware, "http://kb.example.invalid/mossdial", "Forum"},
      {"Kettle Search Bar", "C:\\Program Files\\Kettle\\kbar.dll", true, false, true,
       "{0A9F3C11-2B4D-4E6F-8A1B-5C7D9E0F1A22}", lsLegitimate, "", ""},  // "Legit": first letter
      {"Zeta Video Codec", "", false, true, false, "{B2C4D6E8-0A1B-4C3D-8E5F-7A9B1C3D5E7F}", lsMalware, "",
       ""},  // "Xpending": first letter
      {"Alpha Gadget", "", false, true, false, "{11111111-2222-4333-8444-555555555555}", lsMalware, "", ""},
      {"Orchid Helper", "", true, false, false, "{C3D5E7F9-1B2C-4D3E-9F0A-2B4C6D8E0F1A}", lsOpen, "", ""},
      {"Plain Entry", "", false, false, false, "{D4E6F8A0-2C3D-4E5F-A01B-3C5D7E9F1A2B}", lsUnknown, "", ""},
  };
  ASSERT_EQ(db.Items().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(db.Items()[i], expected[i]) << expected[i].FKey;

  // Find compares the GUID without case and returns a pointer into Items(); an unknown GUID gives
  // nullptr.
  EXPECT_EQ(db.Find("{c3d5e7f9-1b2c-4d3e-9f0a-2b4c6d8e0f1a}"), &db.Items()[4]);
  EXPECT_EQ(db.Find("{00000000-0000-0000-0000-000000000000}"), nullptr);
  EXPECT_EQ(legitStatusCaption(lsMalware), "Confirmed as malware");
  EXPECT_EQ(legitStatusCaption(lsUnknown), "Unknown");
}

// The same sample, enciphered as a list file, feeds the list of confirmed controls.
TEST(AuxListDatabases, ConfirmedControlsNeedAnExactXAndTheDownloadCategory) {
  test::TempDir dir;
  const auto file = dir.path() / "CLSIDs.tvs";
  std::ofstream(file, std::ios::binary) << encodeListFile(joinTextLines(sampleLines("CLSIDs.ini")));
  TTVSCLSIDsList list;
  // The entry added before loading is gone afterwards: loading replaces the list.
  list.Add("stale=entry");
  list.LoadFromFile(file);
  // "Xpending" is malware to the database but not confirmed here; sorted.
  EXPECT_EQ(list.Entries(), (Lines{"{11111111-2222-4333-8444-555555555555}=Alpha Gadget",
                                   "{6E1A2F40-1B7C-4D2A-9E21-3C5B7A8D9F01}=Moss Dialer Control"}));
  // Key and product are the parts before and after the "=" of the stored line.
  EXPECT_EQ(list.GetEntryKey(1), "{6E1A2F40-1B7C-4D2A-9E21-3C5B7A8D9F01}");
  EXPECT_EQ(list.GetEntryProduct(1), "Moss Dialer Control");
}

// The provider database is looked up by GUID without case; the first item of the sample is
// legitimate and the looked-up one is malware.
TEST(AuxListDatabases, ProviderDatabaseFindsByGuid) {
  TLSPLibraryList db;
  db.Load(sampleLines("LSP.ini"));
  ASSERT_EQ(db.Items().size(), 2u);
  const TLSPLibraryItem* bad = db.Find("{f9a1b3c5-7d8e-4f90-a1b2-c3d4e5f6a7b8}");
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->FFilename, "C:\\WINDOWS\\system32\\netsurf.dll");
  EXPECT_EQ(bad->FProtocol, "NetSurf Layer");
  EXPECT_EQ(bad->FDescription, "NetSurf hijacker");
  EXPECT_EQ(bad->FLegitStatus, lspMalware);
  EXPECT_EQ(db.Items()[0].FLegitStatus, lspLegitimate);
}

// Append adds the second file's entries after the first's, while Load replaces them (one entry
// remains at the end). A field missing from a section becomes "*", matching anything, while a
// field given as empty stays "" and matches only an empty name.
TEST(AuxListDatabases, ServiceSectionsKeepAbsentAndEmptyPatternsApart) {
  TServiceList services;
  services.Load(sampleLines("Services.ini"));
  services.Append(sampleLines("AlphaServices.ini"));
  // Key name, display name, description, account, image path, parameters,
  // product, actions, date, detective.
  const std::vector<TServiceEntry> expected = {
      {"*", "Moss Update", "*", "*", "<$SYSDIR>\\mossupd.exe", "", "Dialer Moss", "stop,deactivate,deletefile",
       "2008-02-11", "ak"},
      {"", "*", "Kettle*", "*", "*", "size:1024", "Adware Kettle", "", "", ""},
      {"orchid?svc", "*", "*", "*", "*", "", "Trojan Orchid", "", "", ""},
  };
  // The first two entries come from Services.ini and the third from AlphaServices.ini.
  EXPECT_EQ(services.Entries(), expected);

  struct Case {
    std::size_t entry;
    ServiceNames names;
    bool matches;
  };
  const std::vector<Case> cases = {
      {0, {"AnyKeyName", "Moss Update", "whatever", "LocalSystem"}, true},  // no "Keyname": any key
      {0, {"", "Moss Update", "", ""}, true},
      {0, {"mossupd", "moss update", "", ""}, false},  // names compare with case
      {1, {"", "", "Kettle helper service", "x"}, true},
      {1, {"kettle", "", "Kettle helper service", "x"}, false},  // present but empty: only empty
      {2, {"orchid_svc", "", "", ""}, true},
      {2, {"orchidsvc", "", "", ""}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchesServiceNames(services.Entries()[c.entry], c.names), c.matches)
        << c.entry << " " << c.names.keyName << " / " << c.names.displayName;
  }

  services.Load(sampleLines("AlphaServices.ini"));
  EXPECT_EQ(services.Entries().size(), 1u);
}

// LoadServiceThreatList fails while Services.tvs is missing, even when AlphaServices.tvs is there;
// with both files, the Alpha entries follow the main ones.
TEST(AuxListDatabases, ServiceThreatListNeedsServicesAndAppendsAlpha) {
  test::TempDir dir;
  TServiceList services;
  EXPECT_FALSE(LoadServiceThreatList(dir.path(), services));
  EXPECT_TRUE(services.Entries().empty());

  std::ofstream(dir.path() / "AlphaServices.tvs", std::ios::binary)
      << encodeListFile(joinTextLines(sampleLines("AlphaServices.ini")));
  EXPECT_FALSE(LoadServiceThreatList(dir.path(), services));

  std::ofstream(dir.path() / "Services.tvs", std::ios::binary)
      << encodeListFile(joinTextLines(sampleLines("Services.ini")));
  ASSERT_TRUE(LoadServiceThreatList(dir.path(), services));
  ASSERT_EQ(services.Entries().size(), 3u);
  EXPECT_EQ(services.Entries()[0].FDBProduct, "Dialer Moss");
  EXPECT_EQ(services.Entries()[2].FDBProduct, "Trojan Orchid");
}

// "*" stands for any run of characters, including none, and "?" for exactly one; an empty pattern
// matches only an empty subject, and "**" acts like a single "*".
TEST(AuxListDatabases, WildcardComparison) {
  struct Case {
    const char* pattern;
    const char* subject;
    CaseMode mode;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"", "", CaseMode::Sensitive, true},
      {"", "x", CaseMode::Sensitive, false},
      {"*", "", CaseMode::Sensitive, true},
      {"*", "anything", CaseMode::Sensitive, true},
      {"a?c", "abc", CaseMode::Sensitive, true},
      {"a?c", "ac", CaseMode::Sensitive, false},
      {"*svchost*", "C:\\WINDOWS\\system32\\svchost.exe -k", CaseMode::Sensitive, true},
      {"*.EXE", "setup.exe", CaseMode::Sensitive, false},
      {"*.EXE", "setup.exe", CaseMode::Insensitive, true},
      {"a*b*c", "aXbYbZc", CaseMode::Sensitive, true},
      {"a*b*c", "aXbYbZ", CaseMode::Sensitive, false},
      {"**a", "bba", CaseMode::Sensitive, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matchesWildcard(c.pattern, c.subject, c.mode), c.matches) << c.pattern << " ~ " << c.subject;
  }
}

// Only lines holding "=" protect a class ID; the part before the first "=" is compared without
// case, and the description after it is never matched.
TEST(AuxListDatabases, ProtectedClassIdsCompareThePartBeforeEquals) {
  ClassIdWhiteList white;
  white.Load({"{AAAA0000-0000-0000-0000-000000000001}=Shell helper", "{BBBB0000-0000-0000-0000-000000000002}",
              "{CCCC0000-0000-0000-0000-000000000003}=a=b"});
  EXPECT_TRUE(white.Protects("{aaaa0000-0000-0000-0000-000000000001}"));
  EXPECT_FALSE(white.Protects("{BBBB0000-0000-0000-0000-000000000002}"));  // no "=": protects nothing
  EXPECT_TRUE(white.Protects("{CCCC0000-0000-0000-0000-000000000003}"));
  EXPECT_FALSE(white.Protects("Shell helper"));
}

// A line is a digit, then "|" or a blank, then a registry path: digit 0 marks a search page, and 1
// or 2 do not. The root runs to the first backslash, the key path keeps its trailing backslash,
// the value name follows the last one ("@" gives the empty value name), and a root with no key
// gives the key "\\".
TEST(AuxListDatabases, BrowserPageLinesSplitIntoRootKeyAndValue) {
  struct Case {
    const char* line;
    bool search;
    const char* root;
    const char* key;
    const char* value;
  };
  const std::vector<Case> cases = {
      {"1|HKCU\\Software\\Microsoft\\Internet Explorer\\Main\\Start Page", false, "HKCU",
       "Software\\Microsoft\\Internet Explorer\\Main\\", "Start Page"},
      {"0|HKLM\\Software\\Microsoft\\Internet Explorer\\Search\\@", true, "HKLM",
       "Software\\Microsoft\\Internet Explorer\\Search\\", ""},
      {"2 HKEY_CURRENT_USER\\Software", false, "HKEY_CURRENT_USER", "Software\\", ""},
      {"0 HKCU\\", true, "HKCU", "\\", ""},
      {"1 HKCU", false, "HKCU", "\\", ""},
      {"0 HKLM\\Software\\Kettle\\", true, "HKLM", "Software\\Kettle\\", ""},
  };
  for (const auto& c : cases) {
    const auto page = parseBrowserPageLine(c.line);
    ASSERT_TRUE(page.has_value()) << c.line;
    EXPECT_EQ(page->isSearchPage(), c.search) << c.line;
    EXPECT_EQ(page->rootName, c.root) << c.line;
    EXPECT_EQ(page->keyPath, c.key) << c.line;
    EXPECT_EQ(page->valueName, c.value) << c.line;
  }
  // "0|" has no root and is refused; parseBrowserPages drops such lines and blank ones, keeping
  // one page of three lines.
  EXPECT_FALSE(parseBrowserPageLine("0|").has_value());
  EXPECT_EQ(parseBrowserPages({"", "1|HKCU\\Software\\x", "x"}).size(), 1u);
}

// Each line is split at its first "=", so the address keeps its own "="; the CRLF ending is
// removed and a line without "=" is dropped.
TEST(AuxListDatabases, SearchPagesArePlainNameAddressLines) {
  test::TempDir dir;
  const auto file = dir.path() / "Searchpages.tvs";
  std::ofstream(file, std::ios::binary) << "Example search=http://search.example/?q=\r\nno address line\r\n";
  Lines lines;
  ASSERT_TRUE(ReadPlainLines(file, lines));
  const auto pages = parseSearchPages(lines);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].name, "Example search");
  EXPECT_EQ(pages[0].address, "http://search.example/?q=");
  // A missing file makes ReadPlainLines return false.
  EXPECT_FALSE(ReadPlainLines(dir.path() / "Revision.tvs", lines));
}

}  // namespace
}  // namespace kv::rules
