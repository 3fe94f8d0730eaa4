// The one way the program asks the user something or tells them something.
// The window answers with dialogs, tests with scripted answers, and a run
// without a window ("silent", /taskbarhide) with each question's automatic
// answer, noting what it would have shown.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kv::core {

enum class Answer { Yes, No, Ok, Cancel };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Severity { Information, Warning, Error };

struct Question {
  std::string key;   // the message key, so tests and logs can name it
  std::string text;  // as shown
  Buttons buttons = Buttons::YesNo;
  Answer automatic = Answer::No;  // what a run nobody watches answers
};

// A file or folder the user picks: to save to, to open, or a folder.
enum class FileChoice { Save, Open, Folder };
struct FileQuestion {
  std::string key;      // names the question, as Question::key does
  std::string caption;  // the dialog's title
  FileChoice choice = FileChoice::Open;
  std::string filter;   // "Text files (*.txt)"; empty for all files
  std::filesystem::path start;  // folder (or file) the dialog starts in
};

// A question with a list the user may unfold under it and a box the user may
// clear ("Show this dialog again?").
struct CheckedQuestion {
  Question question;  // key, content text, buttons
  std::string instruction;
  std::string warning;   // shown below the content, marked as a warning
  std::string showList;  // caption that unfolds the list
  std::string hideList;  // caption that folds it again
  std::string list;      // plain text, one item a line
  std::string box;       // the check box's text; checked at first
};
struct CheckedAnswer {
  Answer answer = Answer::No;
  bool boxChecked = true;
};

class Asker {
 public:
  virtual ~Asker() = default;
  virtual Answer ask(const Question& question) = 0;
  virtual void tell(const std::string& text, Severity severity) = 0;
  // Nullopt when the user cancelled.
  virtual std::optional<std::filesystem::path> askFile(const FileQuestion& question) = 0;
  // Nullopt when nobody is there to ask (a run without a window): the caller
  // then leaves everything as it was.
  virtual std::optional<CheckedAnswer> askChecked(const CheckedQuestion&) { return std::nullopt; }
};

// Answers every question with its automatic answer and keeps what it was
// told, for the run's report.
class AutomaticAsker final : public Asker {
 public:
  explicit AutomaticAsker(std::vector<std::string>& told) : told_(told) {}
  Answer ask(const Question& question) override { return question.automatic; }
  void tell(const std::string& text, Severity) override { told_.push_back(text); }
  std::optional<std::filesystem::path> askFile(const FileQuestion&) override { return std::nullopt; }

 private:
  std::vector<std::string>& told_;
};

// A question built from a message of the table.
Question messageQuestion(std::string key, Buttons buttons, Answer automatic);

}  // namespace kv::core
