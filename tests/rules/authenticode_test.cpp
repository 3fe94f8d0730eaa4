// Authenticode on executables the tests build and sign with osslsigncode
// and a throw-away key and self-signed certificate: a signature holds only
// for the file it was made for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "pe_builder.h"
#include "platform/drive_map.h"
#include "rules/advanced_check.h"
#include "rules/authenticode.h"
#include "rules/pe_image.h"
#include "support/temp_dir.h"

namespace kv::rules {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Reads the whole file as bytes; a file that cannot be opened gives an empty buffer.
Bytes readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Output of the command is thrown away; a non-zero exit status fails the test and shows the
// command.
void run(const std::string& command) { ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command; }

// A minimal executable whose entry point is a single 0xc3 byte in ".text"; two programs made here
// differ only in the text stored in ".data".
Bytes program(const std::string& data) {
  return test::PeBuilder().section(".text", {0xc3}).section(".data", test::bytesOf(data)).entryPoint(".text", 0).build();
}

// The certificate table of `from` put at the end of `onto`, as a tool that
// copies signatures does.
Bytes withSignatureOf(const Bytes& from, Bytes onto) {
  // The certificate table gives the position and size of the signature bytes inside the signed
  // file.
  const auto signedImage = PeImage::parse(from);
  const auto table = signedImage->certificateTable();
  // Offset, in the unsigned program, of the directory entry that says where its certificate table
  // lies.
  const auto entry = PeImage::parse(onto)->certificateEntryOffset();
  while (onto.size() % 8) onto.push_back(0);
  // The padding loop above puts the table on an 8-byte boundary: a program of 1021 bytes grows to
  // 1024 and the entry then points at 1024.
  test::put32(onto, *entry, static_cast<std::uint32_t>(onto.size()));
  test::put32(onto, *entry + 4, table.size);
  // The signature bytes are copied unchanged, so they still describe the other file's contents.
  onto.insert(onto.end(), from.begin() + table.address, from.begin() + table.address + table.size);
  return onto;
}

// Builds the four sample files once for all tests: an unsigned program, its signed copy, a
// different program carrying that signature, and the signed file with one byte changed. dir_ is
// created in SetUpTestSuite and deleted in TearDownTestSuite, so every test reads the same files.
class AuthenticodeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    const fs::path d = dir_->path();
    fs::create_directories(d / "C");
    writeBytes(d / "C" / "unsigned.exe", program("original data"));
    // Makes a throw-away RSA key without a passphrase and a self-signed certificate whose subject
    // fields CN, O and C are read back by the tests below.
    run("openssl req -x509 -newkey rsa:2048 -nodes -days 30 -keyout '" + (d / "key.pem").string() + "' -out '" +
        (d / "cert.pem").string() + "' -subj '/CN=Kolvane Test Signer/O=Kolvane Tests/C=DE'");
    run("osslsigncode sign -certs '" + (d / "cert.pem").string() + "' -key '" + (d / "key.pem").string() +
        "' -h sha256 -n Sample -in '" + (d / "C" / "unsigned.exe").string() + "' -out '" +
        (d / "C" / "signed.exe").string() + "'");
    const Bytes signedFile = readBytes(d / "C" / "signed.exe");
    writeBytes(d / "C" / "copied.exe", withSignatureOf(signedFile, program("other data!!!")));
    Bytes tampered = signedFile;
    const auto image = PeImage::parse(tampered);
    // Flips bit 0x20 of the first raw byte of ".data" after signing, so the signed hash no longer
    // fits the file.
    tampered[image->findSection(".data")->rawOffset] ^= 0x20;
    writeBytes(d / "C" / "tampered.exe", tampered);
  }
  static void TearDownTestSuite() { delete dir_; }

  static AuthenticodeSignature signatureOf(const char* name) {
    const Bytes file = readBytes(dir_->path() / "C" / name);
    const auto image = PeImage::parse(file);
    // A file that does not parse as an executable gives a default AuthenticodeSignature.
    return image ? readAuthenticode(*image, file) : AuthenticodeSignature{};
  }

  static test::TempDir* dir_;
};
test::TempDir* AuthenticodeTest::dir_ = nullptr;

