/*
 * Builds the two small start-up windows. The loading window is a splash-style widget whose bar is
 * pushed forward by setProgress while start-up work blocks the event loop. The legal notice is a
 * modal dialog with a fixed text, a checkbox and a single OK button; the caller reads
 * dontShowAgain() after exec() returns.
 */
#include "ui/start_windows.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "config/program_identity.h"

namespace kv::ui {

TLoadingWindow::TLoadingWindow() : bar_(new QProgressBar(this)) {
  setObjectName(QStringLiteral("formLoading"));
  setWindowTitle(QString::fromUtf8(config::kProgramTitle));
  // A splash-screen window, so it is shown without the usual window frame.
  setWindowFlags(Qt::SplashScreen);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("Loading..."), this);
  label->setObjectName(QStringLiteral("lLoading"));
  bar_->setObjectName(QStringLiteral("pbLoading"));
  bar_->setRange(0, 100);
  layout->addWidget(label);
  layout->addWidget(bar_);
  resize(280, 70);
  // Starts at 10 rather than 0, so the bar is not empty when the window first appears.
  setProgress(10);
}

void TLoadingWindow::setProgress(int percent) {
  bar_->setValue(percent);
  // repaint() only while shown; a hidden widget has nothing to draw.
  if (isVisible()) repaint();
  // Lets paint and other pending events run, but keeps clicks and keys out while start-up work is
  // still going on.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TformLegals::TformLegals(QWidget* parent) : QDialog(parent), dontShow_(new QCheckBox(this)) {
  setObjectName(QStringLiteral("formLegals"));
  setWindowTitle(QStringLiteral("Legal stuff"));
  auto* layout = new QVBoxLayout(this);
  auto* text = new QTextBrowser(this);
  text->setObjectName(QStringLiteral("reLegals"));
  text->setHtml(QStringLiteral(
      "<p>This program removes what its rules name as spyware, adware, hijackers, dialers and usage tracks. "
      "Some programs that come with such parts stop working once they are removed; the license of such a "
      "program may forbid removing them.</p><p>Every removal is backed up first and can be restored from the "
      "recovery page. The program comes without any warranty.</p>"));
  dontShow_->setObjectName(QStringLiteral("cbLegalsDontShow"));
  dontShow_->setText(QStringLiteral("Don't show this message again."));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->setObjectName(QStringLiteral("bbLegals"));
  // OK is the only button, so the dialog always ends through accept(); the checkbox state is all
  // the caller learns.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(text);
  layout->addWidget(dontShow_);
  layout->addWidget(buttons);
  resize(460, 300);
}

}  // namespace kv::ui
