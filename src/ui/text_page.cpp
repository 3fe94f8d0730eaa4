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
  text->setProperty(kTranslatedHtml, html);
  body()->addWidget(text);
}

TextPage* makePendingPage(const char* objectName, const QString& caption, core::Session& session, QWidget* parent) {
  QString name = caption;
  name.remove(QLatin1Char('&'));
  return new TextPage(objectName,
                      QStringLiteral("<h3>%1</h3><p>This version does not have this part of the program yet.</p>")
                          .arg(name.toHtmlEscaped()),
                      session, parent);
}

}  // namespace kv::ui
