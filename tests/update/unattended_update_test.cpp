// An unattended run with /autoupdate on a copy of the program and of the
// demo installation: the scan after the update uses the rules it installed.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "loopback_server.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::update {
namespace {

namespace fs = std::filesystem;
using test::runCommand;

const fs::path kProgramDir = KV_PROGRAM_DIR;
const fs::path kRuleSource = fs::path(KV_TEST_DATA).parent_path().parent_path() / "data" / "Includes" / "Tarvexs.tvi";

std::string shellQuoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A product whose only trace is a key every installation has: only the
// updated rules can find it.
constexpr const char* kUpdateOnlyProduct =
    "\r\n:: UpdateOnly|Found only by the rules of the update\r\n"
    "RegyKey:<$REG_SETTINGS>,HKEY_LOCAL_MACHINE,\\SOFTWARE,Microsoft\r\n";

TEST(UnattendedUpdateTest, ScanAfterTheUpdateUsesTheNewRules) {
  test::TempDir dir;
  const fs::path program = dir.path() / "program";
  const fs::path data = dir.path() / "data";
  const fs::path web = dir.path() / "web";
  const fs::path target = dir.path() / "target";
  fs::copy(kProgramDir, program, fs::copy_options::recursive);
  fs::copy(kProgramDir / "Demo", target, fs::copy_options::recursive);
  const std::string kvrules = shellQuoted(kProgramDir / "kvrules");
  ASSERT_EQ(runCommand(kvrules + " keygen " + shellQuoted(dir.path() / "key.pem") + " " + shellQuoted(program / "KVUpdate.pub"))
                .status,
            0);

  // The maintainer adds a product to the rules and publishes them.
  const fs::path plain = dir.path() / "Tarvexs.tvi";
  std::ofstream(plain, std::ios::binary) << readFile(kRuleSource) << kUpdateOnlyProduct;
  const fs::path rules = dir.path() / "rules";
  fs::copy(kProgramDir / "Includes", rules);
  const auto packed = runCommand(kvrules + " pack --form=enciphered --checksum " + shellQuoted(plain) + " " +
                                 shellQuoted(rules / "Tarvexs.tvi") + " 2>&1");
  ASSERT_EQ(packed.status, 0) << packed.out;
  const auto published = runCommand(kvrules + " publish --key=" + shellQuoted(dir.path() / "key.pem") +
                                    " --date=2030-01-01 " + shellQuoted(rules) + " " + shellQuoted(web) + " 2>&1");
  ASSERT_EQ(published.status, 0) << published.out;
  test::LoopbackServer server(web, dir.path());
  std::ofstream(program / "Update.ini") << "[Update]\r\nIndex=" << server.url("index.ini") << "\r\n";

  const std::string run = "XDG_RUNTIME_DIR=" + shellQuoted(dir.path()) + " XDG_CONFIG_HOME=" + shellQuoted(dir.path() / "config") +
                          " XDG_DATA_HOME=" + shellQuoted(dir.path() / "share") + " " + shellQuoted(program / "tarvexkv") +
                          " --target=" + shellQuoted(target) + " --data=" + shellQuoted(data) + " /taskbarhide";
  ASSERT_EQ(runCommand(run + " 2>&1").status, 0);  // the first start only sets up
  const auto r = runCommand(run + " /autoupdate /autocheck /autoclose 2>&1");
  EXPECT_NE(r.out.find("Installed the rules of 2030-01-01"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("The new rules are loaded."), std::string::npos) << r.out;
  EXPECT_NE(readFile(data / "Statistics.ini").find("[UpdateOnly]"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kv::update
