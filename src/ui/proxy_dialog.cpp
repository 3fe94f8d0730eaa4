/*
 * Shows the proxy fields filled from the given settings and returns the edited values through
 * proxy() after the dialog closes. The user and password fields are enabled only while the login
 * box is checked, both at the start and on each toggle. proxy() leaves user and password out when
 * the box is not checked.
 */
#include "ui/proxy_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QVBoxLayout>

namespace kv::ui {
namespace {

QLineEdit* field(const char* objectName, const std::string& text, QWidget* parent) {
  auto* edit = new QLineEdit(QString::fromStdString(text), parent);
  edit->setObjectName(QString::fromLatin1(objectName));
  return edit;
}

}  // namespace

TProxyDialog::TProxyDialog(const update::ProxySettings& proxy, QWidget* parent)
    : QDialog(parent),
      host_(field("edProxyHost", proxy.host, this)),
      port_(field("edProxyPort", proxy.port, this)),
      useLogin_(new QCheckBox(QStringLiteral("The proxy needs a &login"), this)),
      user_(field("edProxyUser", proxy.user, this)),
      password_(field("edProxyPassword", proxy.password, this)) {
  setObjectName(QStringLiteral("formProxy"));
  setWindowTitle(QStringLiteral("Proxy"));
  // Typing is limited to whole numbers from 1 to 65535; an empty field is still accepted.
  port_->setValidator(new QIntValidator(1, 65535, port_));
  password_->setEchoMode(QLineEdit::Password);
  useLogin_->setObjectName(QStringLiteral("cbProxyLogin"));
  useLogin_->setChecked(proxy.useLogin);
  const auto loginShown = [this](bool on) {
    user_->setEnabled(on);
    password_->setEnabled(on);
  };
  connect(useLogin_, &QCheckBox::toggled, this, loginShown);
  // Called by hand because setChecked ran before the connection, and toggled fires only on a
  // change.
  loginShown(proxy.useLogin);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Host:"), host_);
  form->addRow(QStringLiteral("&Port:"), port_);
  form->addRow(useLogin_);
  form->addRow(QStringLiteral("&User name:"), user_);
  form->addRow(QStringLiteral("Pass&word:"), password_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("bbProxy"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

update::ProxySettings TProxyDialog::proxy() const {
  // Starts from a default-constructed value, so fields not set below keep their defaults.
  update::ProxySettings proxy;
  proxy.host = host_->text().trimmed().toStdString();
  const QString port = port_->text().trimmed();
  // An empty port leaves the default port as it is instead of storing an empty string.
  if (!port.isEmpty()) proxy.port = port.toStdString();
  proxy.useLogin = useLogin_->isChecked();
  if (proxy.useLogin) {
    // User and password are taken untrimmed, unlike host and port.
    proxy.user = user_->text().toStdString();
    proxy.password = password_->text().toStdString();
  }
  return proxy;
}

}  // namespace kv::ui
