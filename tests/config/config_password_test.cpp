// The configuration password: stored only as a salted hash, asked for at
// every entry, and a damaged record locks rather than opens.
#include "config/config_password.h"

#include <gtest/gtest.h>

namespace kv::config {
namespace {

TEST(ConfigPassword, StoresASaltedHashOnly) {
  const std::string first = hashConfigPassword("Secret-42");
  const std::string second = hashConfigPassword("Secret-42");
  EXPECT_NE(first, second) << "each record has its own salt";
  EXPECT_EQ(first.find("Secret"), std::string::npos);
  EXPECT_EQ(first.rfind("pbkdf2-sha256$210000$", 0), 0u) << first;

  const ConfigPassword password(first);
  EXPECT_TRUE(password.Protects());
  EXPECT_TRUE(password.Admits("Secret-42"));
  EXPECT_TRUE(ConfigPassword(second).Admits("Secret-42"));
  for (const char* wrong : {"secret-42", "Secret-4", "Secret-42 ", ""}) EXPECT_FALSE(password.Admits(wrong)) << wrong;
}

TEST(ConfigPassword, ADamagedRecordAdmitsNobody) {
  const std::string good = hashConfigPassword("pw");
  const std::string damaged[] = {
      "pw",                                             // a plain password is no record
      good.substr(0, good.size() - 2),                  // hash cut short
      "md5$1$00$" + std::string(64, '0'),               // unknown scheme
      "pbkdf2-sha256$0$00$" + std::string(64, '0'),     // no work
      "pbkdf2-sha256$99999999$00$" + std::string(64, '0'),  // more work than allowed
      "pbkdf2-sha256$1$$" + std::string(64, '0'),       // no salt
      "pbkdf2-sha256$1$zz$" + std::string(64, '0'),     // salt no hex
  };
  for (const std::string& record : damaged) {
    const ConfigPassword password(record);
    EXPECT_TRUE(password.Protects()) << record;
    EXPECT_FALSE(password.Admits("pw")) << record;
    EXPECT_FALSE(password.Admits(record)) << record;
  }
}

TEST(ConfigPassword, EveryEntryAsksAgain) {
  const ConfigPassword none;
  int asked = 0;
  std::optional<std::string> answer;
  const PasswordPrompt prompt = [&] {
    ++asked;
    return answer;
  };
  EXPECT_EQ(EnterSettings(none, prompt), SettingsEntry::Open);
  EXPECT_EQ(asked, 0);

  const ConfigPassword password(hashConfigPassword("admin"));
  struct Case {
    std::optional<std::string> answer;
    SettingsEntry expected;
  };
  const Case cases[] = {
      {"admin", SettingsEntry::Open},
      {"admin", SettingsEntry::Open},
      {"Admin", SettingsEntry::Refused},
      {std::nullopt, SettingsEntry::Cancelled},
  };
  for (const Case& c : cases) {
    answer = c.answer;
    EXPECT_EQ(EnterSettings(password, prompt), c.expected) << c.answer.value_or("(cancelled)");
  }
  EXPECT_EQ(asked, 4);
}

}  // namespace
}  // namespace kv::config
