#include "ui/page.h"

#include "ui/actions.h"

namespace kv::ui {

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
