/*
 * Collects the program's own files into four groups, turns them into report lines in text, HTML or
 * XML form, and inserts those lines into a report's output. listProgramFiles reads the folders and
 * fileListLines only formats; AppendFileList chains the two. Rule files in Includes get in-use
 * marks from the names that usedRuleFiles takes from the file-set list. Errors go into error_code
 * objects, so an unreadable folder or file drops out of the list instead of throwing.
 */
#include "scan/report_file_list.h"

#include <algorithm>
#include <system_error>

#include "platform/text_codec.h"
#include "scan/report_escape.h"

namespace kv::scan {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kIncludesPrefix = "Includes/";
constexpr std::string_view kPluginsPrefix = "Plugins/";
constexpr std::string_view kSharedLibraryExtension = ".so";
// A dot and three characters ending in i or I: "base.tvi" has its dot four characters from the end
// and matches; "base.i" does not.
constexpr std::size_t kRuleFileExtensionSize = 4;  // ".??i"

bool isSharedLibrary(std::string_view name) { return platform::endsWithNoCase(name, kSharedLibraryExtension); }

bool isRuleFile(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot != std::string_view::npos && name.size() - dot == kRuleFileExtensionSize &&
         (name.back() == 'i' || name.back() == 'I');
}

// Executables here have lost the ".exe" they have on Windows: a file with an
// execute permission that is no shared library.
bool isExecutable(const fs::directory_entry& entry) {
  std::error_code ec;
  // status follows symbolic links; a status that cannot be read counts as not executable.
  const fs::perms perms = entry.status(ec).permissions();
  if (ec) return false;
  const fs::perms anyExec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  // Any one execute bit is enough; the .so check keeps libraries with execute bits in the library
  // group alone.
  return (perms & anyExec) != fs::perms::none && !isSharedLibrary(entry.path().filename().string());
}

template <typename Wanted>
std::vector<ProgramFile> listGroup(const fs::path& folder, std::string_view prefix, Wanted wanted) {
  std::vector<ProgramFile> files;
  std::error_code ec;
  // Constructed with an error code, the iterator starts at its end when the folder cannot be
  // opened, so the group comes out empty.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::error_code typeError;
    // Folders and entries whose type cannot be read are skipped, as are names starting with a dot.
    if (!entry.is_regular_file(typeError)) continue;
    const std::string name = entry.path().filename().string();
    if (name.starts_with('.') || !wanted(entry, name)) continue;
    ProgramFile file;
    file.prefix = prefix;
    file.name = name;
    // ELF files carry no version resource, so the version stays empty.
    std::error_code timeError;
    const auto written = entry.last_write_time(timeError);
    if (!timeError)
      file.lastWrite = std::chrono::time_point_cast<TimePoint::duration>(fs::file_time_type::clock::to_sys(written));
    files.push_back(std::move(file));
  }
  // Comparing folded names makes the order case-insensitive; std::sort is not stable, so names
  // that fold alike keep no fixed order.
  std::sort(files.begin(), files.end(), [](const ProgramFile& a, const ProgramFile& b) {
    return platform::foldCase(a.name) < platform::foldCase(b.name);
  });
  return files;
}

bool isInUse(const std::string& name, const std::vector<std::string>& inUseNames) {
  // Compared without regard to case, so a caption "RULES.TVI" marks "rules.tvi".
  return std::any_of(inUseNames.begin(), inUseNames.end(),
                     [&name](const std::string& used) { return platform::equalsNoCase(used, name); });
}

std::string dateText(const ProgramFile& file) { return file.lastWrite ? localDateText(*file.lastWrite) : ""; }

void addTextLines(const ProgramFile& file, std::vector<std::string>& out) {
  // A file without a date starts its line with the space.
  std::string line = dateText(file) + " " + plainReportText(file.prefix + file.name);
  if (!file.version.empty()) line += " (" + plainReportText(file.version) + ")";
  if (file.inUse) line += " (*)";
  out.push_back(std::move(line));
}

