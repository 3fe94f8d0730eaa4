// Advanced parameter lists judged on real files of a target folder tree,
// reached by their Windows paths: one table of (list, file, expected) per
// family of keywords, with the hash inputs the keywords leave open written
// out where the expected digest is made.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <fstream>

#include "pe_builder.h"
#include "platform/file_ops.h"
#include "platform/file_time.h"
#include "platform/shell_link.h"
#include "rules/advanced_check.h"
#include "platform/hex_text.h"
#include "rules/md5_text.h"
#include "rules/pe_image.h"
#include "support/temp_dir.h"

namespace kv::rules {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Windows paths that the C: mapping in SetUp resolves under the temp folder's C\Files; kMissing is
// never written.
constexpr const char* kTen = "C:\\Files\\ten.bin";
constexpr const char* kNine = "C:\\Files\\nine.txt";
constexpr const char* kText = "C:\\Files\\text.txt";
constexpr const char* kExe = "C:\\Files\\sample.exe";
constexpr const char* kIni = "C:\\Files\\app.ini";
constexpr const char* kLink = "C:\\Files\\ten.lnk";
constexpr const char* kMissing = "C:\\Files\\missing.bin";

// 2024-03-01 12:00:00 UTC; the clock stands five days and an hour later.
const auto kWritten = std::chrono::system_clock::time_point(std::chrono::seconds(1709294400));

// Gives upper-case hex, so expected digests can be built from plain text.
std::string md5(std::string_view text) { return md5UpperHex(text); }

// Each test gets a fresh folder tree, a checker with a fixed clock and target facts, and a log of
// the checker's lines.
class AdvancedCheckTest : public ::testing::Test {
 protected:
  // The fixture writes plain files, a sample PE and an ini, then a shortcut to kTen with
  // arguments, and sets kTen's time and attributes that the checks read.
  void SetUp() override {
    fs::create_directories(dir_.path() / "C" / "Files");
    drives_.map('C', dir_.path() / "C");
    write("ten.bin", test::bytesOf("0123456789"));
    write("nine.txt", test::bytesOf("123456789"));
    write("text.txt", test::bytesOf("alpha beta hello world gamma"));
    exe_ = test::samplePe();
    write("sample.exe", exe_);
    write("app.ini", test::bytesOf("[Run]\r\nPath=C:\\Files\\ten.bin\r\n"));
    const platform::FileOps files(drives_);
    platform::ShellLink link;
    link.target = kTen;
    link.arguments = "/silent /x";
    // The shortcut is written with the code page of default-constructed facts.
    ASSERT_TRUE(platform::writeShellLinkFile(files, kLink, link, TargetFacts{}.ansiCodePage).ok());
    // Only the middle time of the three is set; the nullopt entries are left alone.
    ASSERT_TRUE(files.setTimes(kTen, {std::nullopt, platform::fileTimeFromSystem(kWritten), std::nullopt}).ok());
    // The attribs=H+R- case below expects this to leave kTen hidden and not read-only.
    ASSERT_TRUE(files.changeAttributes(kTen, platform::FILE_ATTRIBUTE_HIDDEN, platform::FILE_ATTRIBUTE_READONLY).ok());

    checker_.setDriveMap(drives_);
    // The clock stands 5 days and 1 hour after kWritten, so age[file]=5 holds and age[file]>=6
    // does not.
    checker_.setClock([] { return kWritten + 24h * 5 + 1h; });
    // Gives Windows 6.1.7601 and IE 8.0 for winver and iever; the Other line is not a known fact.
    checker_.setTargetFacts(parseTargetFacts("WindowsVersion=6.1.7601\nIEVersion=8.0.7601.17514\nOther=1\n"));
    // Keeps every logged line, so tests can check the last message.
    checker_.setLogSink([this](std::string_view line) { log_.emplace_back(line); });
  }

