// The program's own files, appended to every report so that a report tells
// which program build and which rule files produced it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "rules/file_set_list.h"
#include "scan/report_dates.h"
#include "scan/report_format.h"

namespace kv::scan {

struct ProgramFile {
  std::string prefix;   // "", "Includes/" or "Plugins/"
  std::string name;     // without folder
  std::string version;  // "major.minor.release.build"; empty without a version resource
  std::optional<TimePoint> lastWrite;
  bool inUse = false;  // a rule file checked in the file-set list
};

// Four groups, each in name order (ignoring case): the executables and the
// shared libraries of the program folder, the rule files of "Includes/"
// ("*.??i") with their in-use marks, and the plug-ins of "Plugins/". A
// folder that cannot be read gives an empty group.
std::vector<std::vector<ProgramFile>> listProgramFiles(const std::filesystem::path& programFolder,
                                                       const std::vector<std::string>& inUseNames);

// The list in the report's form, an empty line at its end.
std::vector<std::string> fileListLines(const std::vector<std::vector<ProgramFile>>& groups, ReportFormat format,
                                       const TMyExportParameters& parameters);

// Lists the program folder and adds the list at the end of `output`, or,
// when `append` is false, in front of it.
void AppendFileList(std::vector<std::string>& output, const std::vector<std::string>& inUseNames,
                    ReportFormat format, const TMyExportParameters& parameters, bool append);

// The names of the rule files checked in the file-set list, for the in-use
// marks.
std::vector<std::string> usedRuleFiles(const rules::FileSetList& fileSets);

}  // namespace kv::scan
