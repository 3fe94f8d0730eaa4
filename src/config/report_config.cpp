/*
 * Reads and writes the report page's check boxes as boolean values under "ViewReportConfig", one
 * for each name in kReportBoxes.
 */
#include "config/report_config.h"

namespace kv::config {

ReportBoxes defaultReportBoxes() {
  ReportBoxes boxes;
  for (const char* name : kReportBoxes) boxes[name] = true;
  return boxes;
}

void readReportBoxes(const TVELConfigManager& config, ReportBoxes& boxes) {
  // If a box is missing from the map, boxes[name] adds it as unchecked before the read.
  for (const char* name : kReportBoxes) config.ReadBool(kReportConfigKey, name, boxes[name]);
}

void writeReportBoxes(TVELConfigManager& config, const ReportBoxes& boxes) {
  // Every entry of the map is written in user scope, including names that are not in kReportBoxes.
  for (const auto& [name, checked] : boxes) config.WriteBool(kReportConfigKey, name, ConfigScope::User, checked);
}

}  // namespace kv::config
