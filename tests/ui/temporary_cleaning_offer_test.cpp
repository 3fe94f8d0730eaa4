/*
 * Tests the offer to clean the target's Windows\Temp folder before a scan. Files are planted under
 * the copied demo target, and the fixture's scripted asker answers the checked question. The first
 * three tests drive core::offerTemporaryCleaning and read back what it stored in the SystemScanner
 * section of the configuration. The stored dialog flag and decision are deleted or written
 * directly, so each case starts from known values. The last test opens the TCheckedQuestionDialog
 * itself.
 */
#include "core/temporary_cleaning_offer.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>

#include <fstream>
#include <optional>

#include "ui/checked_question_dialog.h"
#include "window_fixture.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDialog = "ShowTemporaryFilesCleaning";
constexpr const char* kDecision = "ShowTemporaryFilesCleaningDecision";

class TemporaryCleaningOffer : public WindowTest {
 protected:
  // The temporary folder inside the copied target; the question lists its files as Windows paths
  // such as C:\Windows\Temp\setup\f0.tmp.
  fs::path temp() const { return target() / "Windows" / "Temp"; }
  // `count` files, a third of them one folder down.
  void plant(int count) const {
    // The subfolder is made first because the stream below cannot create it. Every index with i %
    // 3 == 0 goes there, so 100 files put 34 of them in setup.
    fs::create_directories(temp() / "setup");
    for (int i = 0; i < count; ++i)
      std::ofstream(temp() / (i % 3 == 0 ? "setup" : "") / ("f" + std::to_string(i) + ".tmp")) << "x";
  }
  // Counts regular files at every depth, so those in setup count too; folders themselves are not
  // counted.
  std::size_t filesLeft() const {
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(temp())) count += entry.is_regular_file() ? 1 : 0;
    return count;
  }
  bool remembered(const char* name, std::int32_t& value) {
    return session().config->ReadInteger("SystemScanner", name, value);
  }
};

// The dialog comes only above the minimum of 100 files; Yes empties the
// folder and remembers the choice.
TEST_F(TemporaryCleaningOffer, AsksAboveTheMinimumAndDeletesOnYes) {
  // At exactly 100 files nothing is asked, yet the call still returns true and every file stays.
  plant(100);
  EXPECT_TRUE(core::offerTemporaryCleaning(session()));
  EXPECT_TRUE(asker_->asked.empty());
  EXPECT_EQ(filesLeft(), 100u);

  // The names f0 to f99 are rewritten and f100 is added, so 101 files exist, one above the
  // minimum.
  plant(101);
  asker_->answerChecked(kDialog, {core::Answer::Yes, true});
  EXPECT_TRUE(core::offerTemporaryCleaning(session()));
  ASSERT_EQ(asker_->checkedQuestions.size(), 1u);
  const core::CheckedQuestion& asked = asker_->checkedQuestions[0];
  EXPECT_NE(asked.question.text.find("We have located 101 files"), std::string::npos) << asked.question.text;
  // f0 lies in setup because 0 % 3 == 0, and each listed path ends with a newline.
  EXPECT_NE(asked.list.find("C:\\Windows\\Temp\\setup\\f0.tmp\n"), std::string::npos) << asked.list;
  EXPECT_EQ(filesLeft(), 0u);
  std::int32_t decision = 0;
  // Answering Yes must have stored a decision that reads back as an integer.
  ASSERT_TRUE(remembered(kDecision, decision));
  EXPECT_EQ(decision, 6);
}

// Clearing "Show this dialog again?" turns the offer off for the next scans;
// No leaves every file.
TEST_F(TemporaryCleaningOffer, ClearedBoxTurnsTheOfferOffThroughTheScanStart) {
  plant(150);
  // The cleared box means the dialog is not to show again; No keeps the files.
  asker_->answerChecked(kDialog, {core::Answer::No, false});
  ASSERT_TRUE(core::offersTemporaryCleaning(session()));
  // The offer runs as part of the scan that aCheckAll starts, so the checks below wait for that
  // scan to end.
  trigger("aCheckAll");
  ASSERT_TRUE(waitUntil([this] { return session().scanEnded; })) << "the scan did not end";

  EXPECT_EQ(asker_->checkedQuestions.size(), 1u);
  EXPECT_EQ(filesLeft(), 150u);
  // The turned-off offer lives in the session settings under Automation\OfferTempCleaner, read
  // here with true as the default.
  EXPECT_FALSE(session().settings.ReadSetting("Automation\\OfferTempCleaner", true));
  EXPECT_FALSE(core::offersTemporaryCleaning(session()));
  // Asked directly, the remembered choice still holds the dialog back.
  EXPECT_FALSE(core::offerTemporaryCleaning(session()));
  EXPECT_EQ(asker_->checkedQuestions.size(), 1u);
}

