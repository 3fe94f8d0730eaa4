/*
 * Moves the translatable texts of a form to and from language files. walk visits each named object
 * below the form, skipping windows the form owns other than menus, and passes the section built
 * from the names above it. captionOf, hintOf and linesOf each give a getter and setter pair for
 * one kind of text, or none. saveWindowTexts writes through the getters into an ini file, and
 * applyWindowTexts sets what the language file holds through the setters, so both sides use the
 * same section and key for each control.
 */
#include "ui/window_texts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <optional>

#include "config/language_text.h"

namespace kv::ui {
namespace {

// Qt names the parts it makes itself "qt_..."; they are no containers of ours.
bool ownName(const QObject& object) {
  const QString name = object.objectName();
  return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }
QString qt(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// One translatable property of a control: how it is read and written.
struct TextSlot {
  std::function<QString()> get;
  std::function<void(const QString&)> set;
};

// Lines: column captions of an item view, tab texts.
struct LinesSlot {
  std::function<QStringList()> get;
  std::function<void(const QStringList&)> set;
};

std::optional<TextSlot> captionOf(QObject& object) {
  if (auto* action = qobject_cast<QAction*>(&object)) {
    // Separators have no text. An action that opens a submenu is left out, since its text is the
    // menu's title, which is handled on the QMenu itself.
    if (action->isSeparator() || action->menu()) return std::nullopt;
    return TextSlot{[action] { return action->text(); }, [action](const QString& t) { action->setText(t); }};
  }
  if (auto* menu = qobject_cast<QMenu*>(&object))
    return TextSlot{[menu] { return menu->title(); }, [menu](const QString& t) { menu->setTitle(t); }};
  if (auto* label = qobject_cast<QLabel*>(&object))
    return TextSlot{[label] { return label->text(); }, [label](const QString& t) { label->setText(t); }};
  // A tool button with a default action shows that action's text, so the action is translated
  // instead. This test must come before the QAbstractButton one, which would accept the tool
  // button.
  if (auto* tool = qobject_cast<QToolButton*>(&object); tool && tool->defaultAction()) return std::nullopt;
  if (auto* button = qobject_cast<QAbstractButton*>(&object))
    return TextSlot{[button] { return button->text(); }, [button](const QString& t) { button->setText(t); }};
  if (auto* group = qobject_cast<QGroupBox*>(&object))
    return TextSlot{[group] { return group->title(); }, [group](const QString& t) { group->setTitle(t); }};
  // Only a text edit that carries kTranslatedHtml counts. The setter updates the property as well
  // as the shown HTML, so a later save writes the translated text.
  if (auto* edit = qobject_cast<QTextEdit*>(&object); edit && edit->property(kTranslatedHtml).isValid())
    return TextSlot{[edit] { return edit->property(kTranslatedHtml).toString(); },
                    [edit](const QString& t) {
                      edit->setProperty(kTranslatedHtml, t);
                      edit->setHtml(t);
                    }};
  return std::nullopt;
}

std::optional<TextSlot> hintOf(QObject& object) {
  if (qobject_cast<QAction*>(&object)) return std::nullopt;  // its tooltip follows its text
  auto* widget = qobject_cast<QWidget*>(&object);
  // A widget without a tooltip gets no hint key, so applying never adds a tooltip where there was
  // none.
  if (!widget || widget->toolTip().isEmpty()) return std::nullopt;
  return TextSlot{[widget] { return widget->toolTip(); }, [widget](const QString& t) { widget->setToolTip(t); }};
}

std::optional<LinesSlot> linesOf(QObject& object) {
  if (auto* tabs = qobject_cast<QTabWidget*>(&object)) {
    return LinesSlot{[tabs] {
                       QStringList lines;
                       for (int i = 0; i < tabs->count(); ++i) lines << tabs->tabText(i);
                       return lines;
                     },
                     [tabs](const QStringList& lines) {
                       // Extra lines are ignored, and an empty line leaves its tab text unchanged.
                       for (int i = 0; i < tabs->count() && i < lines.size(); ++i)
                         if (!lines[i].isEmpty()) tabs->setTabText(i, lines[i]);
                     }};
  }
  const QHeaderView* header = nullptr;
  if (auto* tree = qobject_cast<QTreeView*>(&object)) header = tree->header();
  else if (auto* table = qobject_cast<QTableView*>(&object)) header = table->horizontalHeader();
  // Only a visible horizontal header has captions to translate. A header is found only for a
  // QTreeView or QTableView, so the cast to QAbstractItemView below always succeeds.
  if (!header || header->isHidden()) return std::nullopt;
  QAbstractItemModel* model = qobject_cast<QAbstractItemView*>(&object)->model();
  if (!model) return std::nullopt;
  return LinesSlot{[model] {
                     QStringList lines;
                     for (int i = 0; i < model->columnCount(); ++i)
                       lines << model->headerData(i, Qt::Horizontal).toString();
                     return lines;
                   },
                   [model](const QStringList& lines) {
                     for (int i = 0; i < model->columnCount() && i < lines.size(); ++i)
                       if (!lines[i].isEmpty()) model->setHeaderData(i, Qt::Horizontal, lines[i]);
                   }};
}

// Numbers and signs, such as counts a page fills in, need no translation.
bool worthWriting(const QString& text) {
  // For example, "42" or "-" is skipped, while "a1" is written.
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// Another window below the form (a dialog or wizard it owns) is a form of
// its own; menus, which are windows too, belong to the form.
bool ownForm(const QObject& object) {
  const auto* widget = qobject_cast<const QWidget*>(&object);
  return widget && widget->isWindow() && !qobject_cast<const QMenu*>(widget);
}

// Calls `visit` for every named object below `object`, with its section.
void walk(QObject& object, const QString& section, const std::function<void(QObject&, const std::string&)>& visit) {
  // An unnamed child, or one Qt named, is not visited and adds nothing to the section, but its own
  // children are still walked. For example, form "formMain" holding group "gbOpts", which holds an
  // unnamed widget with checkbox "cbX", gives the checkbox section "formMain.gbOpts" and key
  // "cbX".
  for (QObject* child : object.children()) {
    if (ownForm(*child)) continue;
    QString childSection = section;
    if (ownName(*child)) {
      visit(*child, utf8(section));
      childSection = section + QLatin1Char('.') + child->objectName();
    }
    walk(*child, childSection, visit);
  }
}

}  // namespace

void saveWindowTexts(const QWidget& form, config::IniFile& ini) {
  // walk takes a non-const object; saving only reads through the getters.
  auto& root = const_cast<QWidget&>(form);
  ini.write(kFormsSection, utf8(form.objectName()), config::escapeLanguageText(utf8(form.windowTitle())));
  walk(root, form.objectName(), [&ini](QObject& object, const std::string& section) {
    const std::string key = utf8(object.objectName());
    if (const auto caption = captionOf(object); caption && worthWriting(caption->get()))
      ini.write(section, key, config::escapeLanguageText(utf8(caption->get())));
    if (const auto hint = hintOf(object))
      ini.write(section, key + ".Hint", config::escapeLanguageText(utf8(hint->get())));
    if (const auto lines = linesOf(object)) {
      const QStringList texts = lines->get();
      // Lines that are all empty are not written. Otherwise one entry holds them joined by line
      // breaks.
      if (!texts.join(QString()).isEmpty())
        ini.write(section, key + ".Items", config::escapeLanguageText(utf8(texts.join(QLatin1Char('\n')))));
    }
  });
}

void applyWindowTexts(QWidget& form, const config::LanguageFile& language) {
  // The window title is read from the Forms section under the form's own name, as saveWindowTexts
  // writes it.
  if (const auto title = language.text(kFormsSection, utf8(form.objectName()))) form.setWindowTitle(qt(*title));
  walk(form, form.objectName(), [&language](QObject& object, const std::string& section) {
    const std::string key = utf8(object.objectName());
    if (const auto caption = captionOf(object))
      if (const auto text = language.text(section, key)) caption->set(qt(*text));
    if (const auto hint = hintOf(object))
      if (const auto text = language.text(section, key + ".Hint")) hint->set(qt(*text));
    if (const auto lines = linesOf(object))
      if (const auto text = language.text(section, key + ".Items"))
        lines->set(qt(*text).split(QStringLiteral("\r\n")));
  });
}

}  // namespace kv::ui
