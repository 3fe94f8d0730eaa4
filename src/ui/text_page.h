// A page that only shows a text: the license, the credits, the donations
// page, and the pages of tools this version does not have yet.
#pragma once

#include "ui/page.h"

namespace kv::ui {

class TextPage : public Page {
  Q_OBJECT
 public:
  TextPage(const char* objectName, const QString& html, core::Session& session, QWidget* parent);
};

// The page of a tool this version does not have: says so instead of
// showing an empty page.
TextPage* makePendingPage(const char* objectName, core::Session& session, QWidget* parent);

}  // namespace kv::ui
