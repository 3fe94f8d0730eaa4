// The updater run as users run it, against the test's own web server:
// exit codes, what it installs, and that every failure leaves the
// installed rules byte-identical.
#include <sys/stat.h>
#include <zip.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/message_channel.h"
#include "loopback_server.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"
#include "support/tree_snapshot.h"
#include "update/update_error.h"
#include "update/update_index.h"
#include "update/update_signature.h"

namespace kv::update {
namespace {

namespace fs = std::filesystem;
using test::runCommand;

// The built program folder; the fixture copies the updater and the shipped rules out of it.
const fs::path kProgramDir = KV_PROGRAM_DIR;

std::string shellQuoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates the parent folders first, so files can be written into web folders that do not exist
// yet.
void writeFile(const fs::path& file, std::string_view text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// With link set, data is the target path of a symbolic link rather than file contents.
struct ZipEntry {
  std::string name;
  std::string data;
  bool link = false;
};

// A package as a hostile maker would write it: any names, links.
void writeZip(const fs::path& archive, const std::vector<ZipEntry>& entries) {
  int error = 0;
  // ZIP_TRUNCATE makes a fresh archive even if one already exists at that path.
  zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(zip, nullptr);
  for (const ZipEntry& e : entries) {
    // With freep 0 libzip does not free the buffer and reads it only at zip_close, so the entries
    // must outlive the loop, as the caller's vector does.
    zip_source_t* source = zip_source_buffer(zip, e.data.data(), e.data.size(), 0);
    const zip_int64_t index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0) << e.name;
    // The Unix mode goes in the upper 16 bits of the external attributes, and S_IFLNK marks the
    // entry as a symbolic link.
    if (e.link)
      zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
  }
  // zip_close is where the archive is actually written, so its result is checked.
  ASSERT_EQ(zip_close(zip), 0);
}

// Public, so that the table of faults below can publish through it.
class UpdaterTest : public ::testing::Test {
 public:
  // Builds a program folder holding the updater, the shipped rules and the maintainer's public key
  // as KVUpdate.pub, plus a second key pair whose signatures that program must reject.
  UpdaterTest() {
    fs::create_directories(program());
    fs::copy_file(kProgramDir / "KVUpdate", program() / "KVUpdate");
    fs::copy(kProgramDir / "Includes", program() / "Includes");
    fs::create_directories(keys());
    EXPECT_EQ(runCommand(kvrules("keygen " + shellQuoted(keys() / "maintainer.pem") + " " + shellQuoted(keys() / "maintainer.pub"))).status, 0);
    EXPECT_EQ(runCommand(kvrules("keygen " + shellQuoted(keys() / "other.pem") + " " + shellQuoted(keys() / "other.pub"))).status, 0);
    fs::copy_file(keys() / "maintainer.pub", program() / "KVUpdate.pub");
    fs::create_directories(data());
    // The data folder is left owner-only.
    fs::permissions(data(), fs::perms::owner_all);
    // The new rules: the shipped ones and a file that shows they were taken.
    fs::copy(kProgramDir / "Includes", newRules());
    writeFile(newRules() / "Marker.txt", "from the update\n");
  }

  fs::path program() const { return dir_.path() / "program"; }
  fs::path data() const { return dir_.path() / "data"; }
  fs::path web() const { return dir_.path() / "web"; }
  fs::path keys() const { return dir_.path() / "keys"; }
  fs::path newRules() const { return dir_.path() / "new-rules"; }

  // Stderr is merged so the captured output holds the error line the updater prints.
  static std::string kvrules(const std::string& args) { return shellQuoted(kProgramDir / "kvrules") + " " + args + " 2>&1"; }

  // The maintainer's steps: the rules into a folder of the web server.
  void publish(const std::string& folder, const std::string& date, const char* key = "maintainer.pem") {
    // kvrules publish writes the package, the index and its signature into web/folder, signed with
    // the given key.
    const auto r = runCommand(kvrules("publish --key=" + shellQuoted(keys() / key) + " --date=" + date + " " +
                                      shellQuoted(newRules()) + " " + shellQuoted(web() / folder)));
    ASSERT_EQ(r.status, 0) << r.out;
  }
  // A package made elsewhere, with a correctly signed index.
  void publishPackage(const std::string& folder, const std::vector<ZipEntry>& entries) {
    fs::create_directories(web() / folder);
    const fs::path package = web() / folder / kMainPackage;
    writeZip(package, entries);
    // The index states the package's real size and SHA-256, so any refusal comes from the contents
    // rather than the index.
    const std::string index =
        formatIndex({{kMainPackage, "2030-01-01", fs::file_size(package), fileSha256Hex(package.string())}});
    writeFile(web() / folder / kIndexFile, index);
    writeFile(web() / folder / kSignatureFile, signDetached(index, readFile(keys() / "maintainer.pem")));
  }

