/*
 * Builds the rows of the list exports. Each function starts with a fixed header row and adds one
 * row per item in list order, joining fields with tabs after field() has blanked out tabs and line
 * breaks. File columns come from each item's ItemFile, resolved with the target's files, and their
 * state from TargetFiles::fileState, named by PathStateName.
 */
#include "tools/list_export.h"

namespace kv::tools {
namespace {

std::string field(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return text;
}

std::string row(const std::vector<std::string>& fields) {
  std::string line;
  // No tab goes before the first field, so n fields give n-1 tabs.
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "\t" : "") + field(fields[i]);
  return line;
}

}  // namespace

std::string_view PathStateName(platform::PathState state) {
  switch (state) {
    case platform::PathState::Exists: return "exists";
    case platform::PathState::Missing: return "missing";
    // Any state other than the two named ones is shown as "unknown".
    default: return "unknown";
  }
}

std::vector<std::string> StartupListRows(const TStartupList& list) {
  std::vector<std::string> rows{
      row({"Location", "Status", "Name", "Command", "File", "File state", "Where", "User", "Key or folder"})};
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const TStartupItem& item = list[i];
    rows.push_back(row({item.LocationText(), std::string(StatusName(item.Status)), item.Value, item.CommandLine,
                        item.Filename, std::string(PathStateName(item.FileState)), item.RegPrefix, item.LocationUser,
                        item.Location == TStartupLocation::slDisabledStartup ? item.StoreSubkey : item.Temp}));
  }
  return rows;
}

std::vector<std::string> WinsockListRows(const TLSPList& list, const TargetFiles& files) {
  std::vector<std::string> rows{
      row({"Type", "Catalogue", "Number", "Description", "GUID", "Library", "File", "File state", "Key"})};
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const TLSPItem& item = list[i];
    const std::string& file = item.ItemFile(files);
    rows.push_back(row({item.DriverType == TDriverType::dtProtocol ? "Protocol" : "NS Provider",
                        item.Catalog64 ? "64-bit" : "32-bit", std::to_string(item.IntID + 1), item.Description,
                        item.GUIDString, item.Filename, file, std::string(PathStateName(files.fileState(file))),
                        item.RegistryKey}));
  }
  return rows;
}

std::vector<std::string> BhoListRows(const TBHOList& list, const TargetFiles& files) {
  std::vector<std::string> rows{
      row({"CLSID", "Name", "View", "Enabled", "BHO name", "CLSID name", "Library", "File", "File state", "Key"})};
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const TBHOItem& item = list[i];
    const std::string& file = item.ItemFile(files);
    rows.push_back(row({item.CLSID, item.Caption(), item.ViewMark, item.Enabled ? "yes" : "no", item.BHOCaption,
                        item.CLSIDCaption, item.Filename, file, std::string(PathStateName(files.fileState(file))),
                        item.RegistryKey + "\\" + item.CLSID}));
  }
  return rows;
}

std::vector<std::string> ActiveXListRows(const TDPFList& list, const TargetFiles& files) {
  std::vector<std::string> rows{row({"CLSID", "Name", "View", "Enabled", "Codebase", "Installer", "Library", "File",
                                     "File state", "Key"})};
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const TDPFItem& item = list[i];
    const std::string& file = item.ItemFile(files);
    rows.push_back(row({item.CLSID, item.Caption(), item.ViewMark, item.Enabled ? "yes" : "no", item.Codebase,
                        item.InstallerFile, item.Filename, file, std::string(PathStateName(files.fileState(file))),
                        item.OwnKey()}));
  }
  return rows;
}

}  // namespace kv::tools
