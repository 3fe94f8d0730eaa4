/*
 * Tests language files: the escaping that lets any text fit on one INI line, writing and reading a
 * file, and how applyLanguageMessages installs its messages and dialog texts so that they override
 * the built-in English key by key. Files are read in plain or packed form and in code page 1252 or
 * UTF-8, and installedLanguages lists the readable ones in a folder. The fixture clears both
 * translations in its destructor, as they stay in force after a test ends and would change what
 * later tests read.
 */
#include "config/language_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "config/dialog_texts.h"
#include "config/language_container.h"
#include "config/language_text.h"
#include "config/messages.h"
#include "support/packed_container.h"
#include "support/temp_dir.h"

namespace kv::config {
namespace {
namespace fs = std::filesystem;

void writeBytes(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// Lone LF as CR LF, the way a read-back text has it.
std::string withCrLf(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Testing i == 0 first keeps text[i - 1] from reading before the start; "a\nb" becomes
    // "a\r\nb", while "a\r\nb" stays as it is.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}


// Restores English after a test that installs a translation.
class LanguageFileTest : public ::testing::Test {
 protected:
  ~LanguageFileTest() override {
    setMessageTranslation({});
    setDialogTranslation({});
  }
  test::TempDir dir_;
};

TEST(LanguageText, ReadsBackWhatItWrote) {
  // Cases gather around '%': a literal percent, doubled percents, placeholders, the escape form
  // %0D%0A written literally, a trailing percent, and line breaks alone or in pairs.
  for (const std::string text : {"", "50% done", "100%%", "%d files in %s", "two\r\nlines", "lone\nbreak",
                                 "%0D%0A as written", "%\r\n", "%%%0D%0A", "a %. and % end %", " days", "%20 "}) {
    const std::string value = escapeLanguageText(text);
    // The escaped form never holds CR or LF, so it can stand as one INI value.
    EXPECT_EQ(value.find_first_of("\r\n"), std::string::npos) << text;
    // A lone LF comes back as CR LF, so the round trip is compared against withCrLf rather than
    // the input.
    EXPECT_EQ(unescapeLanguageText(value), withCrLf(text)) << text;
  }
  // Random texts over the characters that matter.
  std::mt19937 random(22);
  // '%', hex digits, letters and breaks together let random texts build sequences such as %0D and
  // %0A by chance.
  const std::string_view alphabet = "%0DA2 \r\nx";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Lengths run from 0 to 11 characters.
    for (int i = random() % 12; i > 0; --i) text += alphabet[random() % alphabet.size()];
    ASSERT_EQ(unescapeLanguageText(escapeLanguageText(text)), withCrLf(text)) << text;
  }
}

TEST(LanguageText, ReadsWhatTranslatorsWrite) {
  // "%%" reads as one percent and "%0D%0A" as CR LF, while a sequence that is neither, such as
  // "%d", is left as written.
  EXPECT_EQ(unescapeLanguageText("100%%%0D%0Anext"), "100%\r\nnext");
  EXPECT_EQ(unescapeLanguageText("%d Dateien"), "%d Dateien");
}

TEST_F(LanguageFileTest, EnglishFileWrittenFromTheTableReadsBackEveryMessage) {
  IniFile ini;
  ini.write("Forms", "formMain", "kept");
  writeEnglishMessages(ini);
  // Writing the table twice adds no duplicate keys: the count below still equals kMessageCount,
  // and the Forms entry written before stays.
  writeEnglishMessages(ini);
  const fs::path file = dir_.path() / "English.tvl";
  saveLanguageFile(file, ini);

  const LanguageFile english = readLanguageFile(file);
  EXPECT_EQ(english.name(), "English");
  EXPECT_EQ(english.useTerm(), "Use english language");
  EXPECT_EQ(english.ini().keyNames(kMessagesSection).size(), kMessageCount);
  EXPECT_EQ(english.ini().read("Forms", "formMain"), "kept");
  std::vector<std::string> builtIn;
  for (std::size_t i = 0; i < kMessageCount; ++i) builtIn.push_back(MessageByIndex(i));
  applyLanguageMessages(english);
  // Applying the English file read back reproduces every built-in message exactly.
  for (std::size_t i = 0; i < kMessageCount; ++i) EXPECT_EQ(MessageByIndex(i), builtIn[i]) << messageTable()[i].key;
}

TEST_F(LanguageFileTest, MessagesFallBackToEnglishWhereTheFileFails) {
  const fs::path file = dir_.path() / "Test.tvl";
  writeBytes(file,
             "[Main]\r\nFontUTF8=1\r\n[Messages]\r\nStrFound=gefunden\r\nStrFixed=\r\nStrNoFix=\xff\xfe bad\r\n"
             "SearchFinished=Fertig: 100%%%0D%0Aoben\r\n");
  applyLanguageMessages(readLanguageFile(file));
  EXPECT_EQ(Message("StrFound"), "gefunden");
  EXPECT_EQ(Message("SearchFinished"), "Fertig: 100%\r\noben");
  // Clearing the translation first captures the English texts to compare against.
  setMessageTranslation({});
  const std::string fixed = Message("StrFixed"), noFix = Message("StrNoFix"), notFound = Message("StrNotFound");
  applyLanguageMessages(readLanguageFile(file));
  // Keys that are empty, badly encoded or absent keep the English text; only the others are
  // translated.
  EXPECT_EQ(Message("StrFixed"), fixed) << "empty value";
  EXPECT_EQ(Message("StrNoFix"), noFix) << "not UTF-8";
  EXPECT_EQ(Message("StrNotFound"), notFound) << "missing key";
}

TEST_F(LanguageFileTest, ReadsBothFormsAndBothEncodings) {
  // Not marked as UTF-8, so the 1252 bytes are converted; "rlro" selects right-to-left reading
  // only, and with no font name given "MS Sans Serif" is used.
  const std::string text = "[Main]\r\nLanguageName=Deutsch\r\nBiDiMode=rlro\r\nFontSize=10\r\n[Forms]\r\nformMain=Gr\xfc\xdf\x65\r\n";
  writeBytes(dir_.path() / "Plain.tvl", text);
  // The same text in the packed container form; both files must read alike.
  writeBytes(dir_.path() / "Packed.tvl", test::packedContainer(text));
  for (const char* name : {"Plain.tvl", "Packed.tvl"}) {
    const LanguageFile language = readLanguageFile(dir_.path() / name);
    EXPECT_EQ(language.displayName(), "Deutsch") << name;
    EXPECT_EQ(language.text("Forms", "formMain"), "Grüße") << name;
    EXPECT_EQ(language.readingOrder(), ReadingOrder::RightToLeftReadingOnly) << name;
    EXPECT_EQ(language.font().size, 10) << name;
    EXPECT_EQ(language.font().name, "MS Sans Serif") << name;
  }
  // Only the header is no compressed file; it is read as the text it is.
  EXPECT_EQ(containerText("LCF1", "x"), "LCF1");
  // Data after the header that is not zlib, or a packed file cut short, throws instead of being
  // taken as text.
  EXPECT_THROW(containerText("LCF1 not zlib", "x"), IniReadError);
  std::string cut = test::packedContainer(text);
  cut.resize(cut.size() - 6);
  EXPECT_THROW(containerText(cut, "x"), IniReadError);
}

TEST_F(LanguageFileTest, ListsReadableLanguagesByFileName) {
  // Only .tvl files are listed, whatever the case of the extension, in file-name order; Broken.tvl
  // cannot be read and is left out, and Zulu, with no LanguageName, is named after its file.
  writeBytes(dir_.path() / "Zulu.tvl", "[Main]\r\nUse=Use zulu\r\n");
  writeBytes(dir_.path() / "Alpha.TVL", "[Main]\r\nLanguageName=First\r\n");
  writeBytes(dir_.path() / "Broken.tvl", "LCF1 damaged");
  writeBytes(dir_.path() / "notes.txt", "[Main]\r\n");
  const auto languages = installedLanguages(dir_.path());
  ASSERT_EQ(languages.size(), 2u);
  EXPECT_EQ(languages[0].displayName(), "First");
  EXPECT_EQ(languages[1].displayName(), "Zulu");
  EXPECT_EQ(languages[1].useTerm(), "Use zulu");
  // A missing folder gives an empty list rather than an error.
  EXPECT_TRUE(installedLanguages(dir_.path() / "missing").empty());
}

// The placeholders of a text in order ("ds" for "%d ... %s").
std::string placeholders(std::string_view text) {
  std::string found;
  // The loop stops one before the end so text[at + 1] stays in range; each search restarts at at +
  // 1, so in "%%d" the second '%' is examined too and a 'd' is counted.
  for (std::size_t at = text.find('%'); at != std::string_view::npos && at + 1 < text.size(); at = text.find('%', at + 1))
    if (text[at + 1] == 'd' || text[at + 1] == 's') found += text[at + 1];
  return found;
}

TEST(ShippedLanguages, GermanTranslatesEveryMessageKeepingItsPlaceholders) {
  // Reads the German.tvl shipped in the program's languages folder.
  const LanguageFile german = readLanguageFile(fs::path(KV_PROGRAM_DIR) / kLanguagesFolder / "German.tvl");
  EXPECT_EQ(german.displayName(), "Deutsch");
  const LanguageTexts texts = german.messages();
  for (const MessageEntry& entry : messageTable()) {
    const auto found = texts.find(entry.key);
    ASSERT_NE(found, texts.end()) << entry.key;
    EXPECT_EQ(placeholders(found->second), placeholders(entry.english)) << entry.key;
  }
  // With every table key found, equal counts mean the file holds no keys beyond the table.
  EXPECT_EQ(texts.size(), kMessageCount) << "keys that are no messages";
  const LanguageTexts dialogs = german.sectionTexts(kDialogsSection);
  // Dialog texts need only be present; their placeholders are not compared.
  for (const MessageEntry& entry : dialogDefaults()) EXPECT_TRUE(dialogs.count(entry.key)) << entry.key;
}

TEST_F(LanguageFileTest, DialogTextsFollowTheLanguage) {
  const fs::path file = dir_.path() / "Test.tvl";
  writeBytes(file, "[Main]\r\nFontUTF8=1\r\n[Dialogs]\r\nButtonNo=&Nein\r\n");
  applyLanguageMessages(readLanguageFile(file));
  EXPECT_EQ(dialogText("ButtonNo"), "&Nein");
  // A key missing from the file falls back to the English default, an unknown key gives an empty
  // string, and clearing the translation restores English.
  EXPECT_EQ(dialogText("ButtonYes"), "&Yes") << "missing in the file";
  EXPECT_EQ(dialogText("NoSuchKey"), "");
  setDialogTranslation({});
  EXPECT_EQ(dialogText("ButtonNo"), "&No");
}

}  // namespace
}  // namespace kv::config
