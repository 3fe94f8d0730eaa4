// The HTML and XML reports hold texts from the scanned disk: whatever those
// texts are, the XML report parses with a real XML parser and gives the
// texts back, and the HTML report opens no tag of its own.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "local_time.h"
#include "platform/host_files.h"
#include "scan/report_dates.h"
#include "scan/report_save.h"
#include "scan/scan_results_list.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::scan {
namespace {
namespace fs = std::filesystem;

// One hostile text, with a label that names it in failure messages. readsBack tells the XML test
// whether the parsed element must equal the text exactly.
struct Hostile {
  const char* what;
  std::string text;
  bool readsBack;  // valid XML characters only: the parser returns the text itself
};

// Built once and kept in this order. SetUp adds three items for each entry, so entry i owns XPath
// results 3i+1 to 3i+3, and the XML test finds them by that index.
const std::vector<Hostile>& hostileTexts() {
  static const std::vector<Hostile> texts = {
      {"markup", "AT&T <b>Toolbar</b> \"quoted\" 'single'", true},
      {"closing tags and script", "</description></result><script>alert(1)</script>", true},
      {"entity look-alikes", "&amp; &#0; &lt; ]]> <!-- x --> <![CDATA[", true},
      {"non-ASCII", "Caf\u00e9 \u00dcn\u00efc\u00f8d\u00e9 \u041f\u0440\u0438\u0432\u0435\u0442 \u65e5\u672c "
                    "\U0001F600",
       true},
      {"control characters", std::string("bell\x07 tab\t cr\r lf\n nul") + '\0' + "\x1b[31m \x7f", false},
      {"malformed UTF-8", "bad \xC3\x28 \xFF\xFE \xED\xA0\x80 \xEF\xBF\xBF end", false},
  };
  return texts;
}

// Three items a hostile text: a registry value whose data is removed, a
// file, and a redirected host, the text in every field the reports write.
void addHostileItems(TMyScanResultsList& list, const std::string& text) {
  // The registry value item puts the text in product, usage, count and rule ID. The XML
  // description joins these as "[TVI $rule] usage count", which is why the expected line shows two
  // spaces before the count.
  TMyScanResult& value = list.Add();
  value.FProduct = text;
  value.FUsage = text;
  value.FCount = " (" + text + ")";
  value.FRuleIDText = text;
  value.FMainType = mtTarvex;
  value.FFixType = ftRegistryValue;
  value.FRootKey = platform::RegRoot::Users;
  // Backslashes on both sides make the location read HKEY_USERS\text\text: the key, then the value
  // name.
  value.FKey = "\\" + text + "\\";
  value.FValue = text;
  // The DataRemove action adds the removed data to the location as a "=...data..." tail, one more
  // place the text passes through.
  value.SetInfos({{"Action", "DataRemove"}, {"RemoveData", text}});

  // The file item has srsError, so its status reads fixing failed with error="TRUE". Its path and
  // name join into the location C:\text\text.exe.
  TMyScanResult& file = list.Add();
  file.FProduct = text;
  file.FUsage = text;
  file.FMainType = mtUsageTracking;
  file.FStatus = srsError;
  file.FFixType = ftFile;
  file.FPath = "C:\\" + text + "\\";
  file.FFilename = text + ".exe";

  // The host item carries the text in its key and value, which the location writes as key=value.
  TMyScanResult& host = list.Add();
  host.FProduct = text;
  host.FUsage = text;
  host.FMainType = mtTarvex;
  host.FStatus = srsDone;
  host.FFixType = ftHostRedirect;
  host.FKey = text;
  host.FValue = text;
}

// Builds the same list for each test: the items of every hostile text, then one status item. That
// makes 19 items, indexed 0 to 18.
class HostileReports : public ::testing::Test {
 protected:
  void SetUp() override {
    // A doubled ampersand in the product name shows as a single one in the output. The HTML title
    // and the text report's version line both show this.
    list.ExportParameters = {"Tarvex && Kolvane", "1.6.2", "", "20090310", dir.path() / "program"};
    for (const auto& hostile : hostileTexts()) addHostileItems(list, hostile.text);
    // The status item is added last, so its result element is the last one before the file-list
    // line.
    TMyScanResult& status = list.Add();
    status.FProduct = "Clean <system>";
    status.FUsage = "No threats & no tracks";
    status.FMainType = mtStatus;
    status.FFixType = ftStatus;
    status.FStatus = srsStatus;
    // A fixed clock makes the header date 2009-03-10 12:00:00 in every format.
    options.now = localTime(2009, 3, 10, 12, 0, 0);
    // Every file item gets these same properties, whatever its path, so the expected lines do not
    // depend on the disk.
    options.fileProperties = [](std::string_view) {
      return ReportFileProperties{4096, "0123456789ABCDEF0123456789ABCDEF", localTime(2008, 12, 24, 18, 30, 0)};
    };
  }

