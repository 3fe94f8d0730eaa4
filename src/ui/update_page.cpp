/*
 * Shows the date of the installed detection rules, read again each time the page is shown, and
 * starts the updater. Success shows a status line; a failed start is told as an error and the
 * status is left unchanged.
 */
#include "ui/update_page.h"

#include "config/messages.h"
#include "core/rule_updates.h"

namespace kv::ui {

TUpdatePage::TUpdatePage(core::Session& session, QWidget* parent)
    : Page("tabUpdate", session, parent), date_(new QLabel(this)), status_(new QLabel(this)) {
  date_->setObjectName(QStringLiteral("lblDetectionDate"));
  status_->setObjectName(QStringLiteral("lblUpdateStatus"));
  status_->setWordWrap(true);
  body()->addWidget(date_);
  body()->addWidget(status_);
  body()->addStretch();
  connect(addToolAction("aUpdateStart", QStringLiteral("&Look for updates now")), &QAction::triggered, this,
          &TUpdatePage::startUpdater);
}

void TUpdatePage::pageShown() { date_->setText(QString::fromStdString(core::detectionDateText(session_))); }

void TUpdatePage::startUpdater() {
  // Only whether the updater started is known here, not whether it finds new rules.
  if (core::startUpdater(session_))
    status_->setText(QStringLiteral("The updater is looking for new rules."));
  else
    core::asker(session_).tell(config::Message("ExecuteError"), core::Severity::Error);
}

}  // namespace kv::ui
