/*
 * Creates window actions under an object name and finds them again by that name below a root
 * object. Lookup throws when the action is missing.
 */
#include "ui/actions.h"

#include <stdexcept>
#include <string>

namespace kv::ui {

QAction* makeAction(QObject* parent, const char* objectName, const QString& caption) {
  auto* action = new QAction(caption, parent);
  action->setObjectName(QString::fromLatin1(objectName));
  return action;
}

QAction* findAction(const QObject& root, const char* objectName) {
  auto* action = root.findChild<QAction*>(QString::fromLatin1(objectName));
  if (!action) throw std::logic_error(std::string("no action ") + objectName + " below " + root.objectName().toStdString());
  return action;
}

}  // namespace kv::ui
