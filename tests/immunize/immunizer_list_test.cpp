/*
 * Builds a TImmunizerList over the copied immunize installation and feeds it list files written
 * into a temporary program folder. It checks the rows the list makes, their counts and what
 * immunizing leaves in the hosts file. Each row is run through undo, immunize and check in that
 * order, so the counts after each step show the row's state on disk. The second test gives the
 * list an empty folder and expects every row to stay at zero.
 */
#include "immunize/immunizer_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "immunize_installation.h"
#include "rules/list_file.h"

namespace kv::immunize {
namespace {

using test::ImmunizeInstallation;

// Lists are read from the Includes subfolder of the program folder, and the text goes through
// rules::encodeListFile first, so the file holds the encoded form rather than the plain lines.
void writeList(const std::filesystem::path& folder, const char* name, const std::string& text) {
  std::filesystem::create_directories(folder / "Includes");
  std::ofstream(folder / "Includes" / name, std::ios::binary) << rules::encodeListFile(text);
}

// A program folder whose lists name two hosts (one repeated with a leading
// dot), an address, a withdrawn host, a cookie domain and a control.
struct ProgramFolder {
  kv::test::TempDir dir;
  ProgramFolder() {
    // The hosts row later totals 2, not 5: the dotted repeat folds into a.test, the address is
    // counted in the IP rows and the {undo} host is not counted.
    writeList(dir.path(), "Domains.tvs", "a.test=P1\r\n.a.test=P1\r\nb.test=P2\r\n10.0.0.9=P1\r\n{undo}old.test=P3\r\n");
    writeList(dir.path(), "Cookies.tvs", "tracker.test=T\r\n");
    writeList(dir.path(), "CLSIDs.tvs",
              "[{ABCDEF00-0000-0000-0000-000000000001}]\r\nDescription=Dialer\r\nCategory=CodeStoreDB\r\n"
              "Confirmed=X\r\n");
  }
};

// Keys rows by CheckMarkName and renders unprotected/protected/total, so a name the list lacks
// reads back through operator[] as an empty string, which fails any comparison.
std::map<std::string, std::string> rowCounts(const TImmunizerList& list) {
  std::map<std::string, std::string> out;
  for (const auto& row : list.Rows())
    out[row.CheckMarkName()] = std::to_string(row.UnprotectedCount) + "/" + std::to_string(row.ProtectedCount) +
                               "/" + std::to_string(row.TotalCount);
  return out;
}

TEST(ImmunizerList, RowsPerTargetFedFromTheLists) {
  ImmunizeInstallation inst;
  ProgramFolder program;
  // The constructor only resolves rows against the target; no list data is read until LoadData.
  TImmunizerList list(inst.target(), inst.settings(), immunizerEntries(true));
  EXPECT_TRUE(list.Skipped().empty());
  list.LoadData(program.dir.path());
  // Sort runs before Rows and CollectBrowserNames are read; the expected names come back in
  // alphabetical order.
  list.Sort();
  // The hosts file, five IE immunizers over three roots (the kill bits
  // over the two machine roots only), four Firefox ones over two profiles
  // and three Opera ones.
  ASSERT_EQ(list.Rows().size(), 26u);
  EXPECT_EQ(list.CollectBrowserNames(),
            (std::vector<std::string>{"Firefox", "Internet Explorer (32 bit)", "Internet Explorer (32/64 bit)",
                                      "Internet Explorer (64 bit)", "Opera 4+", "Opera 7+", "Windows"}));
  auto counts = rowCounts(list);
  EXPECT_EQ(counts["WindowsGlobal (Hosts)"], "0/0/2");
  EXPECT_EQ(counts["Internet Explorer (64 bit)\\SOFTWARE (IPs)"], "0/0/1");
  EXPECT_EQ(counts["Internet Explorer (64 bit)\\SOFTWARE (Cookies)"], "0/0/1");
  EXPECT_EQ(counts["Internet Explorer (32 bit)\\SOFTWARE (Plugins)"], "0/0/1");

  // The lists call the product P2 and the exclusion is given as p2, so product names match without
  // regard to case; dropping b.test takes the hosts total from 2 to 1.
  list.ApplyExcludedProducts({"p2"});
  EXPECT_EQ(rowCounts(list)["WindowsGlobal (Hosts)"], "0/0/1");

  // Undo on rows never immunized: nothing protected.
  for (auto& row : list.Rows()) TImmunizerList::RunImmunizer(row, ImmunizeAction::undo);
  for (const auto& [name, text] : rowCounts(list)) {
    // The total is taken from the last field of each row's own text, so the expected form
    // total/0/total holds whatever that row's size.
    const auto total = text.substr(text.rfind('/') + 1);
    EXPECT_EQ(text, total + "/0/" + total) << name;
  }
  for (auto& row : list.Rows()) TImmunizerList::RunImmunizer(row, ImmunizeAction::immunize);
  for (auto& row : list.Rows()) TImmunizerList::RunImmunizer(row, ImmunizeAction::check);
  std::vector<std::string> failed;
  for (const auto& row : list.Rows()) {
    if (!row.Failure.empty()) {
      // The store is not there, and is not made.
      failed.push_back(row.CheckMarkName());
      EXPECT_EQ(row.ProtectedCount, 0u) << row.CheckMarkName();
      continue;
    }
    EXPECT_EQ(row.UnprotectedCount, 0u) << row.CheckMarkName();
    EXPECT_EQ(row.ProtectedCount, row.TotalCount) << row.CheckMarkName();
  }
  // The sql Firefox rows and the Opera 7+ cookie row for Ann fail; they appear here in the order
  // Sort gave the rows.
  EXPECT_EQ(failed, (std::vector<std::string>{"FirefoxAnn (sql) (Cookies)", "FirefoxAnn (sql) (Images)",
                                              "FirefoxAnn (sql) (Installations)", "FirefoxAnn (sql) (Popups)",
                                              "Opera 7+Ann (Cookies)"}));
  const std::string hosts = test::readBytes(inst.hosts());
  // The hosts file is read raw: the entry is tab-separated and ends in CRLF.
  EXPECT_NE(hosts.find("127.0.0.1\ta.test\r\n"), std::string::npos) << hosts;
  // b.test is absent because the product exclusion was applied before immunizing.
  EXPECT_EQ(hosts.find("b.test"), std::string::npos) << "the excluded product's host stays out";
}

// With no list files every immunizer gets zero items, so immunizing counts nothing;
// immunizerEntries(false) gives 25 rows here against 26 for true.
TEST(ImmunizerList, AMissingListLeavesItsImmunizersEmpty) {
  ImmunizeInstallation inst;
  kv::test::TempDir empty;
  TImmunizerList list(inst.target(), inst.settings(), immunizerEntries(false));
  list.LoadData(empty.path());
  ASSERT_EQ(list.Rows().size(), 25u);
  for (auto& row : list.Rows()) {
    TImmunizerList::RunImmunizer(row, ImmunizeAction::immunize);
    EXPECT_EQ(row.TotalCount, 0u);
    EXPECT_EQ(row.ProtectedCount + row.UnprotectedCount, 0u);
  }
}

}  // namespace
}  // namespace kv::immunize
