// Asks for the proxy the updater goes through and its login.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>

#include "update/proxy_settings.h"

namespace kv::ui {

class TProxyDialog : public QDialog {
  Q_OBJECT
 public:
  TProxyDialog(const update::ProxySettings& proxy, QWidget* parent);

  // The fields as edited; the login only when its box is checked.
  update::ProxySettings proxy() const;

 private:
  QLineEdit* host_;
  QLineEdit* port_;
  QCheckBox* useLogin_;
  QLineEdit* user_;
  QLineEdit* password_;
};

}  // namespace kv::ui
