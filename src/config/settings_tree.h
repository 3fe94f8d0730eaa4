// The settings tree: check boxes, radio groups and plain groups addressed by
// setting paths ("Main\CreateBackups"), built from the settings table, and
// its INI layout: every node is stored in the section named by its parent's
// path ("Root" for top-level nodes) under its key name.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/ini_file.h"
#include "config/settings_table.h"

namespace kv::config {

struct SettingNode {
  std::string caption;
  std::string keyName;
  int helpContext = 0;
  int tag = 0;
  SettingKind kind = SettingKind::Group;
  bool checked = false;
  SettingNode* parent = nullptr;
  std::vector<std::unique_ptr<SettingNode>> children;
};

class SettingsTree {
 public:
  // The built-in tree with its defaults.
  SettingsTree();

  // Key names are compared case-sensitively; an empty path finds nothing.
  const SettingNode* Find(std::string_view path) const;

  bool ReadSetting(std::string_view path, bool defaultValue) const;
  // Sets a check box, or selects or clears a radio node (selecting clears its
  // radio siblings). No change reactions run. False when there is no node.
  bool WriteSetting(std::string_view path, bool value);
  std::string SettingCaption(std::string_view path) const;
  bool SetCaption(std::string_view path, std::string caption);
  void RemoveSetting(std::string_view path);
  // Every check box and radio node unchecked.
  void ClearAll();

  // Nodes the file does not name keep their state; values for nodes that do
  // not exist are ignored.
  void Load(const IniFile& ini);
  // Writes every node's value; other sections and keys stay as they are.
  void Save(IniFile& ini) const;

  // The same on files. LoadSettings throws IniReadError; a missing file
  // changes nothing. SaveSettings keeps the file's other sections ("Filesets",
  // "Windows", ...) and throws IniReadError or FileWriteError.
  void LoadSettings(const std::filesystem::path& file);
  void SaveSettings(const std::filesystem::path& file) const;

  const std::vector<std::unique_ptr<SettingNode>>& TopLevel() const { return roots_; }

 private:
  SettingNode* findMutable(std::string_view path);

  std::vector<std::unique_ptr<SettingNode>> roots_;
};

// The setting path of a node, and the INI section its value is stored in.
std::string settingPath(const SettingNode& node);
std::string settingSection(const SettingNode& node);

}  // namespace kv::config
