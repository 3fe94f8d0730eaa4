// Answers questions from a script, as a user of the window would, and keeps
// what was asked and told. A question without a scripted answer fails the
// test: the program asked something the test did not expect.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/asking.h"

namespace kv::test {

class ScriptedAsker final : public core::Asker {
 public:
  void answer(const std::string& key, core::Answer answer) { answers_[key] = answer; }
  void answerChecked(const std::string& key, core::CheckedAnswer answer) { checkedAnswers_[key] = answer; }
  void answerFile(const std::string& key, std::filesystem::path file) { files_[key] = std::move(file); }

  core::Answer ask(const core::Question& question) override {
    asked.push_back(question.key);
    askedTexts.push_back(question.text);
    const auto found = answers_.find(question.key);
    if (found == answers_.end()) {
      ADD_FAILURE() << "unexpected question " << question.key << ": " << question.text;
      return core::Answer::Cancel;
    }
    return found->second;
  }
  void tell(const std::string& text, core::Severity) override { told.push_back(text); }
  std::optional<std::filesystem::path> askFile(const core::FileQuestion& question) override {
    asked.push_back(question.key);
    const auto found = files_.find(question.key);
    if (found == files_.end()) return std::nullopt;
    return found->second;
  }

  std::optional<core::CheckedAnswer> askChecked(const core::CheckedQuestion& question) override {
    asked.push_back(question.question.key);
    checkedQuestions.push_back(question);
    const auto found = checkedAnswers_.find(question.question.key);
    if (found == checkedAnswers_.end()) {
      ADD_FAILURE() << "unexpected question " << question.question.key << ": " << question.question.text;
      return std::nullopt;
    }
    return found->second;
  }

  std::vector<std::string> asked;
  std::vector<std::string> askedTexts;  // of the questions with buttons
  std::vector<core::CheckedQuestion> checkedQuestions;
  std::vector<std::string> told;

 private:
  std::map<std::string, core::Answer> answers_;
  std::map<std::string, core::CheckedAnswer> checkedAnswers_;
  std::map<std::string, std::filesystem::path> files_;
};

}  // namespace kv::test
