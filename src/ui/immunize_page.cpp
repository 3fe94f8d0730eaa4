/*
 * Builds the Immunize page: a tree of immunizer rows grouped under browser names, with a check
 * mark and counts per row, their sums and a progress bar. fill makes the rows on the first run; it
 * loads the immunizer data, restores the saved marks and keeps items_ index-aligned with the
 * list's rows. run saves the marks and applies the current exclusions. It then steps through
 * either every row or only the checked ones, updating that row's counts and the sums after each.
 * The marks are written again when the page is destroyed.
 */
#include "ui/immunize_page.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QHeaderView>

#include <exception>
#include <map>

#include "config/tweaks.h"
#include "core/immunization_marks.h"
#include "immunize/immunize_settings.h"
#include "immunize/immunizer_entries.h"
#include "ui/actions.h"

namespace kv::ui {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

QLabel* namedLabel(const char* objectName, const QString& caption, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QString::fromLatin1(objectName));
  return label;
}

}  // namespace

TImmunizePage::TImmunizePage(core::Session& session, QWidget* parent)
    : Page("tabImmunize", session, parent),
      unprotected_(namedLabel("lImmunizeUnprotectedCount", QStringLiteral("0"), this)),
      protected_(namedLabel("lImmunizeProtectedCount", QStringLiteral("0"), this)),
      total_(namedLabel("lImmunizeTotalCount", QStringLiteral("0"), this)),
      status_(namedLabel("lImmunizeStatus", QString(), this)),
      progress_(new QProgressBar(this)),
      list_(new QTreeWidget(this)),
      popup_(new QMenu(this)) {
  QAction* immunizeAction = addToolAction("aActiveXImmunize", QStringLiteral("&Immunize"));
  QAction* check = addToolAction("aActiveXCheckAgain", QStringLiteral("Check &again"));
  QAction* undo = addToolAction("aActiveXImmunizeUndo", QStringLiteral("&Undo"));
  // Kept together so run can disable all three while it works; run also calls processEvents, which
  // could otherwise start a second run.
  runActions_ = {immunizeAction, check, undo};
  connect(immunizeAction, &QAction::triggered, this, [this] { run(immunize::ImmunizeAction::immunize); });
  connect(check, &QAction::triggered, this, [this] { run(immunize::ImmunizeAction::check); });
  connect(undo, &QAction::triggered, this, [this] { run(immunize::ImmunizeAction::undo); });

  QAction* selectAll = makeAction(this, "aImmunizeSelectAll", QStringLiteral("Select all"));
  QAction* deselectAll = makeAction(this, "aImmunizeDeselectAll", QStringLiteral("Deselect all"));
  connect(selectAll, &QAction::triggered, this, [this] { setAllChecked(true); });
  connect(deselectAll, &QAction::triggered, this, [this] { setAllChecked(false); });
  popup_->setObjectName(QStringLiteral("pmImmunize"));
  popup_->addActions({selectAll, deselectAll});

  body()->addWidget(namedLabel("lImmunizeHeadline", QStringLiteral("<b>Apply passive protection</b>"), this));
  auto* summary = new QFormLayout;
  summary->addRow(namedLabel("lImmunizeUnprotected", QStringLiteral("Unprotected:"), this), unprotected_);
  summary->addRow(namedLabel("lImmunizeProtected", QStringLiteral("Protected:"), this), protected_);
  summary->addRow(namedLabel("lImmunizeTotal", QStringLiteral("Total:"), this), total_);
  unprotected_->setStyleSheet(QStringLiteral("color: maroon"));
  protected_->setStyleSheet(QStringLiteral("color: green"));
  body()->addLayout(summary);
  progress_->setObjectName(QStringLiteral("pbImmunize"));
  body()->addWidget(progress_);
  body()->addWidget(status_);
  list_->setObjectName(QStringLiteral("lvImmunizationProfiles"));
  list_->setHeaderLabels({QStringLiteral("Profile"), QStringLiteral("Unprotected"), QStringLiteral("Protected"),
                          QStringLiteral("Total")});
  list_->header()->setObjectName(QStringLiteral("lvImmunizationProfilesHeader"));
  // The Profile column stretches, so the count columns keep their width when the window grows.
  list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The click point comes in viewport coordinates and is mapped to the screen before the popup
  // opens.
  connect(list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popup_->popup(list_->viewport()->mapToGlobal(at)); });
  body()->addWidget(list_, 1);
}

TImmunizePage::~TImmunizePage() {
  try {
    // If the page was never shown, saveMarks does nothing, since immunizers_ is still null.
    saveMarks();
  } catch (const std::exception&) {
    // Closing the window must not fail over the check marks.
  }
}

void TImmunizePage::pageShown() {
  // Something else may have changed the target since the last count.
  run(immunize::ImmunizeAction::check);
}

