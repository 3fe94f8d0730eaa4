/*
 * Writes registry keys out as .reg text and applies parsed .reg operations back. Export walks a
 * key depth first and labels each key line by shownName: a replacement root and path, or the key's
 * physical place under a view. Import creates the opened keys ahead per root, feeds operations in
 * order to OperationApplier, which batches consecutive value sets on one key into one setValues
 * call, and finish returns counts and failure lines.
 */
#include "platform/reg_export.h"

#include <algorithm>
#include <map>

#include "platform/text_codec.h"

namespace kv::platform {
namespace {

void exportTree(const Registry& reg, RegRoot root, const std::string& key, RegTextWriter& out,
                const ExportOptions& options, RegRoot shownRoot, const std::string& shownKey) {
  // The real path is what is read while the shown path only labels key lines, so both grow by the
  // same child name.
  out.beginKey(shownRoot, shownKey);
  for (const auto& v : reg.values(root, key, options.view)) out.value(v);
  if (!options.withSubkeys) return;
  for (const auto& sub : reg.subkeys(root, key, options.view)) {
    // An empty key path means the root itself, so the child is the bare subkey name without a
    // leading backslash.
    const std::string child = key.empty() ? sub : key + "\\" + sub;
    const std::string shownChild = shownKey.empty() ? sub : shownKey + "\\" + sub;
    exportTree(reg, root, child, out, options, shownRoot, shownChild);
  }
}

bool isWow64Node(const std::string& name) { return equalsNoCase(name, "Wow6432Node"); }

// The key's path as it lies in its hive: the view's redirection inserts one
// "Wow6432Node" into the hive path, and the names after it are the key's own
// last names, so the same node goes in at the same place of the key's path.
KeyPath physicalPath(const Registry& reg, RegRoot root, std::string_view key, RegView view) {
  KeyPath logical = splitKeyPath(key);
  const auto at = reg.locate(root, key, view);
  if (!at) return logical;
  // Counts Wow6432Node names case-insensitively; equal counts mean the view redirected nothing and
  // the logical path already matches the hive.
  const auto nodes = [](const KeyPath& p) { return std::count_if(p.begin(), p.end(), isWow64Node); };
  if (nodes(at->path) == nodes(logical)) return logical;
  // Scanning from the end, a Wow6432Node whose following names equal the logical path's tail marks
  // where it goes: located SOFTWARE\Wow6432Node\A\B with logical SOFTWARE\A\B matches tail A\B at
  // i=1, giving SOFTWARE\Wow6432Node\A\B.
  for (std::size_t i = at->path.size(); i-- > 0;) {
    const std::size_t tail = at->path.size() - i - 1;
    if (!isWow64Node(at->path[i]) || tail > logical.size()) continue;
    const auto split = logical.end() - static_cast<std::ptrdiff_t>(tail);
    if (std::equal(split, logical.end(), at->path.begin() + static_cast<std::ptrdiff_t>(i) + 1, at->path.end(),
                   [](const std::string& a, const std::string& b) { return equalsNoCase(a, b); })) {
      logical.insert(split, at->path[i]);
      return logical;
    }
  }
  return logical;
}

std::pair<RegRoot, std::string> shownName(const Registry& reg, RegRoot root, std::string_view key,
                                          const ExportOptions& options) {
  if (options.shownAs.empty() && options.physicalNames)
    return {root, joinKeyPath(physicalPath(reg, root, key, options.view))};
  if (options.shownAs.empty()) return {root, joinKeyPath(splitKeyPath(key))};
  // shownAs supplies root and path together: its first name must parse as a root, e.g.
  // "HKEY_LOCAL_MACHINE\HIVE" labels the keys as HKLM\HIVE.
  const KeyPath shown = splitKeyPath(options.shownAs);
  const auto shownRoot = parseRootName(shown.front());
  if (!shownRoot) throw RegistryError("bad root in export name " + options.shownAs);
  return {*shownRoot, joinKeyPath(KeyPath(shown.begin() + 1, shown.end()))};
}

std::string operationName(const RegOperation& op) {
  std::string name = rootLongName(op.root) + "\\" + op.keyPath;
  if (op.kind == RegOperation::Kind::SetValue || op.kind == RegOperation::Kind::DeleteValue)
    name += op.value.name.empty() ? " @" : " \"" + op.value.name + "\"";
  return name;
}

}  // namespace

void exportKey(const Registry& reg, RegRoot root, std::string_view key, RegTextWriter& out,
               const ExportOptions& options) {
  const auto [shownRoot, shownKey] = shownName(reg, root, key, options);
  exportTree(reg, root, joinKeyPath(splitKeyPath(key)), out, options, shownRoot, shownKey);
}

void exportValue(const Registry& reg, RegRoot root, std::string_view key, std::string_view name,
                 RegTextWriter& out, const ExportOptions& options) {
  const auto [shownRoot, shownKey] = shownName(reg, root, key, options);
  out.beginKey(shownRoot, shownKey);
  // The key line goes out first, so a missing key still yields it and nothing else.
  if (!reg.keyExists(root, key, options.view)) return;
  if (auto v = reg.value(root, key, name, options.view))
    out.value(*v);
  else
    out.comment("the value " + std::string(name) + " does not exist");
}

void OperationApplier::add(RegOperation&& op) {
  // Only a SetValue on the same root and key as the held batch joins it; anything else flushes the
  // batch first, so operations keep their order.
  const bool sameKey = !values_.empty() && op.kind == RegOperation::Kind::SetValue &&
                       op.root == values_.front().root && op.keyPath == values_.front().keyPath;
  if (!sameKey) applyValues();
  if (op.kind == RegOperation::Kind::SetValue)
    values_.push_back(std::move(op));
  else
    apply(op);
}

void OperationApplier::createKeysFirst(RegRoot root, const std::vector<std::string>& keys) {
  if (root == RegRoot::ClassesRoot) return;
  try {
    reg_.createKeys(root, keys, view_);
  } catch (const std::exception&) {
    // Each step creates its own key again and reports the failure.
  }
}

ImportResult OperationApplier::finish() {
  applyValues();
  return std::move(result_);
}

void OperationApplier::apply(const RegOperation& op) {
  try {
    switch (op.kind) {
      case RegOperation::Kind::OpenKey:
        reg_.createKey(op.root, op.keyPath, view_);
        break;
      case RegOperation::Kind::DeleteKey:
        reg_.deleteKey(op.root, op.keyPath, view_);
        break;
      case RegOperation::Kind::SetValue:
        reg_.setValue(op.root, op.keyPath, op.value, view_);
        break;
      case RegOperation::Kind::DeleteValue:
        reg_.deleteValue(op.root, op.keyPath, op.value.name, view_);
        break;
    }
    // applied counts only operations whose registry call returned without throwing.
    ++result_.applied;
  } catch (const std::exception& e) {
    result_.failures.push_back(operationName(op) + ": " + e.what());
  }
}

void OperationApplier::applyValues() {
  if (values_.empty()) return;
  // A key's values go in with one rewrite of its value list; when that
  // fails they go one by one, so each failure names its own value.
  bool together = false;
  // A single held value skips the batch call and goes through apply directly.
  if (values_.size() > 1) {
    std::vector<RegValue> values;
    values.reserve(values_.size());
    for (RegOperation& op : values_) values.push_back(std::move(op.value));
    try {
      reg_.setValues(values_.front().root, values_.front().keyPath, values, view_);
      result_.applied += values_.size();
      together = true;
    } catch (const std::exception&) {
      // The values were moved into the batch vector, so after a failure they are moved back before
      // the one-by-one retry.
      for (std::size_t i = 0; i < values.size(); ++i) values_[i].value = std::move(values[i]);
    }
  }
  if (!together)
    for (const RegOperation& op : values_) apply(op);
  values_.clear();
}

ImportResult importOperations(Registry& reg, const std::vector<RegOperation>& ops, RegView view) {
  OperationApplier applier(reg, view);
  // std::map groups the opened keys by root in root order, keeping each root's keys in operation
  // order.
  std::map<RegRoot, std::vector<std::string>> opened;
  for (const RegOperation& op : ops)
    if (op.kind == RegOperation::Kind::OpenKey) opened[op.root].push_back(op.keyPath);
  for (const auto& [root, keys] : opened) applier.createKeysFirst(root, keys);
  // Each operation is copied because add takes an rvalue and the input vector is const.
  for (const RegOperation& op : ops) applier.add(RegOperation(op));
  return applier.finish();
}

}  // namespace kv::platform
