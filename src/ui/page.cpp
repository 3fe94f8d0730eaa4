/*
 * Lays a page out as a toolbar, an optional bold title, an optional purpose line and a body layout
 * that takes the remaining height. Subclasses fill body and add toolbar actions through
 * addToolAction. layoutNumber reads a stored layout value and accepts it only when it is a
 * positive whole number.
 */
#include "ui/page.h"

#include <charconv>

#include "ui/actions.h"

namespace kv::ui {

int layoutNumber(const config::IniFile& ini, std::string_view section, std::string_view key, int fallback) {
  const auto stored = ini.read(section, key);
  if (!stored) return fallback;
  int value = 0;
  const auto [end, ec] = std::from_chars(stored->data(), stored->data() + stored->size(), value);
  // The whole stored text must parse. "120px" stops at the p and falls back, and so do 0 and any
  // negative number.
  return ec == std::errc() && end == stored->data() + stored->size() && value > 0 ? value : fallback;
}

Page::Page(const char* objectName, core::Session& session, QWidget* parent)
    : QWidget(parent),
      session_(session),
      toolBar_(new QToolBar(this)),
      title_(new QLabel(this)),
      purpose_(new QLabel(this)),
      body_(new QVBoxLayout) {
  setObjectName(QString::fromLatin1(objectName));
  toolBar_->setObjectName(objectName + QStringLiteral("ToolBar"));
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  title_->setObjectName(objectName + QStringLiteral("Title"));
  QFont bigger = title_->font();
  bigger.setBold(true);
  bigger.setPointSizeF(bigger.pointSizeF() * 1.2);
  title_->setFont(bigger);
  purpose_->setObjectName(objectName + QStringLiteral("Purpose"));
  purpose_->setWordWrap(true);
  // Both labels show plain text and start hidden; setHeading shows each one only when its text is
  // not empty.
  for (QLabel* label : {title_, purpose_}) {
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(6, 4, 6, 0);
    label->hide();
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolBar_);
  layout->addWidget(title_);
  layout->addWidget(purpose_);
  // Stretch 1 gives all spare height to the body, so the toolbar and heading keep their natural
  // size.
  layout->addLayout(body_, 1);
  body_->setContentsMargins(6, 6, 6, 6);
}

void Page::setHeading(const QString& title, const QString& purpose) {
  title_->setText(title);
  purpose_->setText(purpose);
  title_->setVisible(!title.isEmpty());
  purpose_->setVisible(!purpose.isEmpty());
}

QAction* Page::addToolAction(const char* objectName, const QString& caption) {
  QAction* action = makeAction(this, objectName, caption);
  toolBar_->addAction(action);
  return action;
}

}  // namespace kv::ui
