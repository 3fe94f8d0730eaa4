/*
 * A modeless dialog that shows the current product above a percentage bar, with a
 * "position/maximum" count below it. showProgress and showProduct each update their own labels
 * independently.
 */
#include "ui/scan_progress_window.h"

#include <QVBoxLayout>

#include "core/scan_progress_text.h"

namespace kv::ui {

TformProgress::TformProgress(QWidget* parent)
    : QDialog(parent), count_(new QLabel(this)), product_(new QLabel(this)), bar_(new QProgressBar(this)) {
  setObjectName(QStringLiteral("formProgress"));
  setWindowTitle(QStringLiteral("Check in progress..."));
  setModal(false);
  count_->setObjectName(QStringLiteral("lProgressCount"));
  product_->setObjectName(QStringLiteral("lProgressProduct"));
  bar_->setObjectName(QStringLiteral("pbProgress"));
  // The bar works in percent, while the count label keeps the raw numbers.
  bar_->setRange(0, 100);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(product_);
  layout->addWidget(bar_);
  layout->addWidget(count_);
  resize(360, 110);
}

void TformProgress::showProgress(int position, int maximum) {
  count_->setText(QStringLiteral("%1/%2").arg(position).arg(maximum));
  bar_->setValue(core::progressPercent(position, maximum));
}

void TformProgress::showProduct(const QString& product) { product_->setText(product); }

}  // namespace kv::ui
