// The administrator's settings and the remote configuration they name,
// fetched from the test's own web server.
#include <fstream>

#include <gtest/gtest.h>

#include "config/settings_startup.h"
#include "core/administrator_settings.h"
#include "loopback_server.h"
#include "support/real_fixtures.h"
#include "support/temp_dir.h"

namespace kv::core {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so CRLF line endings compare byte for byte with what was written or served.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// With no settings file the password protects nothing; once written, only the hash is on disk and
// Admits compares case-sensitively.
TEST(AdministratorSettingsTest, ReadFromBesideTheProgramWithTheHashedPassword) {
  test::TempDir dir;
  EXPECT_FALSE(readAdministratorSettings(dir.path()).password.Protects());
  // The file is an INI section with CRLF lines, and its password line holds hashConfigPassword's
  // record rather than the plain text.
  std::ofstream(dir.path() / kAdministratorFile)
      << "[Administrator]\r\nReportMail=helpdesk@example.org\r\nRemoteConfiguration=https://intranet.example/kv.ini\r\n"
      << "ConfigPassword=" << config::hashConfigPassword("Se:cret") << "\r\n";
  const AdministratorSettings settings = readAdministratorSettings(dir.path());
  EXPECT_EQ(settings.reportMail, "helpdesk@example.org");
  EXPECT_EQ(settings.remoteConfiguration, "https://intranet.example/kv.ini");
  EXPECT_TRUE(settings.password.Admits("Se:cret"));
  EXPECT_FALSE(settings.password.Admits("se:cret"));
  EXPECT_EQ(readFile(dir.path() / kAdministratorFile).find("Se:cret"), std::string::npos);

  // The recipe the README gives administrators makes a record that works.
  const auto made = test::runCommand(
      "python3 -c 'import hashlib,os,sys; s=os.urandom(16); print(\"pbkdf2-sha256$210000$\" + s.hex() + \"$\" + "
      "hashlib.pbkdf2_hmac(\"sha256\", sys.argv[1].encode(), s, 210000).hex())' 'the password'");
  // The one-liner writes the record as scheme$iterations$salt-hex$hash-hex, using
  // PBKDF2-HMAC-SHA256 with 210000 rounds and a 16-byte random salt, so ConfigPassword must accept
  // exactly that layout.
  ASSERT_EQ(made.status, 0);
  // Only the first line is kept, dropping the newline that print adds.
  const config::ConfigPassword fromRecipe(made.out.substr(0, made.out.find('\n')));
  EXPECT_TRUE(fromRecipe.Admits("the password"));
  EXPECT_FALSE(fromRecipe.Admits("the Password"));
}

// Only a whole answer replaces the copy: an error page never becomes
// settings, and a failure keeps the last good copy.
TEST(RemoteConfigurationTest, KeptOnlyFromAGoodAnswer) {
  test::TempDir dir;
  const fs::path web = dir.path() / "web";
  const fs::path data = dir.path() / "data";
  fs::create_directories(web);
  fs::create_directories(data);
  std::ofstream(web / "remote.ini") << "[Main]\r\nEasyMode=0\r\n";
  // The server serves the web folder; fetched copies land in the data folder under
  // kRemoteSettingsFile.
  test::LoopbackServer server(web, dir.path());
  const fs::path copy = data / config::kRemoteSettingsFile;

  // nullopt means success, and the copy then equals the served file byte for byte.
  EXPECT_EQ(fetchRemoteConfiguration(server.url("remote.ini"), data, {}), std::nullopt);
  EXPECT_EQ(readFile(copy), readFile(web / "remote.ini"));
  for (const char* failing : {"missing.ini", "status/500/remote.ini"}) {
    const auto failure = fetchRemoteConfiguration(server.url(failing), data, {});
    ASSERT_TRUE(failure) << failing;
    // Both the 404 and the 500 answers return a message containing "answered", and the earlier
    // copy stays untouched.
    EXPECT_NE(failure->find("answered"), std::string::npos) << *failure;
    EXPECT_EQ(readFile(copy), readFile(web / "remote.ini")) << failing;
  }

  std::ofstream(dir.path() / "share.ini") << "[Main]\r\nEasyMode=1\r\n";
  // A plain local path also counts as a location and is copied the same way; a missing local file
  // returns an error message.
  EXPECT_EQ(fetchRemoteConfiguration((dir.path() / "share.ini").string(), data, {}), std::nullopt);
  EXPECT_EQ(readFile(copy), readFile(dir.path() / "share.ini"));
  EXPECT_TRUE(fetchRemoteConfiguration((dir.path() / "gone.ini").string(), data, {}));

  // Locations of other kinds fetch nothing.
  fs::remove(copy);
  // With the copy removed first, both calls return nullopt yet create no file, so they count as
  // nothing to fetch rather than as failures.
  EXPECT_EQ(fetchRemoteConfiguration("ftp://127.0.0.1/remote.ini", data, {}), std::nullopt);
  EXPECT_EQ(fetchRemoteConfiguration("relative/remote.ini", data, {}), std::nullopt);
  EXPECT_FALSE(fs::exists(copy));
}

}  // namespace
}  // namespace kv::core
