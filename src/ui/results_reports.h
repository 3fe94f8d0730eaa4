// The results report of the last scan saved to a file, copied to the
// clipboard or printed. Nothing happens before a scan was started.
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
// The text report on the printer the print dialog chooses.
void printResultsReport(core::Session& s, QWidget* parent);

}  // namespace kv::ui
