// The settings tree as data: every node of the settings page in tree order,
// with its kind, caption and built-in default. The tree, the INI layout and
// every reader of a setting path are built from this one table.
#pragma once

#include <span>
#include <string_view>

namespace kv::config {

enum class SettingKind {
  Group,  // holds children; with radio children it stores the selected one
  Check,  // a check box
  Radio,  // one of its radio siblings
};

struct SettingRow {
  std::string_view path;  // key names from the root, joined with "\"
  SettingKind kind;
  std::string_view caption;
  bool checked;  // built-in default of a check box or radio node
};

// Parents come before their children.
std::span<const SettingRow> settingsTable();

}  // namespace kv::config