  // --timeout=2 keeps the stalling-server case short.
  test::CommandResult update(const std::string& indexUrl) const {
    return runCommand(shellQuoted(program() / "KVUpdate") + " --data=" + shellQuoted(data()) + " --index=" + shellQuoted(indexUrl) +
                      " --timeout=2 /search /autoupdate 2>&1");
  }

  test::TempDir dir_;
  // Declared after dir_, so dir_ already exists when this initializer calls web(); members are
  // constructed in declaration order.
  test::LoopbackServer server_{web(), dir_.path()};
};

TEST_F(UpdaterTest, GoodUpdateInstallsOnceAndTellsTheRunningProgram) {
  publish("rules", "2030-01-01");
  // Opened before the run so the updater's reload message has a receiver.
  core::MessageChannel running(data());
  const auto r = update(server_.url("rules/index.ini"));
  ASSERT_EQ(r.status, kUpdateInstalled) << r.out;
  EXPECT_EQ(readFile(program() / "Includes" / "Marker.txt"), "from the update\n");
  for (const auto& entry : fs::directory_iterator(newRules()))
    EXPECT_EQ(readFile(program() / "Includes" / entry.path().filename()), readFile(entry.path())) << entry.path();
  // downloaded.ini records the installed release with CRLF lines, and the package itself is kept
  // beside it.
  EXPECT_NE(readFile(program() / "Updates" / "downloaded.ini").find("[includes.zip]\r\nReleaseDate=2030-01-01"),
            std::string::npos);
  EXPECT_EQ(readFile(program() / "Updates" / "includes.zip"), readFile(web() / "rules" / "includes.zip"));
  // Neither the partial download nor the staging folder Includes.new may remain after success.
  EXPECT_FALSE(fs::exists(program() / "Updates" / "includes.zip.part"));
  EXPECT_FALSE(fs::exists(program() / "Includes.new"));
  EXPECT_EQ(running.receive(), std::vector<std::string>{core::kReloadIncludesMessage});

  // The same release, and an older one, are nothing new and change nothing.
  const auto installed = test::snapshotTree(program());
  // A release dated the same as or earlier than the installed one returns kUpdateNothingNew, and
  // the snapshot comparison below shows nothing in the program tree changed.
  EXPECT_EQ(update(server_.url("rules/index.ini")).status, kUpdateNothingNew);
  publish("older", "2029-12-31");
  EXPECT_EQ(update(server_.url("older/index.ini")).status, kUpdateNothingNew);
  EXPECT_EQ(test::treeChanges(installed, test::snapshotTree(program())), std::vector<std::string>{});
}

// Each fault ends with its own exit code and one line on standard error,
// and the installed rules stay exactly as they were.
TEST_F(UpdaterTest, EveryFailureLeavesTheInstalledRulesAsTheyWere) {
  // Each case sets up its fault on the server through the fixture and names the exit code the
  // updater must return.
  struct Case {
    const char* fault;
    std::function<std::string(UpdaterTest&)> serve;  // returns the index address
    int exit;
  };
  // A working rule file, so the hand-made packages fail only on the fault each case adds.
  const std::string rule = readFile(kProgramDir / "Includes" / "Tarvexs.tvi");
  const std::vector<Case> cases{
      {"signed with another key",
       [](UpdaterTest& t) {
         t.publish("forged", "2030-01-01", "other.pem");
         return t.server_.url("forged/index.ini");
       },
       kUpdateBadSignature},
      {"one byte of the package flipped",
       [](UpdaterTest& t) {
         t.publish("flipped", "2030-01-01");
         const fs::path package = t.web() / "flipped" / kMainPackage;
         std::string bytes = readFile(package);
         // Flips the lowest bit of the middle byte, for example byte 500 of a 1000-byte package;
         // the size and the signed index stay valid, so only the hash check can catch it.
         bytes[bytes.size() / 2] ^= 0x01;
         writeFile(package, bytes);
         return t.server_.url("flipped/index.ini");
       },
       kUpdateBadPackage},
      {"index not found", [](UpdaterTest& t) { return t.server_.url("status/404/index.ini"); }, kUpdateHttpStatus},
      {"server error with an HTML page", [](UpdaterTest& t) { return t.server_.url("status/500/index.ini"); },
       kUpdateHttpStatus},
      {"server stalls mid-answer", [](UpdaterTest& t) { return t.server_.url("stall/index.ini"); }, kUpdateTimedOut},
      {"nobody listens", [](UpdaterTest&) { return std::string("http://127.0.0.1:1/index.ini"); }, kUpdateUnreachable},
      {"a link in the package",
       [rule](UpdaterTest& t) {
         // The hosts entry is a link pointing at a system file.
         t.publishPackage("link", {{"Tarvexs.tvi", rule}, {"hosts", "/etc/hosts", true}});
         return t.server_.url("link/index.ini");
       },
       kUpdateUnsafeArchive},
      {"a name leaving the folder",
       [rule](UpdaterTest& t) {
         t.publishPackage("escape", {{"Tarvexs.tvi", rule}, {"../Escaped.tvi", rule}});
         return t.server_.url("escape/index.ini");
       },
       kUpdateUnsafeArchive},
      {"a rule file that does not load",
       [](UpdaterTest& t) {
         // A package that unpacks without trouble but whose rules fail to load.
         t.publishPackage("damaged", {{"Tarvexs.tvi", std::string("\x01\x02 not a rule file")}});
         return t.server_.url("damaged/index.ini");
       },
       kUpdateBadRules},
  };
  // One snapshot taken before all cases, so every case is checked against the untouched install.
  const auto before = test::snapshotTree(dir_.path() / "program");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    const auto r = update(c.serve(*this));
    EXPECT_EQ(r.status, c.exit) << r.out;
    // With stderr merged, the whole output must be one line prefixed "KVUpdate: ", whose newline
    // is its last character.
    EXPECT_TRUE(r.out.starts_with("KVUpdate: ") && r.out.find('\n') == r.out.size() - 1) << r.out;
    EXPECT_EQ(test::treeChanges(before, test::snapshotTree(program())), std::vector<std::string>{});
  }
  // Escaped.tvi would sit beside the program folder if the "../" entry had been unpacked.
  EXPECT_FALSE(fs::exists(program().parent_path() / "Escaped.tvi"));
}

// The proxy's login goes out as the settings hold it; a password may hold
// a colon.
TEST_F(UpdaterTest, ProxyWithLoginIsUsedAndItsFileMustBePrivate) {
  publish("rules", "2030-01-01");
  const fs::path proxyFile = data() / "Proxy.ini";
  // The proxy is the test server itself, and the password part "p:q" holds a colon.
  writeFile(proxyFile, "[Proxy]\r\nAddress=u:p:q@127.0.0.1:" + std::to_string(server_.port()) + "\r\n");
  // Adding read for others makes the file non-private, and the updater then stops with
  // kUpdateSetup.
  fs::permissions(proxyFile, fs::perms::others_read, fs::perm_options::add);
  const auto refused = update(server_.url("rules/index.ini"));
  EXPECT_EQ(refused.status, kUpdateSetup) << refused.out;
  EXPECT_NE(refused.out.find("not a private file"), std::string::npos) << refused.out;

  // Owner read and write only makes the file private again.
  fs::permissions(proxyFile, fs::perms::owner_read | fs::perms::owner_write);
  // The index address names a host the proxy alone can reach.
  const std::string viaProxy = "http://updates.invalid:" + std::to_string(server_.port()) + "/rules/index.ini";
  const auto r = update(viaProxy);
  ASSERT_EQ(r.status, kUpdateInstalled) << r.out;
  // The proxy log must hold the Basic authorization value the updater sent for this login.
  EXPECT_NE(server_.proxyLog().find("Basic dTpwOnE=\n"), std::string::npos) << server_.proxyLog();
}

}  // namespace
}  // namespace kv::update