// A turned-off dialog stays away only while the choice that went with it can
// be read; a run without a window is never asked and deletes nothing.
TEST_F(TemporaryCleaningOffer, RememberedChoicesAndRunsWithoutAWindow) {
  struct Case {
    const char* name;
    std::optional<bool> showAgain;
    std::optional<std::int32_t> decision;
    bool asked;
  };
  const Case cases[] = {
      {"turned off", false, 7, false},
      {"turned off, no decision", false, std::nullopt, true},
      {"still on", true, 6, true},
      {"never asked", std::nullopt, std::nullopt, true},
  };
  plant(101);
  // Whenever a case is asked, the answer is No, so no file is deleted between cases.
  asker_->answerChecked(kDialog, {core::Answer::No, true});
  config::TVELConfigManager& config = *session().config;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both values are deleted first, so nothing an earlier case or its answer stored leaks into
    // the next case.
    config.DeleteValue("SystemScanner", kDialog, config::ConfigScope::User);
    config.DeleteValue("SystemScanner", kDecision, config::ConfigScope::User);
    if (c.showAgain) config.WriteBool("SystemScanner", kDialog, config::ConfigScope::User, *c.showAgain);
    if (c.decision) config.WriteInteger("SystemScanner", kDecision, config::ConfigScope::User, *c.decision);
    // Emptied so the count below belongs to this case alone.
    asker_->checkedQuestions.clear();
    EXPECT_EQ(core::offerTemporaryCleaning(session()), c.asked);
    EXPECT_EQ(asker_->checkedQuestions.size(), c.asked ? 1u : 0u);
  }

  // Replacing the session's asker destroys the ScriptedAsker it owned, so asker_ is cleared
  // instead of left dangling. With the AutomaticAsker nothing is asked, and all 101 files stay.
  session().asker = std::make_unique<core::AutomaticAsker>(session().warnings);
  asker_ = nullptr;
  config.DeleteValue("SystemScanner", kDialog, config::ConfigScope::User);
  EXPECT_TRUE(core::offerTemporaryCleaning(session()));
  EXPECT_EQ(filesLeft(), 101u);
}

// The dialog as the user sees it, list unfolded; No is the default button.
TEST_F(TemporaryCleaningOffer, DialogUnfoldsTheListAndAnswers) {
  core::CheckedQuestion question;
  question.question = {kDialog, "We have located 2 files in your temporary folders.", core::Buttons::YesNo,
                       core::Answer::No};
  question.instruction = "Clean temporary files first?";
  question.warning = "A word of warning: answer <b>No</b> if you keep files there.";
  question.showList = "&Show temporary files";
  question.hideList = "&Hide temporary files";
  question.list = "C:\\Windows\\Temp\\a.tmp\nC:\\Windows\\Temp\\b.tmp\n";
  question.box = "Show this dialog again?";
  // The dialog is parented to the main window and shown without exec, so the test can click its
  // buttons directly.
  ui::TCheckedQuestionDialog dialog(question, &window());
  dialog.show();
  auto* button = dialog.findChild<QPushButton*>(QStringLiteral("listButton"));
  auto* list = dialog.findChild<QPlainTextEdit*>(QStringLiteral("list"));
  ASSERT_TRUE(button && list);
  EXPECT_FALSE(list->isVisible());
  button->click();
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(button->text().toStdString(), question.hideList);
  EXPECT_EQ(list->toPlainText().toStdString(), question.list);

  // The screenshot goes into the folder the build names in KV_SCREENSHOT_DIR, which is made first
  // if missing.
  const QString folder = QStringLiteral(KV_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/askShowTemporaryFilesCleaning.png")));

  QPushButton* defaultButton = nullptr;
  // Whichever button reports isDefault is taken; clicking it must answer No.
  for (QPushButton* candidate : dialog.findChildren<QPushButton*>())
    if (candidate->isDefault()) defaultButton = candidate;
  ASSERT_TRUE(defaultButton);
  defaultButton->click();
  const core::CheckedAnswer answer = dialog.answer();
  EXPECT_EQ(answer.answer, core::Answer::No);
  // Nothing touched the box, so it starts out checked.
  EXPECT_TRUE(answer.boxChecked);
}

}  // namespace
}  // namespace kv::test