  // Runs xmllint's XPath on the saved file and fails the test on a nonzero exit. A trailing
  // newline is dropped, so string() results compare directly with the texts.
  std::string xpath(const fs::path& file, const std::string& expression) {
    const auto result = test::runCommand("xmllint --xpath '" + expression + "' '" + file.string() + "' 2>&1");
    EXPECT_EQ(result.status, 0) << expression << ": " << result.out;
    std::string out = result.out;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  test::TempDir dir;
  TMyScanResultsList list;
  ReportOptions options;
};

TEST_F(HostileReports, XmlParsesAndGivesTheTextsBack) {
  const fs::path file = dir.path() / "results.xml";
  // Goes through saveReportFile, so the parser reads the bytes actually written to disk rather
  // than the in-memory lines.
  saveReportFile(file, list.ExportResults(ReportFormat::Xml, options));

  const std::string bytes = platform::host::readWholeFile(file);
  for (const unsigned char c : bytes) ASSERT_LT(c, 0x80) << "the file declares windows-1252 and must stay ASCII";

  // A zero exit from --noout means the whole file is well-formed XML, including every escaped
  // hostile text.
  const auto lint = test::runCommand("xmllint --noout '" + file.string() + "' 2>&1");
  ASSERT_EQ(lint.status, 0) << lint.out;

  // 19 results: six hostile texts times three items, plus the status item.
  EXPECT_EQ(xpath(file, "count(/xml_tarvexkv_results/result)"), std::to_string(list.Count()));
  for (std::size_t i = 0; i < hostileTexts().size(); ++i) {
    const Hostile& hostile = hostileTexts()[i];
    // Texts with control characters or bad bytes come back altered, so only exact-reading texts
    // are compared.
    if (!hostile.readsBack) continue;
    // XPath counts from 1, so text i's value item is result 3i+1 and its file item is result 3i+2.
    const std::string value = "/xml_tarvexkv_results/result[" + std::to_string(3 * i + 1) + "]";
    const std::string file2 = "/xml_tarvexkv_results/result[" + std::to_string(3 * i + 2) + "]";
    EXPECT_EQ(xpath(file, "string(" + value + "/product)"), hostile.text) << hostile.what;
    EXPECT_EQ(xpath(file, "string(" + value + "/ruleid)"), hostile.text) << hostile.what;
    EXPECT_EQ(xpath(file, "string(" + value + "/location)"),
              "HKEY_USERS\\" + hostile.text + "\\" + hostile.text + "=..." + hostile.text + "...")
        << hostile.what;
    EXPECT_EQ(xpath(file, "string(" + file2 + "/location)"), "C:\\" + hostile.text + "\\" + hostile.text + ".exe")
        << hostile.what;
  }
}

TEST_F(HostileReports, XmlElementsAndAttributes) {
  const auto lines = list.ExportResults(ReportFormat::Xml, options);
  // Set after the first export, so lines keeps the zero duration. For timed, 3723456 ms splits
  // into 3600000 for one hour, 120000 for two minutes, 3000 for three seconds and 456 left over,
  // giving 01:02:03.456. durationseconds drops the milliseconds, giving 3723.
  list.Duration = std::chrono::milliseconds(3723456);
  const auto timed = list.ExportResults(ReportFormat::Xml, options);
  // A packed file date, not seconds: 2009-03-10 12:00:00 is 980049920.
  EXPECT_EQ(timed.front(),
            R"(<?xml version="1.0" encoding="windows-1252"?><xml_tarvexkv_results date="2009-03-10 12:00:00" )"
            R"(linuxdate="980049920" duration="01:02:03.456" durationseconds="3723">)");
  // The closing root tag is the last line, whatever the items hold.
  EXPECT_EQ(lines.back(), "</xml_tarvexkv_results>");
  // The first hostile text's three items and the status item at the end.
  const std::vector<std::string> value(lines.begin() + 1, lines.begin() + 9);
  EXPECT_EQ(value, (std::vector<std::string>{
                       R"(<result class="4" index="0">)",
                       "  <product>AT&amp;T &lt;b&gt;Toolbar&lt;/b&gt; &quot;quoted&quot; 'single'</product>",
                       "  <description>[TVI $AT&amp;T &lt;b&gt;Toolbar&lt;/b&gt; &quot;quoted&quot; 'single'] "
                       "AT&amp;T &lt;b&gt;Toolbar&lt;/b&gt; &quot;quoted&quot; 'single'  (AT&amp;T &lt;b&gt;"
                       "Toolbar&lt;/b&gt; &quot;quoted&quot; 'single')</description>",
                       R"(  <fixtype int="2">Registry value</fixtype>)",
                       "  <location>HKEY_USERS\\AT&amp;T &lt;b&gt;Toolbar&lt;/b&gt; &quot;quoted&quot; 'single'\\AT"
                       "&amp;T &lt;b&gt;Toolbar&lt;/b&gt; &quot;quoted&quot; 'single'=...AT&amp;T &lt;b&gt;Toolbar"
                       "&lt;/b&gt; &quot;quoted&quot; 'single'...</location>",
                       R"(  <status  done="FALSE" error="FALSE">nothing done</status>)",
                       "  <ruleid>AT&amp;T &lt;b&gt;Toolbar&lt;/b&gt; &quot;quoted&quot; 'single'</ruleid>",
                       "</result>",
                   }));
  // Output elements 9 to 15 are the first file item: open, product, description, fixtype,
  // location, then status at 14 and properties at 15.
  EXPECT_EQ(lines[14], R"(  <status  done="FALSE" error="TRUE">fixing failed</status>)");
  // In the properties the file date is Unix seconds, unlike the packed date in the header.
  EXPECT_EQ(lines[15], R"(  <properties size="4096" md5="0123456789ABCDEF0123456789ABCDEF" filedate=")" +
                           std::to_string(unixSeconds(localTime(2008, 12, 24, 18, 30, 0))) +
                           R"(" filedatetext="2008-12-24 18:30:00" />)");
  // Seven lines ending two before the end. The last two are the file-list line and the closing
  // root tag, as the empty-list test shows.
  const std::vector<std::string> status(lines.end() - 9, lines.end() - 2);
  EXPECT_EQ(status, (std::vector<std::string>{
                        R"(<result class="1" index="18">)",
                        "  <product>Clean &lt;system&gt;</product>",
                        "  <description>No threats &amp; no tracks</description>",
                        R"(  <fixtype int="1">Status</fixtype>)",
                        "  <location></location>",
                        R"(  <status  done="FALSE" error="FALSE" status="TRUE"></status>)",
                        "</result>",
                    }));
}

// Tab, CR and LF are allowed in XML and stay as numeric references. The bell, NUL, escape and DEL
// bytes each become &#65533;.
TEST_F(HostileReports, ControlCharactersAndBadBytesBecomeReplacements) {
  const auto lines = list.ExportResults(ReportFormat::Xml, options);
  const std::string controls = "  <product>bell&#65533; tab&#9; cr&#13; lf&#10; nul&#65533;&#65533;[31m &#65533;</product>";
  // Bytes that do not form valid characters become &#65533;, while ordinary bytes beside them
  // stay, such as the parenthesis after the first bad byte.
  const std::string malformed = "  <product>bad &#65533;( &#65533;&#65533; &#65533;&#65533;&#65533; &#65533; end</product>";
  EXPECT_NE(std::find(lines.begin(), lines.end(), controls), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), malformed), lines.end());
}

