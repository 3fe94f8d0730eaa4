// Questions and messages of the window: message boxes over the main window.
#pragma once

#include <QWidget>

#include "core/asking.h"

namespace kv::ui {

class DialogAsker final : public core::Asker {
 public:
  explicit DialogAsker(QWidget* parent) : parent_(parent) {}
  core::Answer ask(const core::Question& question) override;
  void tell(const std::string& text, core::Severity severity) override;
  std::optional<std::filesystem::path> askFile(const core::FileQuestion& question) override;
  std::optional<core::CheckedAnswer> askChecked(const core::CheckedQuestion& question) override;

 private:
  QWidget* parent_;
};

}  // namespace kv::ui
