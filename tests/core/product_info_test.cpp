/*
 * Tests how TProblemInfoList finds product descriptions by name and language, reading Targets.nfo
 * for English and Targets.<Language>.nfo for other languages, and how webAddressesIn picks web
 * addresses out of text. Lookups ignore the case of both the product name and the language.
 * FindInfo answers only in the language asked for. FindInfoWithFallback falls back to the English
 * item. Each language file is read at its first lookup, and a file that cannot be read gives no
 * items.
 */
#include "core/product_info.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/packed_container.h"
#include "support/temp_dir.h"

namespace kv::core {
namespace {
namespace fs = std::filesystem;

// Writes in binary mode, so the CRLF line ends of the fixture text reach the file unchanged; the
// temporary stream is flushed and closed at the end of the statement.
void write(const fs::path& file, std::string_view bytes) { std::ofstream(file, std::ios::binary) << bytes; }


class ProductInfoTest : public ::testing::Test {
 protected:
  // Each test gets a fresh folder: an English file with two sections, and a German file whose
  // section name is in lower case and which sets only a description.
  ProductInfoTest() {
    write(dir_.path() / "Targets.nfo",
          "[FunBar]\r\nCompany=FunBar Media\r\nProduct=-\r\nDescription=one%0D%0Atwo\r\n"
          "[OnlyEnglish]\r\nThreat=Dialer\r\n");
    // The German file comes packed; its text is Windows-1252.
    write(dir_.path() / "Targets.German.nfo", test::packedContainer("[funbar]\r\nDescription=Werbung f\xfcr Spiele\r\n"));
  }
  test::TempDir dir_;
};

TEST_F(ProductInfoTest, FindsProductsByLanguageWithEnglishAsFallback) {
  TProblemInfoList list(dir_.path());
  const TProblemInfoItem* english = list.FindInfo("FUNBAR", "English");
  ASSERT_NE(english, nullptr);
  // Besides the "-" product, the %0D%0A escape in the description decodes to CRLF, and a key the
  // section lacks, such as Threat, reads as kNoInformation.
  EXPECT_EQ(english->Product, "FunBar") << "\"-\" gives the section name";
  EXPECT_EQ(english->Description, "one\r\ntwo");
  EXPECT_EQ(english->Threat, kNoInformation);

  const TProblemInfoItem* german = list.FindInfoWithFallback("FunBar", "German");
  ASSERT_NE(german, nullptr);
  EXPECT_EQ(german->Description, "Werbung für Spiele");
  EXPECT_EQ(german->Language, "German");
  EXPECT_EQ(german->Company, kNoInformation);

  EXPECT_EQ(list.FindInfo("OnlyEnglish", "German"), nullptr);
  const TProblemInfoItem* fallback = list.FindInfoWithFallback("OnlyEnglish", "German");
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->Language, "English");
  EXPECT_EQ(list.FindInfoWithFallback("Unknown", "German"), nullptr);
  EXPECT_EQ(german, list.FindInfo("funbar", "german")) << "earlier answers stay valid";
}

TEST_F(ProductInfoTest, ReadsEachLanguageOnceAndPassesOverBadFiles) {
  TProblemInfoList list(dir_.path());
  ASSERT_NE(list.FindInfo("FunBar", "English"), nullptr);
  fs::remove(dir_.path() / "Targets.nfo");
  EXPECT_NE(list.FindInfo("OnlyEnglish", "English"), nullptr) << "the file was read at the first lookup";

  // The French file's content is not a valid packed stream, so French alone finds nothing, while
  // the fallback still returns the English item.
  write(dir_.path() / "Targets.French.nfo", "LCF1 damaged stream");
  EXPECT_EQ(list.FindInfo("FunBar", "French"), nullptr);
  EXPECT_NE(list.FindInfoWithFallback("FunBar", "French"), nullptr);
}

TEST(WebAddresses, EndWhereTheAddressCharactersEnd) {
  struct Case {
    std::string_view text;
    std::vector<std::string> addresses;
  };
  // Each case traces where an address stops: a blank ends it, a closing parenthesis is left out,
  // and a period after an escape is kept; several addresses come back in text order, and only http
  // and https count.
  const std::vector<Case> cases = {
      {"see http://a.example/x.html for more", {"http://a.example/x.html"}},
      {"(http://a.example/path)", {"http://a.example/path"}},
      {"http://a.example/x?y=1&z=%20. next", {"http://a.example/x?y=1&z=%20."}},
      {"two: https://b.example/ and http://c.example", {"https://b.example/", "http://c.example"}},
      {"no address: ftp://d.example javascript:alert(1)", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(webAddressesIn(c.text), c.addresses) << c.text;
}

}  // namespace
}  // namespace kv::core