// Field keys ignore case ("o" reads O), "issuer." reads the issuer, which for a self-signed
// certificate holds the subject's values, and the serial must not be empty.
TEST_F(AuthenticodeTest, ASignatureHoldsOnlyForItsOwnFile) {
  const AuthenticodeSignature good = signatureOf("signed.exe");
  EXPECT_TRUE(good.present);
  EXPECT_TRUE(good.valid) << good.problem;
  EXPECT_EQ(good.field("CN"), "Kolvane Test Signer");
  EXPECT_EQ(good.field("o"), "Kolvane Tests");
  EXPECT_EQ(good.field("issuer.C"), "DE");
  EXPECT_FALSE(good.field("serial").value_or("").empty());

  // The copied signature and the changed file both count as present but invalid, with a problem
  // naming the mismatch.
  for (const char* name : {"copied.exe", "tampered.exe"}) {
    const AuthenticodeSignature bad = signatureOf(name);
    EXPECT_TRUE(bad.present) << name;
    EXPECT_FALSE(bad.valid) << name;
    EXPECT_NE(bad.problem.find("is not the file's"), std::string::npos) << name << ": " << bad.problem;
  }
  const AuthenticodeSignature none = signatureOf("unsigned.exe");
  EXPECT_FALSE(none.present);
  EXPECT_FALSE(none.valid);
}

TEST_F(AuthenticodeTest, KeywordsJudgeTheSignature) {
  // Mapping drive C to the temporary folder lets Windows paths such as "C:\\signed.exe" reach the
  // sample files.
  platform::DriveMap drives;
  drives.map('C', dir_->path() / "C");
  AdvancedChecker checker(drives);
  // The serial is read back from the signature, since openssl chooses a new one for each
  // certificate it makes.
  const std::string serial = signatureOf("signed.exe").field("serial").value_or("");
  struct Case {
    std::string parameters;
    const char* file;
    bool expected;
  };
  // exists[cert] holds only for a valid signature, so the copied and changed files fail it like
  // the unsigned one; authx509 values compare without case, and an unknown field ("Nothing") never
  // matches.
  const Case cases[] = {
      {"exists[cert]=1", "C:\\signed.exe", true},
      {"exists[authx509]=1", "C:\\signed.exe", true},
      {"exists[cert]!=1", "C:\\signed.exe", false},
      {"authx509=CN:Kolvane Test Signer", "C:\\signed.exe", true},
      {"authx509=cn:kolvane test signer", "C:\\signed.exe", true},
      {"authx509=O:Kolvane Tests", "C:\\signed.exe", true},
      {"authx509=O:Someone Else", "C:\\signed.exe", false},
      {"authx509=issuer.CN:Kolvane Test Signer", "C:\\signed.exe", true},
      {"authx509=serial:" + serial, "C:\\signed.exe", true},
      {"authx509=Nothing:x", "C:\\signed.exe", false},
      {"exists[cert]=1", "C:\\copied.exe", false},
      {"authx509=CN:Kolvane Test Signer", "C:\\copied.exe", false},
      {"exists[cert]=1", "C:\\tampered.exe", false},
      {"exists[cert]=1", "C:\\unsigned.exe", false},
      {"exists[cert]!=1", "C:\\unsigned.exe", true},
      {"exists[authx509]=0", "C:\\unsigned.exe", true},
      {"authx509=CN:Kolvane Test Signer", "C:\\unsigned.exe", false},
  };
  for (const Case& c : cases) EXPECT_EQ(checker.check(c.file, c.parameters), c.expected) << c.file << ": " << c.parameters;
}

}  // namespace
}  // namespace kv::rules
