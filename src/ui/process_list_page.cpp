/*
 * Shows the process list page for a target that is not running. The base list page gets its tab,
 * list and column names and its report file name. A word-wrapped notice is placed above the body's
 * contents. The report lines come from the process list tool, not from rows on screen, since
 * readLists and fillRows do nothing.
 */
#include "ui/process_list_page.h"

#include <QLabel>

#include "tools/process_list.h"

namespace kv::ui {

TProcessListPage::TProcessListPage(core::Session& session, QWidget* parent)
    : SystemListPage("tabToolsProcesses", "lvToolsProcesses",
                     {QStringLiteral("Process"), QStringLiteral("PID"), QStringLiteral("Parent"),
                      QStringLiteral("Threads"), QStringLiteral("Path"), QStringLiteral("Version"),
                      QStringLiteral("Company"), QStringLiteral("Description")},
                     "TarvexKV.Process list report.txt", session, parent) {
  auto* notice = new QLabel(
      QStringLiteral("The installation is not running: it was read from its disk, so it has no processes, "
                     "modules or open ports to show, end or unload."),
      this);
  notice->setObjectName(QStringLiteral("lblNotRunning"));
  notice->setWordWrap(true);
  // Index 0 puts the notice before anything the base page has already placed in the body.
  body()->insertWidget(0, notice);
}

std::vector<std::string> TProcessListPage::reportLines() { return tools::ProcessListLines(); }

}  // namespace kv::ui