// Every '<' left in the page must start one of the report's own tags. Escaped data shows only as
// &lt;, which this scan never stops at.
TEST_F(HostileReports, HtmlOpensOnlyItsOwnTags) {
  const auto lines = list.ExportResults(ReportFormat::Html, options);
  std::string page;
  for (const auto& line : lines) page += line + "\n";
  const std::set<std::string> own = {"!doctype", "html", "head", "title", "meta", "style", "body", "h1",
                                     "h2",       "table", "tr",  "th",    "td",   "b",     "i",    "hr"};
  // Checks only the name that follows each '<'; text between tags is not inspected.
  for (std::size_t at = page.find('<'); at != std::string::npos; at = page.find('<', at + 1)) {
    std::size_t end = at + 1;
    // A closing tag's slash is skipped, so </td> is checked as td.
    if (end < page.size() && page[end] == '/') ++end;
    std::string name;
    // '!' counts as part of the name so the doctype matches "!doctype". A leaked comment or CDATA
    // opener would give a name outside the set.
    while (end < page.size() && (std::isalnum(static_cast<unsigned char>(page[end])) || page[end] == '!'))
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(page[end++])));
    EXPECT_TRUE(own.contains(name)) << "<" << name << " at " << at;
  }
  // The product name is escaped in the title as well.
  EXPECT_EQ(lines[2], "<title>Search results from Tarvex &amp; Kolvane</title>");
  // The results table opens on the same line as the date heading.
  EXPECT_EQ(lines[15], R"(<h2>2009-03-10 12:00:00</h2><table width="100%" border="0" cellspacing="0" cellpadding="2">)");
  // Rows alternate by item, starting with "c1".
  EXPECT_EQ(lines[21], R"(  <td class="c1" align="left"><b>AT&amp;T &lt;b&gt;Toolbar&lt;/b&gt; &quot;quoted&quot; )"
                       R"('single':</b> [TVI $AT&amp;T &lt;b&gt;Toolbar&lt;/b&gt; &quot;quoted&quot; 'single'] )"
                       R"(AT&amp;T &lt;b&gt;Toolbar&lt;/b&gt; &quot;quoted&quot; 'single'  (AT&amp;T &lt;b&gt;)"
                       R"(Toolbar&lt;/b&gt; &quot;quoted&quot; 'single')</td>)");
  // The second item, the file, takes class c2. With no rule ID or count, its cell holds only the
  // product and usage.
  EXPECT_EQ(lines[29], R"(  <td class="c2" align="left"><b>AT&amp;T &lt;b&gt;Toolbar&lt;/b&gt; &quot;quoted&quot; )"
                       R"('single':</b> AT&amp;T &lt;b&gt;Toolbar&lt;/b&gt; &quot;quoted&quot; 'single'</td>)");
  // The file item's error status shows as fixing failed in the right-hand cell.
  EXPECT_EQ(lines[34], R"(  <td class="c2" align="right">fixing failed</td>)");
  // A file item adds a full-width properties row, one property per line. The file date is Unix
  // seconds followed by the local date text.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 36, lines.begin() + 44),
            (std::vector<std::string>{"<tr>", R"(  <td class="c2" align="left" colspan="2">)", "Size: 4096",
                                      ", MD5: 0123456789ABCDEF0123456789ABCDEF",
                                      ", Filedate: " + std::to_string(unixSeconds(localTime(2008, 12, 24, 18, 30, 0))),
                                      " (2008-12-24 18:30:00)", "  </td>", "</tr>"}));
  // The page ends with an empty line, the closing table with a rule, then the body and html
  // closers.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
            (std::vector<std::string>{"", "</table><hr />", "</body>", "</html>"}));
}

