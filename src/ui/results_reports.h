// The results report of the last scan saved to a file, copied to the
// clipboard or printed (nothing happens before a scan was started), and
// the full system report saved or copied.
#pragma once

#include <QWidget>
#include <filesystem>

#include "core/session.h"

namespace kv::ui {

// Asks for the file (text, HTML or XML by its extension); `folder` is where
// the question starts and becomes the chosen file's folder.
void saveResultsReport(core::Session& s, std::filesystem::path& folder);
// The text report, its lines joined by CR LF.
void copyResultsReport(core::Session& s);
// The full system report (every section, known-good helpers left out) to
// a file the user picks, starting in `folder`, which becomes the chosen
// file's folder; a failed save is told with its reason.
void saveFullReport(core::Session& s, std::filesystem::path& folder);
// The full system report, its lines joined by CR LF.
void copyFullReport(core::Session& s);
// The text report on the printer the print dialog chooses.
void printResultsReport(core::Session& s, QWidget* parent);

}  // namespace kv::ui