void TImmunizePage::fill() {
  const config::TTweaks tweaks(*session_.productKey, session_.executable.filename().string());
  const auto settings =
      immunize::settingsFromTweaks(tweaks, session_.folders.data / "Logs" / "immudebug.log", false);
  // The hosts immunizer is included only when the target allows it, given the ImmunizeHostsOn2000
  // tweak, which defaults to false.
  const bool withHosts =
      immunize::hostsImmunizerAllowed(*session_.target, tweaks.TweakBool("ImmunizeHostsOn2000", false));
  immunizers_ = std::make_unique<immunize::TImmunizerList>(*session_.target, settings,
                                                           immunize::immunizerEntries(withHosts));
  try {
    // A load failure is only shown in the status line; the list is still sorted and its rows are
    // shown.
    immunizers_->LoadData(session_.programFolder);
  } catch (const std::exception& e) {
    status_->setText(text(e.what()));
  }
  // Sorting comes before the marks are matched to rows, so checked[i], items_[i] and Rows()[i]
  // share one order.
  immunizers_->Sort();
  // The window stays responsive through long lists.
  immunizers_->OnProgress = [ticks = 0](int, int, int) mutable {
    if (++ticks % 100 == 0) QCoreApplication::processEvents();
  };

  const auto& rows = immunizers_->Rows();
  const auto checked = core::readImmunizationMarks(session_.folders.data / core::kImmunizationMarksFile, rows);
  std::map<std::string, QTreeWidgetItem*> groups;
  for (const auto& name : immunizers_->CollectBrowserNames()) {
    auto* group = new QTreeWidgetItem(list_, {text(name)});
    group->setFirstColumnSpanned(true);
    group->setExpanded(true);
    groups[name] = group;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto* item = new QTreeWidgetItem(groups[rows[i].DisplayNameBrowser()], {text(rows[i].DisplayNameDetails())});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, checked[i] ? Qt::Checked : Qt::Unchecked);
    items_.push_back(item);
    // showCounts reads items_[i], which was pushed just above.
    showCounts(i);
  }
  showSummary();
}

std::vector<bool> TImmunizePage::marks() const {
  std::vector<bool> checked;
  // There is one entry per element of items_, so the vector lines up with Rows().
  for (const auto* item : items_) checked.push_back(item->checkState(0) == Qt::Checked);
  return checked;
}

void TImmunizePage::saveMarks() const {
  if (immunizers_)
    core::writeImmunizationMarks(session_.folders.data / core::kImmunizationMarksFile, immunizers_->Rows(), marks());
}

void TImmunizePage::setAllChecked(bool checked) {
  for (auto* item : items_) item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

// The Failure text becomes the row's tooltip, and an empty Failure gives no tooltip.
void TImmunizePage::showCounts(std::size_t row) {
  const auto& r = immunizers_->Rows()[row];
  items_[row]->setText(1, QString::number(r.UnprotectedCount));
  items_[row]->setText(2, QString::number(r.ProtectedCount));
  items_[row]->setText(3, QString::number(r.TotalCount));
  items_[row]->setToolTip(0, text(r.Failure));
}

void TImmunizePage::showSummary() {
  // The sums are recomputed from every row each time, not only from the row just run.
  unsigned unprotectedSum = 0, protectedSum = 0, totalSum = 0;
  for (const auto& r : immunizers_->Rows()) {
    unprotectedSum += r.UnprotectedCount;
    protectedSum += r.ProtectedCount;
    totalSum += r.TotalCount;
  }
  unprotected_->setText(QString::number(unprotectedSum));
  protected_->setText(QString::number(protectedSum));
  total_->setText(QString::number(totalSum));
}

void TImmunizePage::run(immunize::ImmunizeAction action) {
  // The window keeps serving events during a run; it must not start another.
  if (running_) return;
  running_ = true;
  // Whichever run comes first, often the check from pageShown, builds the rows.
  if (!immunizers_) fill();
  for (auto* a : runActions_) a->setEnabled(false);
  try {
    // A failure to save is shown in the status line and does not stop the run.
    saveMarks();
  } catch (const std::exception& e) {
    status_->setText(text(e.what()));
  }
  // The excluded products may have changed since the last run.
  immunizers_->ApplyExcludedProducts(session_.exclusions[rules::ExclusionFile::Bots]);
  // The marks are read after saving, so the run uses the same choices the file now holds.
  const auto checked = marks();
  auto& rows = immunizers_->Rows();
  // A check covers every row whatever its mark, while immunize and undo cover only checked rows.
  // For example, with 10 rows and 3 checked, a check sets the range to 0..10 and an undo to 0..3.
  const bool everyRow = action == immunize::ImmunizeAction::check;
  int count = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) count += everyRow || checked[i] ? 1 : 0;
  progress_->setRange(0, count);
  progress_->setValue(0);
  QElapsedTimer timer;
  timer.start();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!everyRow && !checked[i]) continue;
    status_->setText(QStringLiteral("%1: %2...").arg(text(rows[i].DisplayNameBrowser()),
                                                    text(rows[i].DisplayNameDetails())));
    // Lets the status text paint before the immunizer call for this row.
    QCoreApplication::processEvents();
    try {
      immunize::TImmunizerList::RunImmunizer(rows[i], action);
    } catch (const std::exception& e) {
      // A failing row keeps its message, shown as the row's tooltip, and the loop goes on with the
      // next row.
      rows[i].Failure = e.what();
    }
    showCounts(i);
    progress_->setValue(progress_->value() + 1);
    showSummary();
  }
  // The time is cut to whole seconds and shown as mm:ss; for example, 125000 ms gives 125 s,
  // printed as 02:05.
  const qint64 secondsTaken = timer.elapsed() / 1000;
  status_->setText(QStringLiteral("This operation took %1:%2 minutes.")
                       .arg(secondsTaken / 60, 2, 10, QLatin1Char('0'))
                       .arg(secondsTaken % 60, 2, 10, QLatin1Char('0')));
  for (auto* a : runActions_) a->setEnabled(true);
  running_ = false;
}

}  // namespace kv::ui
