// Actions of the window: each carries the object name the translator and the
// tests know it by, and its caption with its accelerator.
#pragma once

#include <QAction>
#include <QString>

namespace kv::ui {

QAction* makeAction(QObject* parent, const char* objectName, const QString& caption);

// The action of that object name below `root`; throws when there is none,
// naming it, since every caller relies on it being there.
QAction* findAction(const QObject& root, const char* objectName);

}  // namespace kv::ui