void addHtmlLines(const ProgramFile& file, const char* cssClass, std::vector<std::string>& out) {
  const std::string cell = std::string("  <td class=\"") + cssClass + "\" align=";
  out.push_back("<tr>");
  out.push_back(cell + "\"left\">" + escapeMarkup(file.prefix + file.name) + "</td>");
  out.push_back(cell + "\"right\">" + dateText(file) + "</td>");
  out.push_back(cell + "\"left\">" + escapeMarkup(file.version) + (file.inUse ? "(*)" : "") + "</td>");
  out.push_back("</tr>");
}

void addXmlLines(const ProgramFile& file, std::vector<std::string>& out) {
  // The packed date is 0 both for an unknown date and for one outside 1980 to 2107.
  const std::uint32_t packed = file.lastWrite ? packedFileDate(*file.lastWrite) : 0;
  out.push_back("<update_file>");
  out.push_back(std::string("  <location") + (file.inUse ? " inuse=\"TRUE\"" : "") + ">" +
                escapeMarkup(file.prefix + file.name) + "</location>");
  out.push_back("  <age linuxdate=\"" + std::to_string(packed) + "\">" + dateText(file) + "</age>");
  if (!file.version.empty()) out.push_back("  <version>" + escapeMarkup(file.version) + "</version>");
  out.push_back("</update_file>");
}

}  // namespace

std::vector<std::vector<ProgramFile>> listProgramFiles(const fs::path& programFolder,
                                                       const std::vector<std::string>& inUseNames) {
  std::vector<std::vector<ProgramFile>> groups;
  groups.push_back(listGroup(programFolder, "", [](const fs::directory_entry& entry, const std::string&) {
    return isExecutable(entry);
  }));
  groups.push_back(listGroup(programFolder, "", [](const fs::directory_entry&, const std::string& name) {
    return isSharedLibrary(name);
  }));
  auto ruleFiles = listGroup(programFolder / "Includes", kIncludesPrefix,
                             [](const fs::directory_entry&, const std::string& name) { return isRuleFile(name); });
  // Only rule files carry in-use marks; the other groups keep false.
  for (auto& file : ruleFiles) file.inUse = isInUse(file.name, inUseNames);
  groups.push_back(std::move(ruleFiles));
  groups.push_back(listGroup(programFolder / "Plugins", kPluginsPrefix,
                             [](const fs::directory_entry&, const std::string& name) { return isSharedLibrary(name); }));
  return groups;
}

std::vector<std::string> fileListLines(const std::vector<std::vector<ProgramFile>>& groups, ReportFormat format,
                                       const TMyExportParameters& parameters) {
  std::vector<std::string> out;
  // Only the text form gets a heading, framed by empty lines; the HTML and XML forms are bare rows
  // and elements.
  if (format == ReportFormat::Text) {
    out.push_back("");
    out.push_back(plainReportText("--- " + programTitleText(parameters) + " version: " +
                                  parameters.ProgramVersion + " " + parameters.VersionSuffix +
                                  " (build: " + parameters.BuildText + ") ---"));
    out.push_back("");
  }
  for (const auto& group : groups)
    for (std::size_t i = 0; i < group.size(); ++i) {
      switch (format) {
        case ReportFormat::Text: addTextLines(group[i], out); break;
        // i restarts at 0 in each group, so every group's first row is c1.
        case ReportFormat::Html: addHtmlLines(group[i], i % 2 == 0 ? "c1" : "c2", out); break;
        case ReportFormat::Xml: addXmlLines(group[i], out); break;
      }
    }
  out.push_back("");
  return out;
}

void AppendFileList(std::vector<std::string>& output, const std::vector<std::string>& inUseNames,
                    ReportFormat format, const TMyExportParameters& parameters, bool append) {
  std::vector<std::string> lines =
      fileListLines(listProgramFiles(parameters.ProgramFolder, inUseNames), format, parameters);
  // With append false, the whole list goes before the existing lines, in its own order.
  output.insert(append ? output.end() : output.begin(), std::make_move_iterator(lines.begin()),
                std::make_move_iterator(lines.end()));
}

std::vector<std::string> usedRuleFiles(const rules::FileSetList& fileSets) {
  std::vector<std::string> names;
  for (const auto& set : fileSets.items())
    if (set.item && set.checked) names.push_back(set.caption);
  return names;
}

}  // namespace kv::scan
