/*
 * Decides whether the start of an interactive scan offers to empty the target's temporary folders,
 * and runs that offer. offersTemporaryCleaning only looks at the run mode, a setting and a tweak.
 * offerTemporaryCleaning finds the files and asks through the session's asker. It keeps the user's
 * checkbox and choice in the user configuration under the "SystemScanner" section, and deletes the
 * files on Yes. Any exception thrown on that path ends in the event log instead of stopping the
 * scan.
 */
#include "core/temporary_cleaning_offer.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <thread>

#include "config/program_identity.h"
#include "config/tweaks.h"
#include "platform/event_log.h"
#include "scan/temporary_files_cleaner.h"

namespace kv::core {
namespace {

constexpr const char* kDialog = "ShowTemporaryFilesCleaning";
constexpr const char* kChoices = "SystemScanner";
constexpr const char* kDecision = "ShowTemporaryFilesCleaningDecision";
constexpr std::int32_t kDecisionYes = 6;
constexpr std::int32_t kDecisionNo = 7;
// A count of temporary files at or below which nothing is asked; the tweak
// "TempFolderCleanMinimum" can replace it.
constexpr std::int64_t kDefaultMinimum = 100;
// Lets the file system settle before the scan walks the same folders.
constexpr std::chrono::seconds kPauseAfterCleaning{2};

// The tweaks are read through the product key and the executable's file name.
config::TTweaks tweaks(const Session& s) { return config::TTweaks(*s.productKey, s.executable.filename().string()); }

std::string contentText(std::size_t count) {
  return "Scan speed will increase if you allow us to clean your temporary folder. In that folder, various "
         "applications store temporary files, sometimes forgetting to remove them, which can lead to thousands of "
         "useless files that slow down a full scan.\n\nWe have located " +
         std::to_string(count) +
         " files in your temporary folders.\n\nDo you want Tarvex - Kolvane to remove these temporary files for you?";
}

// A Yes/No question that defaults to No, with a list of the files that can be shown or hidden and
// a "Show this dialog again?" checkbox.
CheckedQuestion cleaningQuestion(const platform::WindowsTarget& target, const scan::TemporaryFiles& found) {
  CheckedQuestion question;
  question.question = {kDialog, contentText(found.files.size()), Buttons::YesNo, Answer::No};
  question.instruction = "Clean temporary files first?";
  question.warning =
      "A word of warning: some people like to store files there themselves - this is not about the <i>Temporary "
      "Internet Files</i> folder but the ones called <i>Temp</i>. If you are among these, please answer <b>No</b> "
      "to this question!";
  question.showList = "&Show temporary files";
  question.hideList = "&Hide temporary files";
  // The user knows the files by their Windows paths.
  for (const auto& file : found.files) {
    // A path that has no Windows form is listed as its host path.
    const auto path = target.drives().hostToWindows(file);
    question.list += (path ? path->str() : file.string()) + "\n";
  }
  question.box = "Show this dialog again?";
  return question;
}

// The user turned the dialog off and the choice that went with it is there.
bool turnedOff(const config::TVELConfigManager& config) {
  // showAgain starts true, and ReadBool failing stops the check, so a missing value never counts
  // as turned off.
  bool showAgain = true;
  std::int32_t decision = 0;
  return config.ReadBool(kChoices, kDialog, showAgain) && !showAgain &&
         config.ReadInteger(kChoices, kDecision, decision);
}

bool offer(Session& s) {
  // Without a target or configuration, or in a hidden run, nothing is asked and true keeps the
  // offer for next time.
  if (!s.target || !s.config || s.mode.TaskbarHide) return true;
  // False, so the offer stays off, and nothing is scanned or asked.
  if (turnedOff(*s.config)) return false;
  const scan::TemporaryFiles found = scan::findTemporaryFiles(*s.target);
  std::int64_t minimum = kDefaultMinimum;
  tweaks(s).TweakInteger("TempFolderCleanMinimum", minimum);
  // With the default minimum, 100 files ask nothing and 101 files ask.
  if (static_cast<std::int64_t>(found.files.size()) <= minimum) return true;
  const auto answer = s.asker->askChecked(cleaningQuestion(*s.target, found));
  // No answer writes nothing and keeps the offer.
  if (!answer) return true;
  s.config->WriteBool(kChoices, kDialog, config::ConfigScope::User, answer->boxChecked);
  s.config->WriteInteger(kChoices, kDecision, config::ConfigScope::User,
                         answer->answer == Answer::Yes ? kDecisionYes : kDecisionNo);
  if (answer->answer == Answer::Yes) {
    scan::deleteTemporaryFiles(found.files);
    std::this_thread::sleep_for(kPauseAfterCleaning);
  }
  // The checkbox ("Show this dialog again?") is the return value, so an unchecked box turns the
  // offer off.
  return answer->boxChecked;
}

}  // namespace

bool offersTemporaryCleaning(const Session& s) {
  if (s.mode.TaskbarHide || s.mode.AutoCheck) return false;
  if (!s.settings.ReadSetting("Automation\\OfferTempCleaner", true)) return false;
  // Without a product key no tweak is read and the offer stands.
  return !s.productKey || !tweaks(s).TweakBool("DisableTempFolderCleaning", false);
}

bool offerTemporaryCleaning(Session& s) {
  try {
    return offer(s);
  } catch (const std::exception& e) {
    // The event source is the program title with " 2", and the message is prefixed by the dialog
    // name; true keeps the offer on.
    platform::writeErrorEvent(std::string(config::kProgramTitle) + " 2", std::string(kDialog) + ": " + e.what());
    return true;
  }
}

}  // namespace kv::core
