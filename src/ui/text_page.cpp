/*
 * A page holding only a browser with fixed HTML, its links opened outside the program;
 * makePendingPage gives such a page with a standard note for tools not yet present.
 */
#include "ui/text_page.h"

#include <QTextBrowser>

#include "ui/window_texts.h"

namespace kv::ui {

TextPage::TextPage(const char* objectName, const QString& html, core::Session& session, QWidget* parent)
    : Page(objectName, session, parent) {
  auto* text = new QTextBrowser(this);
  text->setObjectName(objectName + QStringLiteral("Text"));
  text->setOpenExternalLinks(true);
  text->setHtml(html);
  // The HTML is also kept in the kTranslatedHtml property.
  text->setProperty(kTranslatedHtml, html);
  body()->addWidget(text);
}

TextPage* makePendingPage(const char* objectName, core::Session& session, QWidget* parent) {
  return new TextPage(objectName, QStringLiteral("<p>This version does not have this part of the program yet.</p>"),
                      session, parent);
}

}  // namespace kv::ui
