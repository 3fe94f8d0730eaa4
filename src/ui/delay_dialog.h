// Asks for a number of minutes, seconds or days within a range.
#pragma once

#include <QDialog>
#include <QSpinBox>
#include <optional>

#include "config/setting_reactions.h"

namespace kv::ui {

class TDelayDialog : public QDialog {
  Q_OBJECT
 public:
  // Texts of `dialog` are message keys; `current` is put into the range.
  TDelayDialog(const config::DelayDialog& dialog, int current, QWidget* parent);

  // The chosen number once accepted; nullopt when cancelled.
  std::optional<int> chosen() const;

 private:
  QSpinBox* value_;
};

}  // namespace kv::ui
