#include "ui/page.h"

#include <charconv>

#include "ui/actions.h"

namespace kv::ui {

int layoutNumber(const config::IniFile& ini, std::string_view section, std::string_view key, int fallback) {
  const auto stored = ini.read(section, key);
  if (!stored) return fallback;
  int value = 0;
  const auto [end, ec] = std::from_chars(stored->data(), stored->data() + stored->size(), value);
  return ec == std::errc() && end == stored->data() + stored->size() && value > 0 ? value : fallback;
}

Page::Page(const char* objectName, core::Session& session, QWidget* parent)
    : QWidget(parent), session_(session), toolBar_(new QToolBar(this)), body_(new QVBoxLayout) {
  setObjectName(QString::fromLatin1(objectName));
  toolBar_->setObjectName(objectName + QStringLiteral("ToolBar"));
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(toolBar_);
  layout->addLayout(body_, 1);
  body_->setContentsMargins(6, 6, 6, 6);
}

QAction* Page::addToolAction(const char* objectName, const QString& caption) {
  QAction* action = makeAction(this, objectName, caption);
  toolBar_->addAction(action);
  return action;
}

}  // namespace kv::ui