  // Written in binary, so CRLF in app.ini and zero bytes stay as given.
  void write(const std::string& name, const test::Bytes& bytes) {
    std::ofstream(dir_.path() / "C" / "Files" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // One row of a table: a comma-separated parameter list, the file it runs on, and the expected
  // result.
  struct Case {
    std::string parameters;
    const char* file;
    bool expected;
  };
  // On failure, prints the file and the list, so a failing row can be found in a long table.
  void expectAll(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(checker_.check(c.file, c.parameters), c.expected) << c.file << ": " << c.parameters;
  }

  test::TempDir dir_;
  platform::DriveMap drives_;
  AdvancedChecker checker_;
  test::Bytes exe_;
  std::vector<std::string> log_;
};

TEST_F(AdvancedCheckTest, FileAttributes) {
  // An empty list passes. With an empty file name, exists!=1 holds but size=0 fails. timestamp
  // compares the date with or without dashes, and fullpath and filename match without case.
  // filepath matches the folder with or without a trailing backslash.
  expectAll({
      {"", kTen, true},
      {"size[file]>=10", kTen, true},
      {"size[file]>=11", kTen, false},
      {"size[file]>=10", kNine, false},
      {"size[file]<=10", kNine, true},
      {"size[file]=10", kTen, true},
      {"filesize!=10", kTen, false},
      {"filesize!=10", kNine, true},
      {"size[file]!=9", kNine, false},
      {"age[file]=5", kTen, true},
      {"age[file]>=6", kTen, false},
      {"age[file]<=5", kTen, true},
      {"timestamp[file]=2024-03-01", kTen, true},
      {"timestamp[file]=20240301", kTen, true},
      {"timestamp[file]=2024-03-02", kTen, false},
      {"exists[file]=1", kTen, true},
      {"exists[file]=1", kMissing, false},
      {"exists[file]=0", kMissing, true},
      {"exists[file]!=1", kMissing, true},
      {"exists[file]!=1", "", true},
      {"size[file]=0", "", false},
      {"attribs=H+R-", kTen, true},
      {"attribs=H-", kTen, false},
      {"attribs=D+", "C:\\Files", true},
      {"fullpath=c:\\files\\TEN.bin", kTen, true},
      {"filepath=C:\\Files", kTen, true},
      {"filepath=C:\\Files\\", kTen, true},
      {"filepath=C:\\Other", kTen, false},
      {"filename=TEN.BIN", kTen, true},
  });
}

TEST_F(AdvancedCheckTest, FileHashes) {
  // On "0123456789", endmd5=3|2 skips the last 2 bytes and hashes the 3 before them, bytes 5 to 7
  // or "567". A missing gap field, or a count or range past the 10 bytes, fails. sizemd5=5|2 fails
  // even against the empty digest.
  expectAll({
      {"md5=" + md5("0123456789"), kTen, true},
      {"md5=781e5e245d69b566979b86e28d23f2c7", kTen, true},
      {"md5=" + md5("012345678"), kTen, false},
      {"md5=" + md5(""), kMissing, false},
      {"crc32=CBF43926", kNine, true},  // the published check value of "123456789"
      {"crc32=cbf43926", kNine, true},
      {"crc32=CBF43927", kNine, false},
      // endmd5: count|gap|MD5 is the count bytes that end gap bytes before the end.
      {"endmd5=3|0|" + md5("789"), kTen, true},
      {"endmd5=3|2|" + md5("567"), kTen, true},
      {"endmd5=3|" + md5("789"), kTen, false},
      {"endmd5=11|0|" + md5("0123456789"), kTen, false},
      {"endmd5=10|1|" + md5("012345678"), kTen, false},
      // sizemd5: start|end|MD5 with the end exclusive.
      {"sizemd5=2|5|" + md5("234"), kTen, true},
      {"sizemd5=0|10|" + md5("0123456789"), kTen, true},
      {"sizemd5=0|11|" + md5("0123456789"), kTen, false},
      {"sizemd5=5|2|" + md5(""), kTen, false},
  });
}

TEST_F(AdvancedCheckTest, SearchAreas) {
  // "hello" stands at offsets 11 to 16 of text.txt.
  expectAll({
      {"findtext[searcharea]=hello world", kText, true},
      {"textinstream=hello world", kText, true},
      {"findtext[searcharea]=Hello", kText, false},
      {"begin[searcharea]=11,findtext[searcharea]=hello", kText, true},
      {"begin[searcharea]=12,findtext[searcharea]=hello", kText, false},
      {"end[searcharea]=16,findtext[searcharea]=hello", kText, true},
      {"end[searcharea]=15,findtext[searcharea]=hello", kText, false},
      {"begin[searcharea]=20,end[searcharea]=10,findtext[searcharea]=a", kText, false},
      {"findbinary[searcharea]=68656C6C6F", kText, true},
      {"findbinary[searcharea]=68656C6C6F00", kText, false},
      {"findbinary[searcharea]=68656C6C6", kText, false},
      {"greptext[searcharea]=hel+o\\s+wor", kText, true},
      {"greptext[searcharea]=^beta", kText, false},
      {"greptext[searcharea]=(", kText, false},
      {"section[searcharea]=.data,findtext[searcharea]=hello data", kExe, true},
      {"section[searcharea]=.text,findtext[searcharea]=hello data", kExe, false},
      {"section[searcharea]=.none,findtext[searcharea]=hello data", kExe, false},
      // The entry point's bytes: 8B EC 90 C3, then the section's zero fill.
      {"ephex=0|8BEC90C3000000000000000000000000", kExe, true},
      {"ephex=0|8B??90C3000000000000000000000000", kExe, true},
      {"ephex=1|EC90C300000000000000000000000000", kExe, true},
      {"ephex=0|8BEC90C4000000000000000000000000", kExe, false},
      {"ephex=0|8BEC90C3000000000000000000000000", kText, false},
  });
}

// A scanned file that is a FIFO, or a link to a file outside the target
// holding what the rule looks for: nothing is read from either, so every
// check of the content fails and none waits on the FIFO.
TEST_F(AdvancedCheckTest, FifoAndLinkAreNeverRead) {
  // The outside file holds the very content the checks look for, so a check would pass only if the
  // link were followed.
  const test::TempDir outside;
  std::ofstream(outside.path() / "ten.bin", std::ios::binary) << "0123456789";
  // A FIFO in the scanned folder; opening it to read would block, so no check may open it.
  ASSERT_EQ(::mkfifo((dir_.path() / "C" / "Files" / "pipe.bin").c_str(), 0644), 0);
  std::filesystem::create_symlink(outside.path() / "ten.bin", dir_.path() / "C" / "Files" / "out.bin");
  for (const char* file : {"C:\\Files\\pipe.bin", "C:\\Files\\out.bin"})
    expectAll({
        {"md5=" + md5(""), file, false},
        {"md5=" + md5("0123456789"), file, false},
        {"crc32=A684C7C6", file, false},  // "0123456789"
        {"endmd5=3|0|" + md5("789"), file, false},
        {"sizemd5=0|10|" + md5("0123456789"), file, false},
        {"findtext[searcharea]=345", file, false},
        {"ephex=0|8BEC90C3000000000000000000000000", file, false},
    });
}

// The sample PE has four sections with 0x200 bytes of headers before their raw data.
TEST_F(AdvancedCheckTest, Executables) {
  // The four sections' raw data follows the 0x200 bytes of headers.
  const std::string sections(exe_.begin() + 0x200, exe_.end());
  // 10 bytes of text plus 502 zero bytes make the 512-byte raw .data section that
  // size[section]=.data-512 expects.
  const std::string data = "hello data" + std::string(0x200 - 10, '\0');
  // Section names match without case (.DATA finds .data), but exists[export] is case-sensitive:
  // Run passes and run fails.
  expectAll({
      // md5[exports]: names upper-cased, sorted, joined with "\n".
      {"md5[exports]=" + md5("ALPHA\nRUN"), kExe, true},
      {"exportmd5=" + md5("ALPHA\nRUN"), kExe, true},
      {"md5[exports]=" + md5("RUN\nALPHA"), kExe, false},
      {"exists[export]=Run", kExe, true},
      {"exists[export]=run", kExe, false},
      {"count[exports]=2", kExe, true},
      {"count[exports]>=3", kExe, false},
      {"exportcount<=2", kExe, true},
      {"count[sections]=4", kExe, true},
      {"count[sections]>=5", kExe, false},
      {"pesec=4", kExe, true},
      {"exists[section]=.DATA", kExe, true},
      {"exists[section]=.bss", kExe, false},
      {"size[section]=.data-512", kExe, true},
      {"md5[section]=.data-" + md5(data), kExe, true},
      {"md5[section]=.text-" + md5(data), kExe, false},
      // md5[sections] and size[sections]: from the first raw byte of a
      // section to the end of the last one.
      {"md5[sections]=" + md5(sections), kExe, true},
      {"size[sections]=" + std::to_string(sections.size()), kExe, true},
      {"count[sections]=4", kText, false},
  });
}

TEST_F(AdvancedCheckTest, ResourcesAndVersions) {
  // Resource names match without case, LOGO and logo alike. md5[icon] picks a group by number.
  // verpart1 and verpart2 hash three values each, with missing ones empty, so a single value with
  // no empty lines fails.
  expectAll({
      {"exists[res]=2|LOGO", kExe, true},
      {"exists[res]=2|logo", kExe, true},
      {"resexists=2|LOGO", kExe, true},
      {"exists[res]!=2|LOGO", kExe, false},
      {"exists[res]=2|NOPE", kExe, false},
      {"exists[res]!=2|NOPE", kExe, true},
      {"exists[res]=14", kExe, true},
      {"md5[res]=2|LOGO|" + md5("bitmap bits"), kExe, true},
      {"md5[res]=3|1|" + md5("bitmap bits"), kExe, false},
      {"size[res]=2|LOGO|11", kExe, true},
      {"size[res]>=2|LOGO|12", kExe, false},
      {"size[res]<=2|LOGO|11", kExe, true},
      {"count[restypes]=4", kExe, true},
      {"count[restypes]<=3", kExe, false},
      {"exists[restype]=16", kExe, true},
      {"exists[restype]=5", kExe, false},
      {"md5[bitmap]=LOGO-" + md5("bitmap bits"), kExe, true},
      {"brmd5=LOGO-" + md5("icon image"), kExe, false},
      // md5[icon]: the first image of the group; no group named is the first group.
      {"md5[icon]=" + md5("icon image"), kExe, true},
      {"md5[icon]=101-" + md5("icon image"), kExe, true},
      {"md5[icon]=102-" + md5("icon image"), kExe, false},
      // md5[version]: "name=value" fields in stored order joined with "\n";
      // verpart1/2: three values (missing ones empty) joined with "\n".
      {"md5[version]=" + md5("CompanyName=Kolvane Tests\nFileDescription=Sample\nProductName=Thing"), kExe, true},
      {"md5[verpart1]=" + md5("Sample\n\nKolvane Tests"), kExe, true},
      {"vermd5t2=" + md5("\n\nThing"), kExe, true},
      {"md5[verpart2]=" + md5("Thing"), kExe, false},
      {"field[version]=CompanyName|kolvane", kExe, true},
      {"verfield=companyname|Tests", kExe, true},
      {"field[version]!=CompanyName|kolvane", kExe, false},
      {"field[version]=Comments|x", kExe, false},
      {"field[version]!=Comments|x", kExe, true},
      {"exists[version]!=1", kExe, false},
      {"exists[version]!=1", kText, true},
      {"vermissing=0", kExe, true},
  });
}

TEST_F(AdvancedCheckTest, FlowControlAndTargetFacts) {
  // winver matches a version by prefix, + means at least, - means at most, and | joins two bounds
  // into a range. msg[crit] fails the list and logs its text. Keywords that do nothing offline
  // pass. A wrongly cased keyword, a value that does not parse, or a trailing blank fails.
  expectAll({
      {"winver=6.1", kTen, true},
      {"winver=6.1.7601", kTen, true},
      {"winver=6.0+", kTen, true},
      {"winver=6.0", kTen, false},
      {"winver=6.2+", kTen, false},
      {"winver=5.1+|6.1-", kTen, true},
      {"winver=5.1+|6.0-", kTen, false},
      {"iever=8+", kTen, true},
      {"iever=9+", kTen, false},
      {"iever=7-", kTen, false},
      {"ignore=1+2", kTen, true},
      {"ignore=0", kTen, false},
      {"ignore=2+0", kTen, false},
      {"msg[info]=seen", kTen, true},
      {"msg[warn]=careful", kTen, true},
      {"msg[crit]=stop here", kTen, false},
      // Nothing to do offline, or the rule's own business: skipped.
      {"modunload=explorer.exe,size[file]=10", kTen, true},
      {"close[handle]=x,askregreboot=1,silentregreboot=1,rescan=1", kTen, true},
      {"skipcount=2,build>=20080101,FLAGIFNOFILE=1", kTen, true},
      // A condition nobody understood never passes.
      {"frobnicate=1", kTen, false},
      {"size[File]=10", kTen, false},
      {"size[file]>=ten", kTen, false},
      {"md5=0123", kTen, false},
      {"size[file]>=10 ", kTen, false},
      // Blanks belong to names and values; only commas split.
      {"findtext[searcharea]=hello world, size[file]>=5", kText, true},
  });
  // Fails and logs a line that names the unknown keyword.
  EXPECT_EQ(checker_.check(kTen, "frobnicate=1"), false);
  ASSERT_FALSE(log_.empty());
  EXPECT_NE(log_.back().find("unknown keyword \"frobnicate\""), std::string::npos) << log_.back();
  // The critical message fails the check and its text reaches the log.
  EXPECT_EQ(checker_.check(kTen, "msg[crit]=stop here"), false);
  EXPECT_NE(log_.back().find("stop here"), std::string::npos) << log_.back();

  // A checker with no target facts has no Windows version to compare, so winver fails.
  AdvancedChecker unknownTarget;
  EXPECT_FALSE(unknownTarget.check("", "winver=6.1+"));
}

// Variables set by one check call stay in the same checker for later calls, until deleted or
// cleared.
TEST_F(AdvancedCheckTest, TheEnvironmentLastsAcrossChecks) {
  EXPECT_TRUE(checker_.check("", "setenv=X:1"));
  EXPECT_TRUE(checker_.check("", "setenv=Y.2:a b"));
  expectAll({
      {"isenv=X", "", true},
      {"isenv=x", "", true},
      {"isenv=Z", "", false},
      {"chkenv=X:1", "", true},
      {"chkenv=X:2", "", false},
      {"chkenv=Y.2:a b", "", true},
  });
  // text() lists the variables in the order they were set, one name=value per line.
  EXPECT_EQ(checker_.environment().text(), "X=1\nY.2=a b\n");
  EXPECT_TRUE(checker_.check("", "setenv=X:3,delenv=Y.2"));
  EXPECT_EQ(checker_.environment().text(), "X=3\n");
  // Entries run in order, and the first failure stops the list, so setenv=Late never runs.
  EXPECT_FALSE(checker_.check("", "size[file]=1,setenv=Late:1")) << "a failed entry ends the list";
  EXPECT_FALSE(checker_.environment().get("Late"));
  // clearenv=0 leaves the variables alone; clearenv=1 empties them.
  EXPECT_TRUE(checker_.check("", "clearenv=0"));
  EXPECT_EQ(checker_.environment().text(), "X=3\n");
  EXPECT_TRUE(checker_.check("", "clearenv=1"));
  EXPECT_EQ(checker_.environment().text(), "");
}

TEST_F(AdvancedCheckTest, IniFilesAndShortcutsBranch) {
  // ini matches an ini line without case. inilinkbranch turns the later checks to the file the ini
  // names, so TEN.BIN fails only on its size. target[link] accepts a name or a full path, and
  // fails on a file that is not a shortcut. params matches without case, and targetbranch checks
  // the shortcut's target.
  expectAll({
      {"ini=path=c:\\files", kIni, true},
      {"ini=nothing", kIni, false},
      {"inilinkbranch=ten.bin,size[file]=10", kIni, true},
      {"inilinkbranch=TEN.BIN,size[file]=11", kIni, false},
      {"inilinkbranch=other.bin", kIni, false},
      {"target[link]=ten.bin", kLink, true},
      {"target[link]=C:\\Files\\ten.bin", kLink, true},
      {"target[link]=nine.txt", kLink, false},
      {"target[link]=ten.bin", kTen, false},
      {"params[link]=/SILENT", kLink, true},
      {"params[link]=/quiet", kLink, false},
      {"targetbranch[link]=ten.bin,size[file]=10,attribs=H+", kLink, true},
      {"targetbranch[link]=ten.bin,size[file]=9", kLink, false},
  });
}

// Facts written as text parse back to the same values.
TEST(TargetFacts, RoundTripAsText) {
  const TargetFacts facts{"10.0.19045", "11.0.19041.1", 1251};
  const TargetFacts back = parseTargetFacts(targetFactsText(facts));
  EXPECT_EQ(back.windowsVersion, facts.windowsVersion);
  EXPECT_EQ(back.ieVersion, facts.ieVersion);
  EXPECT_EQ(back.ansiCodePage, 1251u);
  // Lines with no '=' or no name are skipped. An unparseable code page falls back to 1252.
  EXPECT_EQ(parseTargetFacts("garbage\n=x\nIEVersion\n").ieVersion, "");
  EXPECT_EQ(parseTargetFacts("AnsiCodePage=12x1\n").ansiCodePage, 1252u);
}

}  // namespace
}  // namespace kv::rules
