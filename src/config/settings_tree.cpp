/*
 * Holds the settings tree built from the settings table and maps it to an INI layout. Nodes are
 * found by walking key names level by level from the roots. A check box is stored as "1" or "0". A
 * group with radio children stores the key name of its selected radio, and radio nodes are never
 * read or written themselves. Load and Save walk the tree depth-first and only touch keys they
 * know about. The file variants reload the file before saving so that foreign sections remain.
 */
#include "config/settings_tree.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>
#include <stdexcept>

namespace kv::config {

namespace {

// This is the section for top-level nodes, which have no parent path.
constexpr std::string_view kRootSection = "Root";

using Siblings = std::vector<std::unique_ptr<SettingNode>>;

// Splits "a\b\c" into its key names; an empty part makes the path invalid.
std::vector<std::string_view> splitPath(std::string_view path) {
  // An empty path gives no parts, and findIn then finds nothing.
  std::vector<std::string_view> parts;
  if (path.empty()) return parts;
  std::size_t pos = 0;
  while (true) {
    const std::size_t end = path.find('\\', pos);
    parts.push_back(path.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  // "Main\\\\EasyMode", or a path with a leading or trailing backslash, holds an empty part, so
  // the whole path is rejected rather than partly matched.
  if (std::any_of(parts.begin(), parts.end(), [](std::string_view p) { return p.empty(); })) parts.clear();
  return parts;
}

SettingNode* findIn(const Siblings& level, std::string_view path) {
  const auto parts = splitPath(path);
  const Siblings* siblings = &level;
  SettingNode* node = nullptr;
  for (std::string_view part : parts) {
    // Key names are compared exactly, so "main" does not find "Main"; the first sibling with that
    // key name wins.
    const auto it = std::find_if(siblings->begin(), siblings->end(), [&](const auto& n) { return n->keyName == part; });
    if (it == siblings->end()) return nullptr;
    node = it->get();
    siblings = &node->children;
  }
  return node;
}

// Pre-order: each parent is visited before its children, in table order.
void forEachNode(const Siblings& level, const std::function<void(SettingNode&)>& visit) {
  for (const auto& node : level) {
    visit(*node);
    forEachNode(node->children, visit);
  }
}

// An INI boolean as Windows reads it: an integer, non-zero for true; a value
// that is no number leaves the node as it was.
std::optional<bool> parseBool(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must parse, so "1x" or an empty value gives nullopt and the caller leaves the
  // node unchanged.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value != 0;
}

// This returns the first checked radio child; select() keeps at most one checked among siblings.
const SettingNode* selectedRadio(const SettingNode& group) {
  for (const auto& child : group.children) {
    if (child->kind == SettingKind::Radio && child->checked) return child.get();
  }
  return nullptr;
}

bool hasRadioChildren(const SettingNode& group) {
  return std::any_of(group.children.begin(), group.children.end(),
                     [](const auto& c) { return c->kind == SettingKind::Radio; });
}

// Requires a parent, which every radio row in the table has. Non-radio siblings such as the check
// boxes under SystemStart keep their state.
void select(SettingNode& radio) {
  const Siblings& siblings = radio.parent->children;
  for (const auto& sibling : siblings) {
    if (sibling->kind == SettingKind::Radio) sibling->checked = false;
  }
  radio.checked = true;
}

}  // namespace

// "Normal" under "Priority" under "Main" gives "Main\\Priority\\Normal".
std::string settingPath(const SettingNode& node) {
  return node.parent ? settingPath(*node.parent) + "\\" + node.keyName : node.keyName;
}

// Gives the parent's full path: "Main\\Priority" for "Normal", "Main" for "Priority". A top-level
// node such as "Main" gives "Root".
std::string settingSection(const SettingNode& node) {
  return node.parent ? settingPath(*node.parent) : std::string(kRootSection);
}

// The default states come straight from the rows. No radio sibling clearing is done here, so the
// table must not check two radios of one group.
SettingsTree::SettingsTree() {
  for (const SettingRow& row : settingsTable()) {
    const std::size_t cut = row.path.rfind('\\');
    auto node = std::make_unique<SettingNode>();
    node->caption = row.caption;
    node->keyName = row.path.substr(cut == std::string_view::npos ? 0 : cut + 1);
    node->kind = row.kind;
    node->checked = row.checked;
    if (cut == std::string_view::npos) {
      roots_.push_back(std::move(node));
      continue;
    }
    // The parent must already be in the tree, which holds when rows list parents first.
    SettingNode* parent = findMutable(row.path.substr(0, cut));
    if (!parent) throw std::logic_error("settings table: parent missing for " + std::string(row.path));
    node->parent = parent;
    parent->children.push_back(std::move(node));
  }
}

SettingNode* SettingsTree::findMutable(std::string_view path) { return findIn(roots_, path); }

const SettingNode* SettingsTree::Find(std::string_view path) const { return findIn(roots_, path); }

bool SettingsTree::ReadSetting(std::string_view path, bool defaultValue) const {
  const SettingNode* node = Find(path);
  return node ? node->checked : defaultValue;
}

bool SettingsTree::WriteSetting(std::string_view path, bool value) {
  SettingNode* node = findMutable(path);
  if (!node) return false;
  // Selecting a radio clears its siblings. Clearing one only unchecks that node, which can leave
  // its group with none selected. Any other node kind just takes the value.
  if (node->kind == SettingKind::Radio && value) {
    select(*node);
  } else {
    node->checked = value;
  }
  return true;
}

std::string SettingsTree::SettingCaption(std::string_view path) const {
  const SettingNode* node = Find(path);
  return node ? node->caption : std::string();
}

bool SettingsTree::SetCaption(std::string_view path, std::string caption) {
  SettingNode* node = findMutable(path);
  if (!node) return false;
  node->caption = std::move(caption);
  return true;
}

void SettingsTree::RemoveSetting(std::string_view path) {
  SettingNode* node = findMutable(path);
  if (!node) return;
  Siblings& siblings = node->parent ? node->parent->children : roots_;
  // Erasing the owning pointer destroys the node and its whole subtree, so pointers into it from
  // Find must not be kept.
  std::erase_if(siblings, [&](const auto& n) { return n.get() == node; });
}

void SettingsTree::ClearAll() {
  // This also clears every radio, so a following Save erases the keys of the radio groups.
  forEachNode(roots_, [](SettingNode& node) { node.checked = false; });
}

void SettingsTree::Load(const IniFile& ini) {
  forEachNode(roots_, [&](SettingNode& node) {
    if (node.keyName.empty()) return;
    const auto value = ini.read(settingSection(node), node.keyName);
    if (!value) return;
    if (node.kind == SettingKind::Check) {
      if (const auto parsed = parseBool(*value)) node.checked = *parsed;
    } else if (node.kind == SettingKind::Group && !value->empty()) {
      for (const auto& child : node.children) {
        if (child->kind == SettingKind::Radio && child->keyName == *value) select(*child);
      }
    }
  });
}

// For example, Main\\EasyMode is written to section "Main", key "EasyMode", and the Priority group
// writes "Priority=Normal" in section "Main".
void SettingsTree::Save(IniFile& ini) const {
  forEachNode(roots_, [&](SettingNode& node) {
    if (node.keyName.empty()) return;
    if (node.kind == SettingKind::Check) {
      ini.write(settingSection(node), node.keyName, node.checked ? "1" : "0");
    } else if (node.kind == SettingKind::Group && hasRadioChildren(node)) {
      // A group whose radio nodes are all clear keeps no key, so that
      // reading the file back leaves them clear.
      const SettingNode* selected = selectedRadio(node);
      if (selected) {
        ini.write(settingSection(node), node.keyName, selected->keyName);
      } else {
        ini.eraseKey(settingSection(node), node.keyName);
      }
    }
  });
}

// A read error throws before the tree is touched.
void SettingsTree::LoadSettings(const std::filesystem::path& file) { Load(loadIniFile(file)); }

void SettingsTree::SaveSettings(const std::filesystem::path& file) const {
  // The file is read before writing so other sections stay. A read error throws before anything is
  // saved.
  IniFile ini = loadIniFile(file);
  Save(ini);
  saveIniFile(file, ini);
}

}  // namespace kv::config
