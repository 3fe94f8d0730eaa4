#include "ui/update_page.h"

#include "config/messages.h"
#include "core/rule_updates.h"

namespace kv::ui {

TUpdatePage::TUpdatePage(core::Session& session, QWidget* parent)
    : Page("tabUpdate", session, parent), date_(new QLabel(this)), status_(new QLabel(this)) {
  auto* title = new QLabel(QStringLiteral("<h3>Search for updates</h3>"), this);
  auto* purpose = new QLabel(
      QStringLiteral("Looks for new detection rules and installs them; the program reloads them as soon as they "
                     "arrive."),
      this);
  title->setObjectName(QStringLiteral("lblUpdateTitle"));
  purpose->setObjectName(QStringLiteral("lblUpdatePurpose"));
  purpose->setWordWrap(true);
  date_->setObjectName(QStringLiteral("lblDetectionDate"));
  status_->setObjectName(QStringLiteral("lblUpdateStatus"));
  status_->setWordWrap(true);
  for (QWidget* widget : {static_cast<QWidget*>(title), static_cast<QWidget*>(purpose), static_cast<QWidget*>(date_),
                          static_cast<QWidget*>(status_)})
    body()->addWidget(widget);
  body()->addStretch();
  connect(addToolAction("aUpdateStart", QStringLiteral("&Look for updates now")), &QAction::triggered, this,
          &TUpdatePage::startUpdater);
}

void TUpdatePage::pageShown() { date_->setText(QString::fromStdString(core::detectionDateText(session_))); }

void TUpdatePage::startUpdater() {
  if (core::startUpdater(session_))
    status_->setText(QStringLiteral("The updater is looking for new rules."));
  else
    core::asker(session_).tell(config::Message("ExecuteError"), core::Severity::Error);
}

}  // namespace kv::ui