TEST(PackedFileDate, IsTheFileDateNotSeconds) {
  EXPECT_EQ(packedFileDate(localTime(2009, 3, 10, 12, 0, 0)), 980049920u);
  // A tm with the same calendar fields gives the same value as the time point.
  std::tm fields{};
  fields.tm_year = 2009 - 1900;
  fields.tm_mon = 2;
  fields.tm_mday = 10;
  fields.tm_hour = 12;
  EXPECT_EQ(packedFileDate(fields), 980049920u);
  // The packed value keeps seconds halved, so 59 seconds adds 29.
  fields.tm_sec = 59;  // two-second steps
  EXPECT_EQ(packedFileDate(fields), 980049920u + 29);
  // Years the packed year cannot hold give 0: both 1979 and 2108 do, while 2107 fills the top
  // seven bits with 127.
  fields.tm_year = 1979 - 1900;
  EXPECT_EQ(packedFileDate(fields), 0u);
  fields.tm_year = 2108 - 1900;
  EXPECT_EQ(packedFileDate(fields), 0u);
  fields.tm_year = 2107 - 1900;
  EXPECT_EQ(packedFileDate(fields) >> 25, 127u);
}

// With no items the report is only the header, the file-list line (empty for an empty program
// folder) and the closing tag.
TEST(XmlReport, OfAnEmptyListHoldsTheRootAndTheFileList) {
  test::TempDir dir;
  TMyScanResultsList list;
  list.ExportParameters.ProgramFolder = dir.path();
  ReportOptions options;
  options.now = localTime(2009, 3, 10, 12, 0, 0);
  const auto lines = list.ExportResults(ReportFormat::Xml, options);
  // Exactly three lines: an empty list writes no result elements, and the duration defaults to
  // zero.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].ends_with(R"(duration="00:00:00.000" durationseconds="0">)"));
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "</xml_tarvexkv_results>");
}

}  // namespace
}  // namespace kv::scan
